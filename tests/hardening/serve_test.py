"""web/serve.py against the requests a careless or hostile client sends: every
one is answered (no traceback, the server goes on serving), files are served
and nothing else, and a usage error is one line.

usage: serve_test.py SERVE_PY
"""
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time

# (path as sent, status wanted)
CASES = [
    ("/", 200),
    ("/index.html", 200),
    ("/sub/file.txt", 200),
    ("/with-index/", 200),
    ("/index.html%00.txt", 400),
    ("/%00", 400),
    ("/sub/", 404),  # a folder without index.html: no listing
    ("/missing.html", 404),
    ("/../../../etc/passwd", 404),
    ("/%2e%2e/%2e%2e/etc/passwd", 404),
    ("/sub", 301),  # to /sub/, which is then 404
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path):
    """The status and body of GET `path`; status "no answer" when the server
    closed the connection without one."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        connection.putrequest("GET", path, skip_accept_encoding=True)
        connection.endheaders()
        response = connection.getresponse()
        return response.status, response.read()
    except http.client.RemoteDisconnected:
        return "no answer", b""
    finally:
        connection.close()


def main():
    serve = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="glim-serve-") as site:
        os.makedirs(f"{site}/sub")
        os.makedirs(f"{site}/with-index")
        for name, text in [("index.html", "top"), ("sub/file.txt", "file"), ("with-index/index.html", "inner")]:
            with open(f"{site}/{name}", "w") as f:
                f.write(text)
        port = free_port()
        server = subprocess.Popen([sys.executable, serve, site, str(port), "--quiet"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 30
            while True:
                try:
                    get(port, "/")
                    break
                except OSError:
                    if time.monotonic() > deadline or server.poll() is not None:
                        print("FAIL: the server did not come up", file=sys.stderr)
                        return 1
                    time.sleep(0.1)
            for path, want in CASES:
                status, body = get(port, path)
                if status != want:
                    failures.append(f"{path}: {status}, expected {want}")
                if status == 404 and b"Directory listing" in body:
                    failures.append(f"{path}: a listing")
            # The same server still answers after every bad request.
            if get(port, "/sub/file.txt") != (200, b"file"):
                failures.append("the server stopped serving files")
        finally:
            server.terminate()
            _, err = server.communicate(timeout=30)
        if "Traceback" in err:
            failures.append("a traceback on standard error: " + err.strip().splitlines()[-1])

    usage = subprocess.run([sys.executable, serve, "only-a-folder"], capture_output=True, text=True, timeout=30)
    if usage.returncode != 1 or usage.stderr.count("\n") != 1 or "(try --help)" not in usage.stderr:
        failures.append(f"usage error: status {usage.returncode}, {usage.stderr!r}")

    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if not failures:
        print(f"ok: {len(CASES)} requests answered as they should be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
