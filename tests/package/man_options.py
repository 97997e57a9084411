#!/usr/bin/python3
"""Holds a manual page's options against its program's --help.

    man_options.py PAGE PROGRAM

The options of the page are those its OPTIONS section names in the heading
of each entry (the line after .TP); the options of the program are those its
usage lines and the terms of its option list (the lines indented by two
spaces, up to the description) name. Each side must name every option of
the other. Prints what differs and exits 1, or prints one line and exits 0.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z0-9-]*")


def roff_text(line):
    """A roff line's text: escapes for dashes and fonts undone, quotes gone."""
    line = line.replace("\\-", "-")
    line = re.sub(r"\\f[BIRP]", "", line)
    line = re.sub(r"\\[(][a-z]{2}", " ", line)
    return line.replace('"', " ")


def page_options(path):
    options = set()
    section = None
    heading_next = False
    with open(path, encoding="utf-8") as page:
        for line in page:
            line = line.rstrip("\n")
            if line.startswith(".SH"):
                section = line[3:].strip().strip('"')
                continue
            if section != "OPTIONS":
                continue
            if line.startswith(".TP"):
                heading_next = True
                continue
            if heading_next:
                heading_next = False
                # The macro name (.B, .BI, .BR) is no option.
                text = roff_text(re.sub(r"^\.[A-Z]+\s*", "", line))
                options.update(OPTION.findall(text))
    return options


def help_options(program):
    done = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        sys.exit(f"man_options: {program} --help: exit status {done.returncode}")
    options = set()
    usage = False
    for line in done.stdout.split("\n"):
        if line.startswith("usage:"):
            usage = True
        elif not line.strip():
            usage = False
        if usage:
            options.update(OPTION.findall(line))
        elif re.match(r"^  -", line):
            term = re.split(r"\s{2,}", line.strip())[0]
            options.update(OPTION.findall(term))
    return options


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: man_options.py PAGE PROGRAM")
    page, program = sys.argv[1:]
    in_page = page_options(page)
    in_help = help_options(program)
    if not in_page or not in_help:
        sys.exit(f"man_options: found no options in {page if not in_page else program + ' --help'}")
    failed = False
    for missing, where, other in ((in_help - in_page, page, "--help"), (in_page - in_help, f"{program} --help", page)):
        if missing:
            print(f"man_options: {where} lacks {', '.join(sorted(missing))}, which {other} names", file=sys.stderr)
            failed = True
    if failed:
        sys.exit(1)
    print(f"man_options: {page} and {program} --help name the same {len(in_page)} options")


if __name__ == "__main__":
    main()
