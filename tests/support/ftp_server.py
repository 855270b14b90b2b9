"""An FTP server for the tests: serves a folder as "/" on 127.0.0.1 at a free
port, which it prints on a line of its own.

Standard input: the user name and the password, one a line.
Arguments: ROOT_FOLDER [SCENARIO]...
Each scenario is a way of servers met in the wild:
  endless-list         LIST and MLSD never end
  endless-retr         RETR sends on past the end of the file, for ever
  drip                 RETR sends one byte every DRIP_SECONDS, for ever
  slow-replies         every reply comes SLOW_REPLY_SECONDS after its command
  odd-list-lines       LIST writes the dates of names beginning with "iso",
                       "dayfirst" or "localized" in those forms
  no-mlst              neither MLST in FEAT nor MLSD
  hide-dot-files       LIST leaves out names beginning with "." unless asked
                       with "LIST -a", as vsftpd does
  refuse-list-options  "LIST -a" is refused
  grow-on-retr         RETR of a "*.log" file first adds a line to it
  mlsd-without-size    MLSD leaves the size fact out
  refuse-locked        RETR of a name beginning with "locked" is refused
  refuse-data          every way of opening a data connection is refused
  silent-quit          QUIT is never answered
  active-only          PASV and EPSV are refused
  passive-only         PORT and EPRT are refused
  pasv-elsewhere       PASV names an address the server is not at
  data-from-elsewhere  in active mode, data comes from 127.0.0.2
  passive-port-range   passive data ports come from a fixed range, reused
                       while their last connections wait out TIME_WAIT, as
                       production servers are set up; without it every
                       transfer takes a fresh port, and many thousands of
                       transfers a minute leave the kernel searching for one
"""
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import ActiveDTP, FTPHandler
from pyftpdlib.servers import FTPServer

ROOT = sys.argv[1]
SCENARIOS = set(sys.argv[2:])
USER = sys.stdin.readline().rstrip("\n")
PASSWORD = sys.stdin.readline().rstrip("\n")
DRIP_SECONDS = 0.4
SLOW_REPLY_SECONDS = 0.15
BLOCK = 65536
# Above the kernel's usual ephemeral ports (32768-60999).
PASSIVE_PORTS_FROM = 61000
PASSIVE_PORT_COUNT = 2000


class Producer:
    """Data for the data channel, one chunk per call of more()."""

    def __init__(self, chunks):
        self.chunks = chunks

    def more(self):
        return next(self.chunks, b"")


def endless_lines(line):
    number = 0
    while True:
        yield b"".join(line(number + index) for index in range(100))
        number += 100


def file_then_endless(path):
    with open(path, "rb") as file:
        while chunk := file.read(BLOCK):
            yield chunk
    while True:
        yield b"\0" * BLOCK


def drip():
    while True:
        time.sleep(DRIP_SECONDS)
        yield b"x"


class ScenarioFS(AbstractedFS):
    def listdir(self, path):
        names = super().listdir(path)
        if "hide-dot-files" in SCENARIOS and not self.cmd_channel.list_hidden:
            names = [name for name in names if not name.startswith(".")]
        return names

    def format_list(self, basedir, listing, ignore_err=True):
        if "odd-list-lines" not in SCENARIOS:
            yield from super().format_list(basedir, listing, ignore_err)
            return
        for name in listing:
            facts = self.lstat(os.path.join(basedir, name))
            when = time.gmtime(facts.st_mtime)
            if name.startswith("iso"):
                date = time.strftime("%Y-%m-%d %H:%M", when)
            elif name.startswith("dayfirst"):
                date = time.strftime("%d %b %H:%M", when)
            elif name.startswith("localized"):
                date = "мар " + time.strftime("%d %H:%M", when)
            else:
                yield from super().format_list(basedir, [name], ignore_err)
                continue
            yield ("-rw-r--r--   1 owner    group %12d %s %s\r\n" % (facts.st_size, date, name)).encode("utf8")


class ScenarioHandler(FTPHandler):
    auth_failed_timeout = 0
    abstracted_fs = ScenarioFS
    list_hidden = True
    if "no-mlst" in SCENARIOS:
        proto_cmds = {name: facts for name, facts in FTPHandler.proto_cmds.items() if name not in ("MLST", "MLSD")}

    if "pasv-elsewhere" in SCENARIOS:
        masquerade_address = "10.255.255.1"

    def ftp_PASV(self, line):
        if SCENARIOS & {"refuse-data", "active-only"}:
            return self.respond("500 Passive mode is not allowed.")
        return super().ftp_PASV(line)

    def ftp_EPSV(self, line):
        if SCENARIOS & {"refuse-data", "active-only", "pasv-elsewhere"}:
            return self.respond("500 Passive mode is not allowed.")
        return super().ftp_EPSV(line)

    def ftp_PORT(self, line):
        if SCENARIOS & {"refuse-data", "passive-only"}:
            return self.respond("500 Data connections are not allowed.")
        return super().ftp_PORT(line)

    def ftp_EPRT(self, line):
        if SCENARIOS & {"refuse-data", "passive-only"}:
            return self.respond("500 Data connections are not allowed.")
        return super().ftp_EPRT(line)

    def ftp_QUIT(self, line):
        if "silent-quit" not in SCENARIOS:
            return super().ftp_QUIT(line)

    def respond(self, resp, *args, **kwargs):
        if "slow-replies" in SCENARIOS:
            time.sleep(SLOW_REPLY_SECONDS)
        super().respond(resp, *args, **kwargs)

    def pre_process_command(self, line, cmd, arg):
        options = cmd == "LIST" and arg.startswith("-")
        if options and "refuse-list-options" in SCENARIOS:
            self.respond("501 Options are not supported.")
            return
        self.list_hidden = cmd != "LIST" or arg.lower().startswith("-a")
        super().pre_process_command(line, cmd, arg)

    def push_endless(self, path, command, line):
        self.push_dtp_data(Producer(endless_lines(line)), isproducer=True, cmd=command)
        return path

    def ftp_LIST(self, path):
        if "endless-list" not in SCENARIOS:
            return super().ftp_LIST(path)
        return self.push_endless(path, "LIST", lambda n: b"-rw-r--r-- 1 owner group 10 Jan 01  2020 file%d\r\n" % n)

    def ftp_MLSD(self, path):
        if "mlsd-without-size" in SCENARIOS:
            self._current_facts = [fact for fact in self._current_facts if fact != "size"]
        if "endless-list" not in SCENARIOS:
            return super().ftp_MLSD(path)
        return self.push_endless(path, "MLSD", lambda n: b"type=file;size=10;modify=20200101000000; file%d\r\n" % n)

    def ftp_RETR(self, file):
        if "refuse-locked" in SCENARIOS and os.path.basename(file).startswith("locked"):
            return self.respond("550 Permission denied.")
        if "grow-on-retr" in SCENARIOS and file.endswith(".log"):
            with open(file, "ab") as log:
                log.write(b"a line written while the file was listed\n")
        if "endless-retr" in SCENARIOS:
            self.push_dtp_data(Producer(file_then_endless(file)), isproducer=True, cmd="RETR")
            return file
        if "drip" in SCENARIOS:
            self.push_dtp_data(Producer(drip()), isproducer=True, cmd="RETR")
            return file
        return super().ftp_RETR(file)


if "data-from-elsewhere" in SCENARIOS:
    connect_from = ActiveDTP.connect_af_unspecified

    def connect_from_elsewhere(self, address, source_address=None):
        return connect_from(self, address, ("127.0.0.2", 0))

    ActiveDTP.connect_af_unspecified = connect_from_elsewhere

logging.basicConfig(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user(USER, PASSWORD, ROOT, perm="elr")
ScenarioHandler.authorizer = authorizer
if "passive-port-range" in SCENARIOS:
    ScenarioHandler.passive_ports = range(PASSIVE_PORTS_FROM, PASSIVE_PORTS_FROM + PASSIVE_PORT_COUNT)
server = FTPServer(("127.0.0.1", 0), ScenarioHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
