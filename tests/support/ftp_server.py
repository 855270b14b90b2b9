"""An FTP server for the tests: serves a folder as "/" on 127.0.0.1 at a free
port, which it prints on a line of its own. It refuses passive mode, so only
a client in active mode gets any data.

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



class ActiveOnlyHandler(FTPHandler):
    auth_failed_timeout = 0

    def ftp_PASV(self, line):
        self.respond("502 Active mode only.")

    def ftp_EPSV(self, line):
        self.respond("502 Active mode only.")


logging.basicConfig(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user(USER, PASSWORD, ROOT, perm="elr")
ActiveOnlyHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), ActiveOnlyHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
