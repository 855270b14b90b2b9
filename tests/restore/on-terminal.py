#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own, as a person at a terminal
runs it: waits for PROMPT, notes whether the terminal echoes then, types
INPUT (Python escapes, so \\x03 is Ctrl+C), and once the command ends notes
the echo again. Prints "echo-at-prompt=0|1", "echo-after=0|1", "exit=N"
(negative: the signal that ended it), then "---" and everything the command
wrote. Every wait is bounded.

Usage: on-terminal.py PROMPT INPUT -- COMMAND [ARGUMENT...]"""
import fcntl
import os
import select
import subprocess
import sys
import termios
import time

WAIT_SECONDS = 30


def echoes(fd):
    return 1 if termios.tcgetattr(fd)[3] & termios.ECHO else 0


def read_while(master, output, waiting, seconds=WAIT_SECONDS):
    """Adds what the command writes until waiting() is false, the terminal
    is quiet for the whole time left, or the time is up."""
    deadline = time.monotonic() + seconds
    while waiting() and time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the command closed the terminal
            return
        if not chunk:
            return
        output.extend(chunk)


def main():
    prompt, typed, command = sys.argv[1].encode(), sys.argv[2], sys.argv[4:]
    master, slave = os.openpty()

    def own_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    child = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, preexec_fn=own_terminal)
    output = bytearray()
    read_while(master, output, lambda: prompt not in output)
    # The prompt is written just before echo goes off.
    read_while(master, output, lambda: echoes(slave) and child.poll() is None)
    at_prompt = echoes(slave)
    os.write(master, typed.encode().decode("unicode_escape").encode("latin-1"))
    read_while(master, output, lambda: child.poll() is None)
    try:
        code = child.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        child.kill()
        code = child.wait()
    read_while(master, output, lambda: True, seconds=0.5)  # what was left unread
    sys.stdout.write(f"echo-at-prompt={at_prompt}\necho-after={echoes(slave)}\nexit={code}\n---\n")
    sys.stdout.write(output.decode("utf-8", "replace"))


main()
