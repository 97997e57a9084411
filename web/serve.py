#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1, as python3 -m http.server does.

usage: serve.py DIR PORT [--quiet]
       serve.py --check PORT

Prints the address once the port is listening; --check only tries whether
it could listen there. A port that is not a number
from 1 to 65535, or that cannot be listened on (another program has it, or
it needs more rights), is one line on standard error and exit status 1.
--quiet leaves out the line per request. Only files are served: a folder
without an index.html is 404 (no listing), a path that no file can have (a
NUL byte in it) is 400.
"""
import errno
import functools
import http.server
import socket
import sys
import urllib.parse

NAME = "web.sh"


def fail(message):
    print(f"{NAME}: {message}", file=sys.stderr)
    sys.exit(1)


def port_number(text):
    """The port in `text`, or a failure naming it."""
    if not text.isascii() or not text.isdigit() or not 1 <= int(text) <= 65535:
        fail(f"--port takes a number from 1 to 65535, not {text!r}")
    return int(text)


class FilesOnlyHandler(http.server.SimpleHTTPRequestHandler):
    """Files and nothing else: no folder listings, and a bad path is answered."""

    def send_head(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        # A NUL byte reaches open() as an exception the handler has no answer for.
        if "\0" in path:
            self.send_error(400, "Bad path")
            return None
        return super().send_head()

    def list_directory(self, path):
        self.send_error(404, "File not found")
        return None


class QuietHandler(FilesOnlyHandler):
    def log_message(self, *args):
        pass


def main():
    args = [a for a in sys.argv[1:] if a != "--quiet"]
    if args[:1] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    if len(args) != 2:
        fail("serve.py needs a folder and a port, or --check and a port (try --help)")
    folder, port = args[0], port_number(args[1])
    handler = QuietHandler if "--quiet" in sys.argv else FilesOnlyHandler
    try:
        if folder == "--check":
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", port))
            return 0
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                                 functools.partial(handler, directory=folder))
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            fail(f"port {port} is in use by another program; choose another with --port N")
        if error.errno == errno.EACCES:
            fail(f"port {port} needs more rights than this user has; choose one above 1023")
        fail(f"cannot listen on port {port}: {error.strerror}")
    print(f"Glimmerfall: open http://127.0.0.1:{port}/ (Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
