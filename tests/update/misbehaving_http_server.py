#!/usr/bin/env python3
"""Update servers that misbehave, for the update tests. Prints "port N" once it listens.

  silent                 accepts connections, says so on stderr, and never answers
  trickle                announces a body of 60000 bytes and sends a byte of it every 0.2 s
  truncate FILE          announces FILE's whole length, sends half of it and hangs up
  redirect TARGET        answers every request with a redirection to TARGET
  tls CERT KEY FOLDER    serves FOLDER over HTTPS
  tls-redirect CERT KEY TARGET   answers every HTTPS request with a redirection to TARGET
"""
import functools
import http.server
import socket
import ssl
import sys
import time


class Truncating(http.server.BaseHTTPRequestHandler):
    content = b""

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(len(self.content)))
        self.end_headers()
        self.wfile.write(self.content[: len(self.content) // 2])
        self.wfile.flush()
        self.close_connection = True


class Trickling(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", "60000")
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"<")
                self.wfile.flush()
                time.sleep(0.2)
        except OSError:
            pass


class Redirecting(http.server.BaseHTTPRequestHandler):
    target = ""

    def do_GET(self):
        self.send_response(302)
        self.send_header("Location", self.target)
        self.send_header("Content-Length", "0")
        self.end_headers()


def serve(handler, wrap=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    if wrap is not None:
        server.socket = wrap(server.socket)
    print(f"port {server.server_address[1]}", flush=True)
    server.serve_forever()


def main():
    mode = sys.argv[1]
    if mode == "silent":
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        print(f"port {listener.getsockname()[1]}", flush=True)
        # Connections are taken and kept, and hear nothing.
        kept = []
        while True:
            connection, _ = listener.accept()
            kept.append(connection)
            print("connection", file=sys.stderr, flush=True)
    elif mode == "trickle":
        serve(Trickling)
    elif mode == "truncate":
        with open(sys.argv[2], "rb") as file:
            Truncating.content = file.read()
        serve(Truncating)
    elif mode == "redirect":
        Redirecting.target = sys.argv[2]
        serve(Redirecting)
    elif mode == "tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[4])
        serve(handler, lambda sock: context.wrap_socket(sock, server_side=True))
    elif mode == "tls-redirect":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        Redirecting.target = sys.argv[4]
        serve(Redirecting, lambda sock: context.wrap_socket(sock, server_side=True))
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
