#!/usr/bin/python3
"""A local stand-in for the image host img.tamsel.test, for tests and for trying the program.

It answers every path with a PNG fortune picture chosen by the picture number in the path (the
number between the prefix word and "_s" in the image list's addresses) and logs each request:
one JSON object a line with the request line and the header lines in order, as received.

    image_host.py [--port N] [--tls-cert C --tls-key K] [--http-port N] [--log FILE]
                  [--mode MODE] [--mode-file FILE] [--ready-file FILE] [--bind ADDRESS]

Port 0 picks a free port. With a certificate the main port speaks HTTPS, and --http-port adds a
plain HTTP listener (the target of the https-to-http redirect). Once listening it prints
"READY <port> <http port or 0>" on stdout and writes the same line to --ready-file.

Fault modes, for every request (--mode, or the first line of --mode-file, read at each request
so a test can switch modes while the host runs) or for one request (a path beginning with
/fault/MODE/):
  ok            a fortune picture (the default)
  stall         accept the request and send nothing
  drip          the normal response, one byte a second
  drip3         the normal header block at once, then the picture three bytes a second
  empty         200 with an empty body
  not-found     404 with an HTML page
  truncated     200 with the first half of a PNG as the whole body
  cut           200 claiming the whole PNG, the connection closed after half of it
  html          200 with an HTML page instead of a picture
  huge-png      a small PNG whose header claims 60000 x 60000 pixels
  oversize      200 with a body of 65 MiB
  reset         the connection reset without an answer
  redirect-loop 302 to the same path again, for ever
  to-http       302 to the same path over plain HTTP
  big-jpeg      200 with a 2000 x 2000 JPEG
"""
import argparse
import io
import json
import os
import re
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MODES = ("ok", "stall", "drip", "drip3", "empty", "not-found", "truncated", "cut", "html", "huge-png",
         "oversize", "reset", "redirect-loop", "to-http", "big-jpeg")
NUMBER = re.compile(r"_([0-9]+)_s\.[a-z]+")
HTML = (b"<!DOCTYPE html>\n<html><head><title>%s</title></head>"
        b"<body><h1>%s</h1></body></html>\n")
OVERSIZE = 65 * 1024 * 1024


def load_pictures():
    folder = os.path.join(HERE, "pictures")
    names = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
    pictures = []
    for n in names:
        with open(os.path.join(folder, n), "rb") as f:
            pictures.append(f.read())
    if not pictures:
        raise SystemExit("no pictures in " + folder)
    return pictures


def huge_png():
    """A well-formed PNG header for 60000 x 60000 pixels followed by a tiny image stream."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", 60000, 60000, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(b"\x00" * 1024)) + chunk(b"IEND", b""))


def big_jpeg():
    """A 2000 x 2000 JPEG, drawn at start; without PIL there is none and big-jpeg answers 500."""
    try:
        from PIL import Image, ImageDraw
    except ImportError:
        return None
    img = Image.new("RGB", (2000, 2000), (200, 16, 46))
    d = ImageDraw.Draw(img)
    for i in range(0, 2000, 100):
        d.rectangle([i, i, 1999 - i, 1999 - i], outline=(232, 184, 74), width=12)
    out = io.BytesIO()
    img.save(out, "JPEG", quality=85)
    return out.getvalue()


class Host:
    def __init__(self, args):
        self.args = args
        self.pictures = load_pictures()
        self.huge = huge_png()
        self.jpeg = big_jpeg()
        self.log_lock = threading.Lock()
        self.log = open(args.log, "a", encoding="utf-8") if args.log else None
        self.http_port = 0
        self.tls = None
        if args.tls_cert:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(args.tls_cert, args.tls_key)

    def record(self, scheme, port, request_line, headers):
        if not self.log:
            return
        entry = {"time": round(time.time(), 3), "scheme": scheme, "port": port,
                 "request_line": request_line, "headers": headers}
        with self.log_lock:
            self.log.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self.log.flush()

    def mode_for(self, path):
        if path.startswith("/fault/"):
            mode = path.split("/")[2]
            if mode in MODES:
                return mode
        if self.args.mode_file:
            try:
                with open(self.args.mode_file, encoding="ascii") as f:
                    mode = f.readline().strip()
                if mode in MODES:
                    return mode
            except OSError:
                pass
        return self.args.mode

    def picture_for(self, path):
        m = NUMBER.search(path)
        number = int(m.group(1)) if m else zlib.crc32(path.encode("latin-1"))
        return self.pictures[number % len(self.pictures)]


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.host = self.server.host
        self.sock = self.request
        self.sock.settimeout(30)
        self.scheme = "http"
        if self.server.tls:
            self.scheme = "https"
            try:
                self.sock = self.host.tls.wrap_socket(self.sock, server_side=True)
            except (ssl.SSLError, OSError):
                self.sock = None

    def read_head(self):
        data = b""
        while b"\r\n\r\n" not in data and len(data) < 65536:
            piece = self.sock.recv(4096)
            if not piece:
                return None
            data += piece
        head, _, rest = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        return lines[0], lines[1:], rest

    def handle(self):
        if self.sock is None:
            return
        try:
            head = self.read_head()
            if head is None:
                return
            request_line, headers, rest = head
            self.host.record(self.scheme, self.server.server_address[1], request_line, headers)
            self.discard_body(headers, rest)
            parts = request_line.split(" ")
            path = parts[1] if len(parts) >= 2 else "/"
            self.answer(self.host.mode_for(path), path, headers)
        except (OSError, ssl.SSLError):
            pass

    def discard_body(self, headers, rest):
        length = 0
        for h in headers:
            name, _, value = h.partition(":")
            if name.strip().lower() == "content-length" and value.strip().isdigit():
                length = min(int(value.strip()), 1 << 20)
        left = length - len(rest)
        while left > 0:
            piece = self.sock.recv(min(left, 65536))
            if not piece:
                break
            left -= len(piece)

    def send(self, status, content_type, body, extra=(), length=None):
        lines = ["HTTP/1.1 " + status]
        if content_type:
            lines.append("Content-Type: " + content_type)
        lines.append("Content-Length: %d" % (len(body) if length is None else length))
        lines += list(extra) + ["Connection: close", "", ""]
        return "\r\n".join(lines).encode("latin-1") + body

    def wait_for_close(self, seconds):
        end = time.time() + seconds
        while time.time() < end and not self.server.stopping.is_set():
            try:
                self.sock.settimeout(0.5)
                if self.sock.recv(4096) == b"":
                    return
            except socket.timeout:
                continue

    def answer(self, mode, path, headers):
        png = self.host.picture_for(path)
        if mode == "stall":
            self.wait_for_close(3600)
        elif mode == "drip":
            for byte in self.send("200 OK", "image/png", png):
                self.sock.sendall(bytes((byte,)))
                if self.server.stopping.wait(1.0):
                    return
        elif mode == "drip3":
            self.sock.sendall(self.send("200 OK", "image/png", b"", length=len(png)))
            for at in range(0, len(png), 3):
                self.sock.sendall(png[at:at + 3])
                if self.server.stopping.wait(1.0):
                    return
        elif mode == "empty":
            self.sock.sendall(self.send("200 OK", "image/png", b""))
        elif mode == "not-found":
            self.sock.sendall(self.send("404 Not Found", "text/html; charset=utf-8",
                                        HTML % (b"404 Not Found", b"Not Found")))
        elif mode == "truncated":
            self.sock.sendall(self.send("200 OK", "image/png", png[:len(png) // 2]))
        elif mode == "cut":
            self.sock.sendall(self.send("200 OK", "image/png", png[:len(png) // 2],
                                        length=len(png)))
        elif mode == "html":
            self.sock.sendall(self.send("200 OK", "text/html; charset=utf-8",
                                        HTML % (b"Fortune", b"No picture here")))
        elif mode == "huge-png":
            self.sock.sendall(self.send("200 OK", "image/png", self.host.huge))
        elif mode == "oversize":
            self.sock.sendall(self.send("200 OK", "image/png", png, length=OVERSIZE))
            left = OVERSIZE - len(png)
            block = bytes(65536)
            while left > 0 and not self.server.stopping.is_set():
                n = min(left, len(block))
                self.sock.sendall(block[:n])
                left -= n
        elif mode == "reset":
            # A zero linger time makes close() send RST; no TLS close_notify goes out first.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.sock.close()
            self.sock = None
        elif mode == "redirect-loop":
            self.sock.sendall(self.send("302 Found", "text/html", b"", ["Location: " + path]))
        elif mode == "to-http":
            host = next((h.partition(":")[2].strip() for h in headers
                         if h.lower().startswith("host:")), "img.tamsel.test")
            name = host.rsplit(":", 1)[0] if not host.endswith("]") else host
            port = self.host.http_port or self.server.server_address[1]
            location = "http://%s:%d%s" % (name, port, path)
            self.sock.sendall(self.send("302 Found", "text/html", b"", ["Location: " + location]))
        elif mode == "big-jpeg" and self.host.jpeg is None:
            self.sock.sendall(self.send("500 Internal Server Error", "text/plain", b"no PIL\n"))
        elif mode == "big-jpeg":
            self.sock.sendall(self.send("200 OK", "image/jpeg", self.host.jpeg))
        else:
            self.sock.sendall(self.send("200 OK", "image/png", png))

    def finish(self):
        if self.sock is not None:
            try:
                self.sock.close()
            except OSError:
                pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, host, tls):
        self.host = host
        self.tls = tls
        self.stopping = threading.Event()
        self.address_family = socket.AF_INET6 if ":" in address[0] else socket.AF_INET
        super().__init__(address, Handler)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--http-port", type=int, default=None)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--log")
    parser.add_argument("--mode", default="ok", choices=MODES)
    parser.add_argument("--mode-file")
    parser.add_argument("--ready-file")
    args = parser.parse_args()
    if bool(args.tls_cert) != bool(args.tls_key):
        parser.error("--tls-cert and --tls-key go together")
    host = Host(args)
    servers = [Server((args.bind, args.port), host, bool(args.tls_cert))]
    if args.http_port is not None:
        servers.append(Server((args.bind, args.http_port), host, False))
        host.http_port = servers[1].server_address[1]
    for s in servers:
        threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.2},
                         daemon=True).start()
    ready = "READY %d %d" % (servers[0].server_address[1], host.http_port)
    if args.ready_file:
        with open(args.ready_file + ".tmp", "w") as f:
            f.write(ready + "\n")
        os.replace(args.ready_file + ".tmp", args.ready_file)
    print(ready, flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        for s in servers:
            s.stopping.set()
            s.shutdown()


if __name__ == "__main__":
    sys.exit(main())
