#!/usr/bin/env python3
"""Writes the seeds of the httpresponse fuzz target: the raw answers of the URL handler tests' own loopback
server (../../tests/data/httpserver.py) to a few requests, as they come off the wire.

Usage: make_http_seeds.py [CORPUS_FOLDER]   (default: the folder of this script)
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "tests", "data", "httpserver.py")

# Seed name -> request target (an absolute target asks the server as a proxy).
REQUESTS = {
    "ok_with_length": "/hello.txt",
    "no_content": "/status/204",
    "not_found": "/status/404",
    "redirect_relative": "/redirect-relative",
    "redirect_other_origin": "/redirect-other",
    "needs_credentials": "/auth/hello.txt",
    "length_only": "/length/42",
    "bad_status": "/bad-status",
    "cut_off": "/truncated",
    "proxy_needs_credentials": "http://example.invalid/proxyauth",
    "proxied": "http://example.invalid:81/a%20b/x.txt",
}


def fetch(port, target):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(("GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % target).encode("latin-1"))
        chunks = []
        while True:
            data = s.recv(65536)
            if not data:
                break
            chunks.append(data)
    return b"".join(chunks)


def main():
    out = os.path.join(sys.argv[1] if len(sys.argv) > 1 else HERE, "httpresponse")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        port_file = os.path.join(folder, "port")
        server = subprocess.Popen([sys.executable, SERVER, port_file])
        try:
            for _ in range(2000):
                if os.path.exists(port_file):
                    break
                time.sleep(0.01)
            with open(port_file) as f:
                port = int(f.read())
            for name, target in REQUESTS.items():
                answer = fetch(port, target)
                # The server's port shows in redirects to absolute URLs; the seeds do not depend on it.
                answer = answer.replace(b":%d/" % port, b":8080/")
                with open(os.path.join(out, name), "wb") as f:
                    f.write(answer)
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
