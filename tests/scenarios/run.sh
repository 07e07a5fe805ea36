#!/usr/bin/env bash
# Runs scenarios headless against the embedded demo server, in a throw-away home: settings
# in a temporary folder and, with --keyring, a private D-Bus session with an unlocked
# gnome-keyring, so that nothing of the user's own is read or written.
#   run.sh [--keyring] [--absent TEXT] [--shots DIR] [--scan PLACE] WAYMARK SCENARIO...
# Scenarios run one after the other, sharing the home; with --absent, no file left in the
# home (settings, key store, logs) may hold TEXT afterwards. Screenshots (@SHOTS@ in a
# scenario) go into DIR, by default a folder of the throw-away home, so a test run leaves the
# tree as it was; scripts/screenshots names docs/screenshots/.
# With --scan, the app talks to a demo server started here rather than its embedded one: the
# demo QR codes are random, so only a server whose database is at hand can hand out the picture
# of PLACE's code, which then stands in front of the scanner's camera.
# @TOMORROW_YEAR@, @TOMORROW_MONTH@, @TOMORROW_DAY@ (no leading zeros, as the booking form takes
# them) and @TOMORROW_MONTH_NAME@ name tomorrow, so that a visit booked in a scenario is near.
set -euo pipefail
keyring=0
absent=""
shots=""
scan=""
while :; do
  case "${1:-}" in
    --keyring) keyring=1; shift ;;
    --absent) absent="$2"; shift 2 ;;
    --shots) shots="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    --scan) scan="$2"; shift 2 ;;
    *) break ;;
  esac
done
waymark="$1"; shift
here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d /tmp/waymark-scenario-XXXXXX)"
server_pid=""
trap 'if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
      rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
if [ -z "$shots" ]; then shots="$home/shots" && mkdir -p "$shots"; fi
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
unset DISPLAY WAYLAND_DISPLAY
tomorrow=(env LC_ALL=C date -d tomorrow)
tomorrow_year="$("${tomorrow[@]}" +%Y)" tomorrow_month="$("${tomorrow[@]}" +%-m)"
tomorrow_day="$("${tomorrow[@]}" +%-d)" tomorrow_month_name="$("${tomorrow[@]}" +%B)"

app_args=()
if [ -n "$scan" ] && [ "$keyring" = 1 ]; then
  echo "--scan and --keyring do not go together" >&2
  exit 2
fi
if [ -n "$scan" ]; then
  server="$(dirname "$waymark")/waymark-server"
  mkdir -p "$home/server"
  "$server" --host 127.0.0.1 --port 0 --db "$home/server/waymark.db" --data "$home/server/data" --seed demo \
    > "$home/server/out" 2> "$home/server/err" &
  server_pid=$!
  # Its first line names its address once it listens.
  for _ in $(seq 300); do
    grep -q 'http://' "$home/server/out" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  url="$(grep -o 'http://[^ ]*' "$home/server/out" | head -n 1)" || true
  if [ -z "$url" ]; then
    echo "the demo server did not start:" >&2 && cat "$home/server/err" >&2
    exit 1
  fi
  site="${url%/api/}"
  "$server" qr --db "$home/server/waymark.db" --out "$home/qr" > "$home/qr.tsv"
  place_id="$(awk -F '\t' -v name="$scan" '$2 == name { print $1 }' "$home/qr.tsv")"
  if [ -z "$place_id" ]; then
    echo "no QR code for \"$scan\"" >&2
    exit 1
  fi
  # The code as a sign on a sandstone wall over a pavement, as the camera would see it on
  # site (the camera view shows the same picture); the bare code where ImageMagick is missing.
  sign="$home/qr/sign.png"
  if ! convert \( -size 720x760 gradient:'#e6d6b2-#b39a6e' \) \( -size 720x200 gradient:'#8d8a84-#5c5a56' \) -append \
      \( "$home/qr/place_$place_id.png" -resize 300x300 -bordercolor white -border 20 -bordercolor '#3b2f22' -border 10 \) \
      -gravity north -geometry +0+300 -composite "$sign" 2>/dev/null; then
    sign="$home/qr/place_$place_id.png"
  fi
  app_args=(--base-url "$url" --probe-url "$site/ping" --tile-url "$site/tiles/{z}/{x}/{y}.png"
            --allow-insecure-http --camera "image:$sign")
fi

play() {
  mkdir -p "$home/scenarios"
  for scenario in "$@"; do
    sed -e "s|@DATA@|$here/data|g" -e "s|@HOME@|$home|g" -e "s|@SHOTS@|$shots|g" \
      -e "s|@TOMORROW_YEAR@|$tomorrow_year|g" -e "s|@TOMORROW_MONTH@|$tomorrow_month|g" \
      -e "s|@TOMORROW_DAY@|$tomorrow_day|g" -e "s|@TOMORROW_MONTH_NAME@|$tomorrow_month_name|g" \
      "$here/$scenario" > "$home/scenarios/$scenario"
    "$waymark" --speed 0 --scenario "$home/scenarios/$scenario" --settings-dir "$home/settings" ${app_args[@]+"${app_args[@]}"}
  done
}

if [ "$keyring" = 1 ]; then
  export -f play
  export waymark here home shots tomorrow_year tomorrow_month tomorrow_day tomorrow_month_name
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
