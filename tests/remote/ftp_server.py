"""An FTP server for the tests: serves a folder as "/" on 127.0.0.1 at a free
port, which it prints on a line of its own. Clients connect in active mode.

Standard input: the user name and the password, one a line.
Arguments: ROOT_FOLDER
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

ROOT = sys.argv[1]
USER = sys.stdin.readline().rstrip("\n")
PASSWORD = sys.stdin.readline().rstrip("\n")

logging.basicConfig(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user(USER, PASSWORD, ROOT, perm="elr")
handler = FTPHandler
handler.authorizer = authorizer
handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
