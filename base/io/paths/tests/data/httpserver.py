#!/usr/bin/env python3
"""A small HTTP/1.0 server on loopback for the URL handler tests.

Usage: httpserver.py PORTFILE [--tls CERT KEY]

Binds 127.0.0.1 on a free port, then writes the port number into PORTFILE (atomically) once it listens.
Serves fixed answers by path; see the table in Handler.do_GET.
"""
import base64
import http.server
import os
import select
import socket
import ssl
import sys
import threading
import urllib.parse

USER = "alice"
PASSWORD = "s3cret"
BODY = b"Hello, world!\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):
        pass

    def raw(self, text):
        self.wfile.write(text.encode("latin-1"))

    def answer(self, status, body=b"", headers=()):
        self.raw("HTTP/1.0 %d X\r\n" % status)
        for name, value in headers:
            self.raw("%s: %s\r\n" % (name, value))
        self.raw("Content-Length: %d\r\n\r\n" % len(body))
        self.wfile.write(body)

    def authorized(self):
        expected = "Basic " + base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        return self.headers.get("Authorization") == expected

    def do_CONNECT(self):
        # A tunnel to 127.0.0.1: the target "localhost" needs proxy credentials, "127.0.0.1" does not.
        host, _, port = self.path.rpartition(":")
        if host == "localhost":
            expected = "Basic " + base64.b64encode(b"proxyuser:proxypass").decode()
            if self.headers.get("Proxy-Authorization") != expected:
                self.answer(407, b"", [("Proxy-Authenticate", 'Basic realm="proxy"')])
                return
        upstream = socket.create_connection(("127.0.0.1", int(port)))
        self.raw("HTTP/1.0 200 Connection established\r\n\r\n")
        self.wfile.flush()
        sockets = [self.connection, upstream]
        try:
            while True:
                readable, _, _ = select.select(sockets, [], [], 30)
                if not readable:
                    return
                for source in readable:
                    data = source.recv(65536)
                    if not data:
                        return
                    (upstream if source is self.connection else self.connection).sendall(data)
        finally:
            upstream.close()

    def do_GET(self):
        port = self.server.server_address[1]
        scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
        path = self.path
        # Absolute form: the request came to us as a proxy.
        if path.startswith("http://") or path.startswith("https://"):
            if "proxyauth" in path:
                expected = "Basic " + base64.b64encode(b"proxyuser:proxypass").decode()
                if self.headers.get("Proxy-Authorization") != expected:
                    self.answer(407, b"", [("Proxy-Authenticate", 'Basic realm="proxy"')])
                    return
            self.answer(200, ("proxied " + path).encode())
            return
        protected = path.startswith("/auth/")
        if protected:
            if not self.authorized():
                self.answer(401, b"", [("WWW-Authenticate", 'Basic realm="test"')])
                return
            path = path[len("/auth"):]
        if path == "/hello.txt":
            self.answer(200, BODY, [("Content-Type", "text/plain")])
        elif path == "/host.txt":
            self.answer(200, ("host " + str(self.headers.get("Host"))).encode())
        elif path == "/echo-auth":
            self.answer(200, str(self.headers.get("Authorization")).encode())
        elif path == "/redirect-other":
            # The same server under another host name: another origin.
            self.answer(302, b"", [("Location", "%s://localhost:%d/echo-auth" % (scheme, port))])
        elif path == "/redirect-same":
            self.answer(302, b"", [("Location", "%s://127.0.0.1:%d/echo-auth" % (scheme, port))])
        elif path == "/redirect-relative":
            self.answer(301, b"", [("Location", "/hello.txt")])
        elif path == "/redirect-ftp":
            self.answer(302, b"", [("Location", "ftp://127.0.0.1/hello.txt")])
        elif path == "/redirect-lowercase":
            self.raw("HTTP/1.0 301 Moved\r\nlocation: /lowercase-length\r\n\r\n")
        elif path == "/lowercase-length":
            self.raw("HTTP/1.0 200 OK\r\ncontent-length: 4\r\n\r\nbody")
        elif path == "/redirect-loop":
            self.answer(302, b"", [("Location", "/redirect-loop")])
        elif path == "/truncated":
            self.raw("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n")
        elif path == "/long-line":
            self.raw("HTTP/1.0 200 OK\r\nX-Long: " + "a" * 100000 + "\r\n\r\nbody")
        elif path == "/many-lines":
            self.raw("HTTP/1.0 200 OK\r\n" + "X-Line: 1\r\n" * 5000 + "\r\nbody")
        elif path.startswith("/length/"):
            value = urllib.parse.unquote(path[len("/length/"):])
            self.raw("HTTP/1.0 200 OK\r\nContent-Length: %s\r\n\r\nbody" % value)
        elif path.startswith("/status/"):
            self.answer(int(path[len("/status/"):]), b"status body")
        elif path == "/stall":
            # No answer until the test releases it (at most half a minute), so the client blocks in its read.
            self.server.stall_seen.set()
            if not self.server.stall_release.wait(30):
                self.server.stall_timed_out.set()
        elif path == "/stall-seen":
            # Answers once a stalled request has arrived (waits at most 20 s for one).
            seen = self.server.stall_seen.wait(20)
            self.answer(200, b"seen" if seen else b"not seen")
        elif path == "/stall-release":
            # Ends the stall; tells whether it was still holding its request back.
            self.server.stall_release.set()
            held = self.server.stall_seen.is_set() and not self.server.stall_timed_out.is_set()
            self.answer(200, b"released" if held else b"not stalled")
        elif path == "/bad-status":
            self.raw("garbage\r\n\r\nbody")
        elif path == "/a%20b/c.txt":
            self.answer(200, b"escaped path")
        else:
            self.answer(404, b"not found")


def main():
    port_file = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.stall_seen = threading.Event()
    server.stall_release = threading.Event()
    server.stall_timed_out = threading.Event()
    if len(sys.argv) >= 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    temporary = port_file + ".tmp"
    with open(temporary, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(temporary, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
