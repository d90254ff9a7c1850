#!/usr/bin/env bash
# Ardour's own window, as a user works with it: a session with EMRA on a stereo track is
# opened in the Ardour GUI (dummy audio backend, a private X screen), EMRA's window is
# opened from the mixer strip and its ENSEMBLE tab clicked; Ardour must then mark the
# session modified (a "*" before the session name in its title). Needs the Debian package
# ardour and a built bundle:  scripts/long-checks/ardour-editor-marks-session.sh [build]
# EMRA_SCREENSHOT, when set, receives a picture of the screen at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LV2_PATH="$build/EMRA_artefacts/Release/LV2"
[ -d "$LV2_PATH/EMRA.lv2" ] || { echo "no EMRA.lv2 in $LV2_PATH: build first" >&2; exit 1; }
source "$root/tests/host/lib/tools.bash"
require_tools ardour Xvfb xdotool import
find_ardour

work=$(mktemp -d)
xvfb_pid="" ardour_pid=""
cleanup() {
  for pid in "$ardour_pid" "$xvfb_pid"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
  for pid in "$ardour_pid" "$xvfb_pid"; do [ -n "$pid" ] && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  [ -n "${EMRA_SCREENSHOT:-}" ] && import -window root "$EMRA_SCREENSHOT" 2>/dev/null || true
  echo "FAIL: $*" >&2
  exit 1
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
config="$XDG_CONFIG_HOME/$ardour_name"
mkdir -p "$config" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Not a first start (no new-user wizard), and the dummy backend started without asking.
touch "$config/.a${ardour_name#ardour}"
cat >"$config/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML

# The plug-in's URI, as the bundle's manifest names it.
EMRA_URI=$(awk '/^<.*>$/ { subject = $0 } /^\ta lv2:Plugin/ { gsub(/[<>]/, "", subject); print subject; exit }' \
  "$LV2_PATH/EMRA.lv2/manifest.ttl")
export EMRA_URI
EMRA_STEP=create EMRA_SESSION="$work/session" EMRA_SET="" EMRA_TRACK_LUA="$root/tests/host/lua/emra_track.lua" \
  ardour_lua_run 120 "$work/create.log" "$root/tests/host/lua/ardour_session.lua" \
  || { cat "$work/create.log" >&2; fail "the session could not be created"; }

exec 3<>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display" | tr -dc '0-9')"

ardour --no-splash --no-announcements "$work/session/emra.ardour" >"$work/ardour.log" 2>&1 &
ardour_pid=$!

# Waits up to $2 seconds for a window whose whole name is $1; prints its id.
window() {
  for _ in $(seq $(($2 * 5))); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
main=$(window "emra - Ardour" 90) || fail "Ardour did not open the session"
sleep 3
xdotool key --window "$main" alt+m # the mixer
sleep 2
# The strip's first processor (EMRA) sits at this place of the mixer on a 1920x1080 screen.
xdotool mousemove --window "$main" 331 215 click --repeat 2 --delay 80 1
plugin=$(window "EMRA: EMRA \\(by zumbrelix\\) \\[LV2\\]" 20) || fail "EMRA's window did not open"
sleep 2
[ "$(xdotool getwindowname "$main")" = "emra - Ardour" ] || fail "the session is modified before any edit"

# The ENSEMBLE tab: panel position (131, 261), below Ardour's 33-pixel bar.
xdotool mousemove --window "$plugin" 131 294 click 1
for _ in $(seq 25); do
  [ "$(xdotool getwindowname "$main")" = "*emra - Ardour" ] && break
  sleep 0.2
done
[ -n "${EMRA_SCREENSHOT:-}" ] && import -window root "$EMRA_SCREENSHOT"
[ "$(xdotool getwindowname "$main")" = "*emra - Ardour" ] || fail "clicking ENSEMBLE did not mark the session modified"
echo "ok: a tab clicked in EMRA's window marks the Ardour session modified"
