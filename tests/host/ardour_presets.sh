#!/usr/bin/env bash
# Ardour, headless (the installed ardourN-lua on its dummy audio backend), offers the factory presets
# of the LV2 bundle by name and applies them: Ardour's 38 controls then read the values the
# editor's preset box gives, and a session saved after choosing one holds them too,
# restored in a fresh instance.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/tools.bash"
find_ardour

# Ardour's configuration and caches go to the scratch home common.bash made.
export TMPDIR="$work"

lua_lib=$(cd "$(dirname "$0")/lua" && pwd)/emra_track.lua
"$EMRA_RENDER" --params >"$work/params.tsv" || fail "emra-render --params"
for id in 1 17 25 152; do
  label=$(lv2info "$URI" | grep -o "[[:space:]]$(printf %03d "$id") .*" | sed 's/^[[:space:]]*//')
  [ -n "$label" ] || fail "lv2info lists no preset $id"
  cat >"$work/choose.lua" <<LUA
dofile("$lua_lib")
local _, proc = new_session_with_emra(os.getenv("SESSION"), "$URI", ARDOUR.PluginType.LV2)
local plug = proc:to_insert():plugin(0)
local preset = plug:preset_by_label(os.getenv("LABEL"))
assert(preset and preset.valid, "Ardour offers no preset " .. os.getenv("LABEL"))
print("preset", preset.uri)
assert(plug:load_preset(preset), "Ardour cannot load the preset")
ARDOUR.LuaAPI.usleep(300000)
print_emra_controls(proc:to_insert(), "preset", "$work/params.tsv")
Session:save_state("", false, false, false, false, false)
close_session()
quit()
LUA
  rm -rf "$work/session"
  SESSION="$work/session" LABEL="$label" ardour_lua_run 300 "$work/ardour.log" "$work/choose.lua" \
    || fail "Ardour could not apply \"$label\": $(grep -v '^\[INFO\]' "$work/ardour.log" | tail -3)"
  grep -qx "preset $URI:preset$(printf %03d "$id")" "$work/ardour.log" || fail "\"$label\" is another preset in Ardour"
  sed -n 's/^control preset //p' "$work/ardour.log" >"$work/controls.txt"
  expect_preset_values "$id" "$work/controls.txt"
  # Ardour keeps the plug-in's state beside the session, as an LV2 state folder.
  state=$(dirname "$(ls "$work"/session/plugins/*/state*/state.ttl | tail -1)")
  "$EMRA_RENDER" -d 0.1 -l "$state" --values "$work/out.wav" >"$work/restored.txt" 2>/dev/null || fail "preset $id: state not restored"
  expect_preset_values "$id" "$work/restored.txt"
done
pass "Ardour applies presets 1, 17, 25 and 152 by name: its controls and the plug-in hold the preset box's values"
