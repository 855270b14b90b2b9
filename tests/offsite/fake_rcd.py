# Stands in for "rclone rcd": says where it listens as rclone does, records
# how it was started, and answers by the method asked: "slow" never in time,
# "big" with more than any limit, "refuse" with rclone's error form, "moved"
# with a redirect to another method, "cut" with less than it announced, anything
# else with the input it was sent. Only the password it was given opens it.
import base64
import http.server
import json
import os
import sys
import time

password = os.environ.get("RCLONE_RC_PASS", "")
user = os.environ.get("RCLONE_RC_USER", "")
with open(os.environ["FAKE_RCD_RECORD"], "w") as record:
    json.dump({"argv": sys.argv[1:], "pid": os.getpid(), "fds": sorted(int(fd) for fd in os.listdir("/proc/self/fd")),
               "env": {k: v for k, v in os.environ.items() if k.startswith("RCLONE_")}}, record)
expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, data):
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if not password or self.headers.get("Authorization") != expected:
            return self.reply(401, b"Unauthorized")
        method = self.path.strip("/")
        if method == "slow":
            time.sleep(60)
        if method == "big":
            return self.reply(200, b"x" * 5000000)
        if method == "moved":
            self.send_response(307)
            self.send_header("Location", "/rc/noop")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if method == "cut":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"{}")
            self.close_connection = True
            return
        if method == "refuse":
            return self.reply(500, json.dumps({"error": "AccessDenied: Access Denied", "status": 500}).encode())
        return self.reply(200, body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
sys.stderr.write(f"NOTICE: Serving remote control on http://127.0.0.1:{server.server_address[1]}/\n")
sys.stderr.flush()
server.serve_forever()
