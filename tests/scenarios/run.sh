#!/usr/bin/env bash
# Runs scenarios headless against the embedded demo server, in a throw-away home: settings
# in a temporary folder and, with --keyring, a private D-Bus session with an unlocked
# gnome-keyring, so that nothing of the user's own is read or written.
#   run.sh [--keyring] [--absent TEXT] [--shots DIR] WAYMARK SCENARIO...
# Scenarios run one after the other, sharing the home; with --absent, no file left in the
# home (settings, key store, logs) may hold TEXT afterwards. Screenshots (@SHOTS@ in a
# scenario) go into DIR, by default a folder of the throw-away home, so a test run leaves the
# tree as it was; scripts/screenshots names docs/screenshots/.
set -euo pipefail
keyring=0
absent=""
shots=""
while :; do
  case "${1:-}" in
    --keyring) keyring=1; shift ;;
    --absent) absent="$2"; shift 2 ;;
    --shots) shots="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    *) break ;;
  esac
done
waymark="$1"; shift
here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d /tmp/waymark-scenario-XXXXXX)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
if [ -z "$shots" ]; then shots="$home/shots" && mkdir -p "$shots"; fi
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
unset DISPLAY WAYLAND_DISPLAY

play() {
  mkdir -p "$home/scenarios"
  for scenario in "$@"; do
    sed -e "s|@DATA@|$here/data|g" -e "s|@HOME@|$home|g" -e "s|@SHOTS@|$shots|g" \
      "$here/$scenario" > "$home/scenarios/$scenario"
    "$waymark" --speed 0 --scenario "$home/scenarios/$scenario" --settings-dir "$home/settings"
  done
}

if [ "$keyring" = 1 ]; then
  export -f play
  export waymark here home shots
  timeout 120 dbus-run-session -- bash -c '
    echo -n waymark-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
    play "$@"' _ "$@"
else
  play "$@"
fi
if [ -n "$absent" ] && grep -r -l -F --exclude-dir=scenarios -- "$absent" "$home"; then
  echo "found \"$absent\" in the files above" >&2
  exit 1
fi
