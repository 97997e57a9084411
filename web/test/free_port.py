"""Prints the first free TCP port on 127.0.0.1 from the one given (default 8080)."""
import socket
import sys

if sys.argv[1:] == ["--help"]:
    print("usage: free_port.py [FIRST]\n" + __doc__)
    sys.exit(0)
try:
    start = int(sys.argv[1]) if len(sys.argv) > 1 else 8080
except ValueError:
    sys.stderr.write(f"free_port.py: not a port number: {sys.argv[1]}\n")
    sys.exit(1)
for port in range(start, start + 1000):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(port)
        sys.exit(0)
sys.stderr.write(f"free_port.py: no free port from {start}\n")
sys.exit(1)
