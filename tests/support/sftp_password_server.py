"""An SFTP server that takes a password, for tests that cannot log in to sshd
with one (that needs a system account). It serves the real file system,
read-only, on 127.0.0.1 at a free port, which it prints on a line of its own.

Standard input: the user name and the password, one a line.
Arguments: HOST_KEY_FILE [--keyboard-interactive] [--extra-name NAME]... [--scenario NAME]...
  --keyboard-interactive  asks for the password as a keyboard-interactive prompt
  --extra-name NAME       every folder listing also shows a file of that name
  --scenario NAME         a way of servers met in the wild:
      endless-folder  a folder listing never ends
      drip            a read is answered with one byte after DRIP_SECONDS
      short-reads     a read is answered with at most SHORT_READ bytes, each
                      after SHORT_READ_SECONDS
      freeze-window   once a file is open, the client is given no more room
                      to send requests in
      untyped         regular files are listed and stated without type bits,
                      those named "*.nomode" without any mode
      stall-named     a read of a file whose name begins with "stall" is never
                      answered
"""
import os
import socket
import stat
import sys
import threading
import time

import paramiko


def parse_arguments(arguments):
    host_key = arguments[0]
    interactive = "--keyboard-interactive" in arguments
    extra = [arguments[i + 1] for i, a in enumerate(arguments) if a == "--extra-name"]
    scenarios = {arguments[i + 1] for i, a in enumerate(arguments) if a == "--scenario"}
    return host_key, interactive, extra, scenarios


HOST_KEY_FILE, INTERACTIVE, EXTRA_NAMES, SCENARIOS = parse_arguments(sys.argv[1:])
USER = sys.stdin.readline().rstrip("\n")
PASSWORD = sys.stdin.readline().rstrip("\n")
EXTRA_CONTENT = b"planted"
DRIP_SECONDS = 0.4
SHORT_READ = 32768
SHORT_READ_SECONDS = 0.1
# Small, so that the requests of one file use it up once it is not renewed.
FROZEN_WINDOW = 2048
WINDOW_FROZEN = threading.Event()
renew_window = paramiko.Channel._check_add_window


def frozen_window(channel, received):
    return 0 if WINDOW_FROZEN.is_set() else renew_window(channel, received)


paramiko.Channel._check_add_window = frozen_window


def as_scenario_shows(attributes, name):
    if "untyped" in SCENARIOS and stat.S_ISREG(attributes.st_mode or 0):
        attributes.st_mode = None if name.endswith(".nomode") else stat.S_IMODE(attributes.st_mode)
    return attributes


class EndlessFolder(list):
    """A listing that hands out 16 more names each time it is asked."""

    def __init__(self):
        super().__init__([None])
        self.number = 0

    def __getitem__(self, index):
        if isinstance(index, slice) and index.start:
            return self
        names = []
        for _ in range(16):
            attributes = paramiko.SFTPAttributes()
            attributes.filename = "file%d" % self.number
            attributes.st_size = 10
            attributes.st_mode = 0o100644
            attributes.st_mtime = 1700000000
            names.append(attributes)
            self.number += 1
        return names


class Server(paramiko.ServerInterface):
    def get_allowed_auths(self, username):
        return "keyboard-interactive" if INTERACTIVE else "password"

    def check_auth_password(self, username, password):
        if not INTERACTIVE and username == USER and password == PASSWORD:
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_auth_interactive(self, username, submethods):
        if not INTERACTIVE:
            return paramiko.AUTH_FAILED
        self.user = username
        return paramiko.InteractiveQuery("", "", ("Password: ", False))

    def check_auth_interactive_response(self, responses):
        if self.user == USER and list(responses) == [PASSWORD]:
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        return paramiko.OPEN_SUCCEEDED if kind == "session" else paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED


class Handle(paramiko.SFTPHandle):
    def __init__(self, data=None, file=None):
        super().__init__()
        self.data = data
        self.readfile = file

    def read(self, offset, length):
        if ("stall-named" in SCENARIOS and self.readfile is not None
                and os.path.basename(self.readfile.name).startswith("stall")):
            time.sleep(3600)
        if "drip" in SCENARIOS:
            time.sleep(DRIP_SECONDS)
            length = 1
        if "short-reads" in SCENARIOS:
            time.sleep(SHORT_READ_SECONDS)
            length = min(length, SHORT_READ)
        if self.data is None:
            return super().read(offset, length)
        return self.data[offset:offset + length]

    def stat(self):
        if self.data is None:
            attributes = paramiko.SFTPAttributes.from_stat(os.fstat(self.readfile.fileno()))
            return as_scenario_shows(attributes, self.readfile.name)
        attributes = paramiko.SFTPAttributes()
        attributes.st_size = len(self.data)
        attributes.st_mode = 0o100644
        return attributes


def errno_of(error):
    return paramiko.SFTPServer.convert_errno(error.errno)


class Files(paramiko.SFTPServerInterface):
    def list_folder(self, path):
        if "endless-folder" in SCENARIOS:
            return EndlessFolder()
        try:
            items = [as_scenario_shows(paramiko.SFTPAttributes.from_stat(os.lstat(os.path.join(path, name)), name),
                                       name)
                     for name in os.listdir(path)]
        except OSError as error:
            return errno_of(error)
        for name in EXTRA_NAMES:
            attributes = paramiko.SFTPAttributes()
            attributes.filename = name
            attributes.st_size = len(EXTRA_CONTENT)
            attributes.st_mode = 0o100644
            attributes.st_mtime = 1700000000
            items.append(attributes)
        return items

    def stat(self, path):
        try:
            return as_scenario_shows(paramiko.SFTPAttributes.from_stat(os.stat(path)), path)
        except OSError as error:
            return errno_of(error)

    def lstat(self, path):
        try:
            return as_scenario_shows(paramiko.SFTPAttributes.from_stat(os.lstat(path)), path)
        except OSError as error:
            return errno_of(error)

    def open(self, path, flags, attr):
        if flags & (os.O_WRONLY | os.O_RDWR):
            return paramiko.SFTP_PERMISSION_DENIED
        if os.path.basename(path) in EXTRA_NAMES:
            return Handle(data=EXTRA_CONTENT)
        if "freeze-window" in SCENARIOS:
            WINDOW_FROZEN.set()
        try:
            return Handle(file=open(path, "rb"))
        except OSError as error:
            return errno_of(error)


def serve(connection, host_key):
    window = FROZEN_WINDOW if "freeze-window" in SCENARIOS else paramiko.common.DEFAULT_WINDOW_SIZE
    transport = paramiko.Transport(connection, default_window_size=window)
    transport.add_server_key(host_key)
    transport.set_subsystem_handler("sftp", paramiko.SFTPServer, Files)
    try:
        transport.start_server(server=Server())
        while transport.is_active():
            transport.join(1)
    except Exception:
        pass


def main():
    host_key = paramiko.Ed25519Key.from_private_key_file(HOST_KEY_FILE)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, host_key), daemon=True).start()


main()
