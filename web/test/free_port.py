"""Prints the first free TCP port on 127.0.0.1 from the one given (default 8080)."""
import socket
import sys


def free_port(start):
    """The first port from `start` on that 127.0.0.1 can listen on, or None."""
    for port in range(start, start + 1000):
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port
    return None


if __name__ == "__main__":
    if sys.argv[1:] == ["--help"]:
        print("usage: free_port.py [FIRST]\n" + __doc__)
        sys.exit(0)
    try:
        first = int(sys.argv[1]) if len(sys.argv) > 1 else 8080
    except ValueError:
        sys.stderr.write(f"free_port.py: not a port number: {sys.argv[1]}\n")
        sys.exit(1)
    found = free_port(first)
    if found is None:
        sys.stderr.write(f"free_port.py: no free port from {first}\n")
        sys.exit(1)
    print(found)
