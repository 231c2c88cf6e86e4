#!/usr/bin/env bash
# Runs a command with a private session bus and an unlocked keyring of its own (a real Secret
# Service), in a private home: `with-secret-service.sh <command> [args...]`.
set -euo pipefail
if [ -z "${MD_IN_PRIVATE_BUS:-}" ]; then
  export MD_IN_PRIVATE_BUS=1
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
home=$(mktemp -d)
# The keyring ends with the private bus.
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The login keyring is created unlocked with a throwaway password; then the secrets component.
printf 'md-test-keyring' | gnome-keyring-daemon --daemonize --login >/dev/null 2>&1
gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
"$@"
