#!/usr/bin/env bash
# The VST3 build in a real VST3 host: Ardour, headless (the installed ardourN-lua on its dummy audio
# backend), finds EMRA.vst3 with its side-chain as an auxiliary input, puts it on a track
# with its 38 parameters (and the host's bypass), and a session saved with every parameter
# off its default restores all of them in a fresh instance in a second Ardour process,
# through the plug-in's own state alone.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/ardour_vst3.bash"
setup_ardour_vst3
grep -q 'name="EMRA" vendor="zumbrelix"' "$ardour_index" || fail "Ardour indexes another name or vendor: $(cat "$ardour_index")"
grep -q 'n_inputs="2" n_outputs="2" n_aux_inputs="1"' "$ardour_index" || fail "expected stereo in and out and one auxiliary input: $(cat "$ardour_index")"
pass "Ardour's VST3 scanner loads EMRA.vst3: stereo in and out, one auxiliary input"

cat >"$work/save.lua" <<LUA
dofile("$(cd "$(dirname "$0")/lua" && pwd)/emra_track.lua")
local _, proc = new_session_with_emra(os.getenv("SESSION"), "EMRA", ARDOUR.PluginType.VST3)
local plug = proc:to_insert():plugin(0)
for i = 0, 2 do
  local port = plug:describe_io_port(ARDOUR.DataType("audio"), true, i)
  print("input", port.group_name, port.is_sidechain)
end
for i = 0, plug:parameter_count() - 1 do
  print("parameter", plug:parameter_label(i))
  -- Every parameter but the host's bypass well off its default, on the far side of the
  -- middle of its normalised range (so a two-way switch flips too).
  if plug:parameter_label(i) ~= "Bypass" then
    local now = ARDOUR.LuaAPI.get_plugin_insert_param(proc:to_insert(), i, true)
    local f = (i % 7) / 7
    local target = now >= 0.5 and 0.05 + 0.3 * f or 0.95 - 0.3 * f
    -- Ardour takes any value above 0 as "on" for a switch.
    local _, d = plug:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
    if d[2].toggled then target = now >= 0.5 and 0 or 1 end
    ARDOUR.LuaAPI.set_plugin_insert_param(proc:to_insert(), i, target)
  end
end
Session:save_state("", false, false, false, false, false)
close_session()
quit()
LUA
cat >"$work/reload.lua" <<'LUA'
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(os.getenv("SESSION"), "emra"), "cannot load the session")
Session:save_state("", false, false, false, false, false)
close_session()
quit()
LUA

SESSION="$work/session" ardour_lua_run 300 "$work/save.log" "$work/save.lua" || fail "Ardour could not save a session: $(tail -5 "$work/save.log")"
[ "$(grep -c '^parameter' "$work/save.log")" -eq 39 ] || fail "expected 38 parameters and the bypass: $(grep '^parameter' "$work/save.log" | tr '\n' ' ')"
grep -qx 'parameter Bypass' "$work/save.log" || fail "no host bypass parameter"
[ "$(grep '^input' "$work/save.log" | paste -sd,)" = "input Input false,input Input false,input CV In true" ] \
  || fail "expected two main inputs and the side-chain \"CV In\": $(grep '^input' "$work/save.log" | paste -sd,)"
cut -f1 "$DATA/parameters.tsv" | sort >"$work/ids.txt"
chunk_params "$work/session/emra.ardour" >"$work/saved.txt"
diff "$work/ids.txt" <(cut -d= -f1 "$work/saved.txt") >/dev/null || fail "the saved state does not hold the 38 parameters: $(cat "$work/saved.txt")"
# Every value moved off its default, so a restore that left one alone would show.
join -t= "$work/saved.txt" <(cut -f1,5 "$DATA/parameters.tsv" | tr '\t' '=' | sort) \
  | awk -F= '{ d = $2 - $3; if (d < 0) d = -d; if (d < 1e-6) { print "still at default: " $1; bad = 1 } } END { exit bad }' \
  || fail "the session did not move every parameter"
pass "Ardour runs EMRA.vst3 with its side-chain \"CV In\" and saves a session with all 38 parameters off their defaults"

# Only the plug-in's state restores the parameters: the values Ardour keeps itself go.
sed -i '/<vst3 /,/<\/vst3>/{/<Port id=/d}; /<Controllable name=.* parameter="[0-9]*"/d' "$work/session/emra.ardour"
grep -q '<chunk>' "$work/session/emra.ardour" || fail "no plug-in state left in the session"
SESSION="$work/session" ardour_lua_run 300 "$work/reload.log" "$work/reload.lua" || fail "Ardour could not reload the session: $(tail -5 "$work/reload.log")"
chunk_params "$work/session/emra.ardour" >"$work/restored.txt"
diff "$work/saved.txt" "$work/restored.txt" || fail "a fresh instance restored other parameter values"
pass "a fresh instance in a second Ardour restores all 38 parameters from the session"
