"""Prints the first free TCP port on 127.0.0.1 from the one given (default 8080)."""
import socket
import sys

start = int(sys.argv[1]) if len(sys.argv) > 1 else 8080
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
