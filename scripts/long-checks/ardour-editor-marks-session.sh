#!/usr/bin/env bash
# Ardour's own window, as a user works with it: a session with EMRA on a stereo track is
# opened in the Ardour GUI (dummy audio backend, a private X screen), EMRA's window is
# opened from the mixer strip and its ENSEMBLE tab clicked; Ardour must then mark the
# session modified (a "*" before the session name in its title). Needs the Debian package
# ardour and a built bundle:  scripts/long-checks/ardour-editor-marks-session.sh [build]
# EMRA_SCREENSHOTS, when set, names a folder that receives a picture of the screen at the end
# (or when the check fails).
set -euo pipefail
lib="$(dirname "$0")/lib"
source "$lib/built-bundle.bash" "${1:-}"
source "$lib/scratch-session.bash"
source "$lib/screen.bash"
source "$lib/windows.bash"
source "$lib/ardour-gui.bash"
require_tools ardour Xvfb xdotool import

scratch_session
ardour_gui_config

export EMRA_URI=$uri
"$render" --params >"$work/params.tsv"
EMRA_STEP=create EMRA_SESSION="$work/session" EMRA_SET="" EMRA_PARAMS="$work/params.tsv" EMRA_TRACK_LUA="$root/tests/host/lua/emra_track.lua" \
  ardour_lua_run 120 "$work/create.log" "$root/tests/host/lua/ardour_session.lua" \
  || { cat "$work/create.log" >&2; fail "the session could not be created"; }

start_screen
start_ardour "$work/session/emra.ardour"
sleep 3
open_emra_window
[ "$(xdotool getwindowname "$main")" = "emra - Ardour" ] || fail "the session is modified before any edit"

# The ENSEMBLE tab: panel position (131, 261), below Ardour's 33-pixel bar.
xdotool mousemove --window "$plugin" 131 294 click 1
for _ in $(seq 25); do
  [ "$(xdotool getwindowname "$main")" = "*emra - Ardour" ] && break
  sleep 0.2
done
shot tab-clicked
[ "$(xdotool getwindowname "$main")" = "*emra - Ardour" ] || fail "clicking ENSEMBLE did not mark the session modified"
echo "ok: a tab clicked in EMRA's window marks the Ardour session modified"
