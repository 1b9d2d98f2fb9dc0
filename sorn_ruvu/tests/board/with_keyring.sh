#!/bin/sh
# Runs a command on a private session bus with an unlocked gnome-keyring, in
# a throw-away home, so the Secret Service tests touch no real keyring.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home"
export SORN_TEST_SECRET_SERVICE=1
exec dbus-run-session -- sh -c 'printf test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
