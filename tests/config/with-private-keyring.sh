#!/bin/sh
# Runs a command on a private session bus that serves a Secret Service of its
# own (gnome-keyring, unlocked with a test password), with its keyring files
# in a temporary folder: the user's own keyring is never touched.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/runtime"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
dbus-run-session -- sh -c 'printf test-unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
