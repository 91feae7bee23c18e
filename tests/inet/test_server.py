#!/usr/bin/env python3
"""HTTP and HTTPS server on loopback for the Internet function and web request tests.

    test_server.py DIR

Makes a test CA and certificates in DIR with openssl, listens on free ports of 127.0.0.1 and
prints one line "READY http=P https=P wrongname=P untrusted=P tls11=P silent=P". "https" has a
certificate for 127.0.0.1 from the test CA (DIR/ca.pem), "wrongname" one for another name from the
same CA, "untrusted" one for 127.0.0.1 from a CA nobody trusts; "tls11" is "https" speaking TLS 1.1
and nothing newer; "silent" accepts connections and never sends a byte, not even its side of a TLS
handshake. Every request is appended to DIR/requests.log as it is received:

    @@ <listener> <body length>
    <request line and header lines as received, one per line>
    body <body in hex>

The server ends when its standard input closes. It is not the image host (image_host/), which
serves the program's pictures as the real host would: this one answers what each test asks for in
the address (statuses, header blocks, bodies cut short or dripped, cookies, redirect loops), on
listeners whose certificates are wrong on purpose.
"""

import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
import warnings

DIR = sys.argv[1]
LOG_LOCK = threading.Lock()
PATTERN = bytes(range(251)) * 4000  # body byte i is i % 251


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=DIR,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(name):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=" + name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_leaf(name, ca, alt_names):
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name)
    with open(os.path.join(DIR, name + ".ext"), "w") as f:
        f.write("subjectAltName=" + alt_names + "\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext")


def log_request(listener, head, body):
    with LOG_LOCK, open(os.path.join(DIR, "requests.log"), "ab") as f:
        f.write(b"@@ %s %d\n" % (listener.encode(), len(body)))
        for line in head:
            f.write(line + b"\n")
        f.write(b"body " + body.hex().encode() + b"\n")


class Handler(socketserver.StreamRequestHandler):
    def setup(self):
        if self.server.tls:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def handle(self):
        try:
            self.serve_one()
        except (OSError, ssl.SSLError, ValueError):
            pass

    def send(self, status, headers, body=b"", length=None):
        lines = ["HTTP/1.1 " + status]
        lines += headers
        lines.append("Content-Length: %d" % (len(body) if length is None else length))
        lines.append("Connection: close")
        self.wfile.write(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body)

    def send_pattern(self, count):
        while count > 0:
            piece = PATTERN[:min(count, len(PATTERN))]
            self.wfile.write(piece)
            count -= len(piece)

    def serve_one(self):
        head = []
        while True:
            line = self.rfile.readline(1 << 20)
            if not line:
                return
            line = line.rstrip(b"\r\n")
            if not line:
                break
            head.append(line)
        length = 0
        for line in head[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        body = self.rfile.read(length) if length else b""
        log_request(self.server.name, head, body)

        target = head[0].split(b" ")[1].decode("latin-1")
        if target.startswith("http://"):  # asked as a proxy
            target = "/" + target.split("/", 3)[3] if target.count("/") >= 3 else "/"
        path, _, query = target.partition("?")
        if path.startswith("/jar/"):  # the cookie tests' own paths, so their cookies stay there
            path = path[4:]
        params = urllib.parse.parse_qsl(query, keep_blank_values=True)
        arg = dict(params)
        n = int(arg.get("n", "0"))

        if path == "/hello":
            self.send("200 OK", ["Content-Type: text/plain"], b"hello from " + self.server.name.encode())
        elif path == "/headers":
            # status=, h=Name: value (repeated, in order), body=
            lines = [v for k, v in params if k == "h"]
            self.send(arg.get("status", "200 OK"), lines, arg.get("body", "").encode("latin-1"))
        elif path == "/bytes":
            self.send("200 OK", ["Content-Type: application/octet-stream"], length=n)
            self.send_pattern(n)
        elif path == "/cut":
            self.send("200 OK", [], length=n)
            self.send_pattern(int(arg.get("send", "0")))
            self.wfile.flush()
            self.request.shutdown(socket.SHUT_RDWR)
        elif path == "/chunked":  # n bytes in chunks of 64 kB, no length announced
            self.wfile.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
            while n > 0:
                piece = PATTERN[:min(n, 65536)]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                n -= len(piece)
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/drip":  # n bytes a second of a long body, for as long as the client stays
            self.send("200 OK", [], length=1 << 20)
            self.wfile.flush()
            while True:
                self.wfile.write(PATTERN[:n])
                self.wfile.flush()
                time.sleep(1)
        elif path == "/cookies":  # n new cookies of `size` bytes named <tag>_<i>
            tag, size = arg.get("tag", "c"), int(arg.get("size", "10"))
            lines = ["Set-Cookie: %s_%d=%s; path=/jar" % (tag, i, "v" * size) for i in range(n)]
            self.send("200 OK", lines, b"cookies")
        elif path == "/stall":
            self.send("200 OK", [], length=1 << 23)
            self.send_pattern(n)
            self.wfile.flush()
            time.sleep(600)
        elif path == "/stallhead":
            time.sleep(600)
        elif path == "/bigheaders":
            self.send("200 OK", ["Set-Cookie: big=1; path=/bigheaders", "X-Pad: " + "a" * n], b"small body")
        elif path == "/loop":
            self.send("302 Found", ["Location: /loop?n=%d" % (n + 1)], b"loop %d" % n)
        else:
            self.send("404 Not Found", ["Content-Type: text/plain"], b"no such page")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, name, tls):
        super().__init__(("127.0.0.1", 0), Handler)
        self.name = name
        self.tls = tls

    def handle_error(self, request, client_address):
        pass


def hold_silently(listener):
    """Accepts connections and keeps them open without a word until the server ends."""
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def tls_context(cert):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(DIR, cert + ".pem"), os.path.join(DIR, cert + ".key"))
    return context


def tls11_context(cert):
    """A peer that speaks TLS 1.1 and nothing newer, at the security level that still allows it."""
    context = tls_context(cert)
    context.set_ciphers("DEFAULT:@SECLEVEL=0")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        context.minimum_version = ssl.TLSVersion.TLSv1_1
        context.maximum_version = ssl.TLSVersion.TLSv1_1
    return context


def main():
    make_ca("ca")
    make_ca("rogue")
    make_leaf("server", "ca", "IP:127.0.0.1,DNS:localhost")
    make_leaf("other", "ca", "DNS:other.example")
    make_leaf("stranger", "rogue", "IP:127.0.0.1,DNS:localhost")
    servers = [Server("http", None), Server("https", tls_context("server")),
               Server("wrongname", tls_context("other")), Server("untrusted", tls_context("stranger")),
               Server("tls11", tls11_context("server"))]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    silent = socket.create_server(("127.0.0.1", 0))
    threading.Thread(target=hold_silently, args=(silent,), daemon=True).start()
    print("READY " + " ".join("%s=%d" % (s.name, s.server_address[1]) for s in servers) +
          " silent=%d" % silent.getsockname()[1], flush=True)
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
