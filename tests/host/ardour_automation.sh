#!/usr/bin/env bash
# Ardour headless (the installed ardourN-lua, dummy backend): an automation lane on EMRA's Feedback in
# Play, a ramp from 0.1 to 0.8 over the first second and 0.8 after it, followed while the
# transport rolls: the plug-in itself (its state saved with the session) then holds 0.8,
# not its default 0.32.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/lib/tools.bash"
find_ardour

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
lua_dir=$(cd "$(dirname "$0")/lua" && pwd)
export EMRA_SESSION="$work/session" EMRA_PARAMS="$work/params.tsv" EMRA_TRACK_LUA="$lua_dir/emra_track.lua"
"$EMRA_RENDER" --params >"$EMRA_PARAMS" || fail "emra-render --params"

ardour_lua_run 200 "$work/ardour.log" "$lua_dir/ardour_automation.lua" \
  || fail "$ardour_lua failed: $(grep -v '^\[INFO\]' "$work/ardour.log" | tail -3)"
rolled=$(sed -n 's/^rolled //p' "$work/ardour.log")
[ -n "$rolled" ] && [ "$rolled" -gt 48000 ] || fail "the transport did not roll past the ramp (at ${rolled:-nothing})"
state=$(ls -d "$work"/session/plugins/*/state* | sort -V | tail -1)
"$EMRA_RENDER" -d 0.05 -l "$state" --values "$work/out.wav" >"$work/values.txt" 2>/dev/null || fail "cannot restore the session's state"
awk -F= '$1 == "feedback" {d = $2 - 0.8; ok = (d < 1e-4 && d > -1e-4)} END {exit !ok}' "$work/values.txt" \
  || fail "the plug-in does not follow the lane: $(grep '^feedback=' "$work/values.txt")"
pass "Ardour's automation lane on Feedback reaches the plug-in (0.8 after the ramp)"
