#!/usr/bin/python3
"""A local stand-in of the maker's web services for the tests, on 127.0.0.1 only.

GET /<name> answers with the file <folder>/<name> (404 when missing); while <folder>/<name>.cut
exists, only the first half of it is sent under the whole length, and the connection closes.
Special paths: /trickle sends 300 bytes every 0.2 s without end, /redirect-http and /redirect-https
answer 302. Replies cut short: /short-silent promises 100 bytes, sends 1 and falls silent;
/short-close promises 10^12 bytes, sends 10 and closes; /huge-chunk sends a chunk of 2^60 bytes
with 10 in it and closes; /stall-trickle promises 10000 bytes and sends one every 0.4 s;
/chunked sends "hello world" in two chunks, whole.
POST /ping stores the body and the content type in <folder>/ping-received.json.
The port is printed on the first line of standard output."""
import http.server
import json
import os
import sys
import time

folder = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        name = self.path.lstrip("/")
        if name == "trickle":
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b" " * 300)
                    self.wfile.flush()
                    time.sleep(0.2)
            except (BrokenPipeError, ConnectionResetError):
                return
        raw = {
            "short-silent": (b"Content-Length: 100\r\n", [b"x"], 30),
            "short-close": (b"Content-Length: 1000000000000\r\n", [b"0123456789"], 0),
            "huge-chunk": (b"Transfer-Encoding: chunked\r\n", [b"1000000000000000\r\n0123456789"], 0),
            "stall-trickle": (b"Content-Length: 10000\r\n", [b"x"] * 50, 0.4),
            "chunked": (b"Transfer-Encoding: chunked\r\n", [b"5\r\nhello\r\n", b"6\r\n world\r\n0\r\n\r\n"], 0),
        }
        if name in raw:
            header, pieces, pause = raw[name]
            try:
                self.wfile.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\n" + header + b"\r\n")
                for piece in pieces:
                    self.wfile.write(piece)
                    self.wfile.flush()
                    if len(pieces) > 1 and pause:
                        time.sleep(pause)
                if len(pieces) == 1 and pause:
                    time.sleep(pause)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
            return
        if name in ("redirect-http", "redirect-https"):
            port = self.server.server_address[1]
            target = ("http://127.0.0.1:%d/update" % port if name == "redirect-http"
                      else "https://127.0.0.1:%d/update" % port)
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        path = os.path.join(folder, os.path.basename(name))
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if os.path.isfile(path + ".cut"):
            body = body[:len(body) // 2]
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        record = {"path": self.path, "content_type": self.headers.get("Content-Type"),
                  "body": json.loads(body)}
        with open(os.path.join(folder, "ping-received.json.tmp"), "w") as f:
            json.dump(record, f)
        os.replace(os.path.join(folder, "ping-received.json.tmp"),
                   os.path.join(folder, "ping-received.json"))
        self.send_response(204)
        self.end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
