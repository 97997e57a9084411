#!/usr/bin/env python3
"""Whole-process CPU of a few commands, run alternately, on a shared machine.

    bench/alternate.py [--rounds N] COMMAND [;; COMMAND ...]
    bench/alternate.py --help

Each round runs every command once, in a fresh random order, and takes each
run's CPU time (user + system, from wait4, which counts the whole process)
and page faults. Load that comes and goes then falls on all commands alike:
the figures to read are the per-round differences and ratios to the first
command, whose medians a drift of the machine's speed blurs far less than
the medians of the times themselves. Standard output and error of the
commands are thrown away; a command that fails stops the script.

A command is its words as the shell gives them (no pipes, no redirections),
";;" between commands. Example, modrender and the plain writer on one module:

    bench/alternate.py --rounds 200 build/modrender in.mod /dev/shm/a.wav --seconds 60 \\
        ';;' build/bench/plain_writer /dev/shm/p.wav 5292044
"""
import os
import random
import statistics
import sys


def usage_error(message):
    sys.exit(f"alternate: {message} (see --help)")


def main(argv):
    if not argv or argv[0] in ("--help", "-h"):
        print(__doc__.strip())
        return 0
    rounds = 100
    if argv[0] == "--rounds":
        if len(argv) < 2 or not argv[1].isdigit() or int(argv[1]) < 1:
            usage_error("--rounds needs a number from 1 up")
        rounds = int(argv[1])
        argv = argv[2:]
    commands = [[]]
    for word in argv:
        if word == ";;":
            commands.append([])
        else:
            commands[-1].append(word)
    if any(not c for c in commands):
        usage_error("needs commands, ';;' between them")

    cpu = [[] for _ in commands]
    faults = [[] for _ in commands]
    load_start = open("/proc/loadavg").read().split()[0]
    devnull = os.open(os.devnull, os.O_WRONLY)
    for _ in range(rounds):
        order = list(range(len(commands)))
        random.shuffle(order)
        for i in order:
            # posix_spawn, not fork: the child shares this process's memory
            # until it execs, so no copy-on-write faults of Python's own
            # pages and no work before the exec land in its counts.
            try:
                pid = os.posix_spawnp(commands[i][0], commands[i], os.environ,
                                      file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                                    (os.POSIX_SPAWN_DUP2, devnull, 2)])
            except OSError as error:
                sys.exit(f"alternate: {commands[i][0]}: {error.strerror}")
            _, status, usage = os.wait4(pid, 0)
            if status != 0:
                sys.exit(f"alternate: {' '.join(commands[i])}: exit status {os.waitstatus_to_exitcode(status)}")
            cpu[i].append((usage.ru_utime + usage.ru_stime) * 1000)
            faults[i].append(usage.ru_minflt + usage.ru_majflt)
    load_end = open("/proc/loadavg").read().split()[0]

    print(f"{rounds} rounds on {os.cpu_count()} cores, load average {load_start} at the start, {load_end} at the end")
    print("CPU ms: median (quartiles); per-round difference to the first: median (quartiles); ratio: median; "
          "page faults: median")
    for command, times, pages in zip(commands, cpu, faults):
        quartile = lambda values, q: sorted(values)[int(q * (len(values) - 1))]
        diffs = [t - b for t, b in zip(times, cpu[0])]
        ratios = [t / b for t, b in zip(times, cpu[0])]
        print(f"{statistics.median(times):7.3f} ({quartile(times, .25):.3f} .. {quartile(times, .75):.3f})"
              f"  {statistics.median(diffs):+.3f} ({quartile(diffs, .25):+.3f} .. {quartile(diffs, .75):+.3f})"
              f"  x{statistics.median(ratios):.3f}  {statistics.median(pages):5.0f}  {' '.join(command)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
