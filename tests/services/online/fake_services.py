#!/usr/bin/python3
"""A local stand-in of the maker's web services for the tests, on 127.0.0.1 only.

GET /<name> answers with the file <folder>/<name> (404 when missing). Special paths:
/trickle sends 300 bytes every 0.2 s without end, /redirect-http and /redirect-https answer 302.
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
