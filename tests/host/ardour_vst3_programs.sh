#!/usr/bin/env bash
# The VST3 build's factory presets in Ardour 7, headless: Ardour lists the 152 as the
# plug-in's own presets, numbered and named as the LV2 bundle's presets are, and choosing
# one (the first one on a fresh instance too) leaves in the saved session the values the
# editor's preset box gives. Ardour sees every stepped parameter as stepped: the two-way
# ones as switches, the others with as many steps as they have named values.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/ardour_vst3.bash"
setup_ardour_vst3

cat >"$work/choose.lua" <<LUA
dofile("$(cd "$(dirname "$0")/lua" && pwd)/emra_track.lua")
local _, proc = new_session_with_emra(os.getenv("SESSION"), "EMRA", ARDOUR.PluginType.VST3)
local plug = proc:to_insert():plugin(0)
-- Ardour's URIs of a VST3 plug-in's own presets: the program's index in four digits.
for i = 0, 199 do
  local preset = plug:preset_by_uri(string.format("VST3-P:%s:%04d", plug:unique_id(), i))
  if preset and preset.valid and not preset.user then print("preset|" .. i .. "|" .. preset.label) end
end
for i = 0, plug:parameter_count() - 1 do
  local _, d = plug:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  print("steps|" .. plug:parameter_label(i) .. "|" .. (d[2].toggled and "switch" or d[2].rangesteps))
end
for label in string.gmatch(os.getenv("LABELS"), "[^|]+") do
  local preset = plug:preset_by_label(label)
  assert(preset and preset.valid, "Ardour offers no preset " .. label)
  assert(plug:load_preset(preset), "Ardour cannot load the preset " .. label)
end
Session:save_state("", false, false, false, false, false)
close_session()
quit()
LUA

# choose ID...: a fresh session in which Ardour chooses the presets by label, one after the
# other; its output in $work/ardour.log, the plug-in's saved values in $work/chosen.txt.
choose() {
  local labels="" id
  for id in "$@"; do labels+="$(printf %03d "$id") ${names[$id]}|"; done
  rm -rf "$work/session"
  SESSION="$work/session" LABELS="$labels" ardour_lua_run 300 "$work/ardour.log" "$work/choose.lua" \
    || fail "Ardour could not choose $labels: $(grep -v '^\[INFO\]' "$work/ardour.log" | tail -3)"
  chunk_params "$work/session/emra.ardour" >"$work/chosen.txt"
}

# The names the LV2 bundle gives its presets, from the same catalogue.
declare -A names
while IFS= read -r label; do names[$((10#${label%% *}))]=${label#* }; done \
  < <(lv2info "$URI" | grep -o '^[[:space:]]*[0-9][0-9][0-9] .*' | sed 's/^[[:space:]]*//')
[ "${#names[@]}" -eq 152 ] || fail "expected 152 LV2 presets to compare with, lv2info lists ${#names[@]}"

choose 1
[ "$(grep -c '^preset|' "$work/ardour.log")" -eq 152 ] || fail "Ardour lists $(grep -c '^preset|' "$work/ardour.log") presets for EMRA.vst3, not 152"
for id in $(seq 1 152); do
  grep -qxF "preset|$((id - 1))|$(printf %03d "$id") ${names[$id]}" "$work/ardour.log" \
    || fail "Ardour's preset $id is not \"$(printf %03d "$id") ${names[$id]}\": $(grep -F "preset|$((id - 1))|" "$work/ardour.log")"
done
pass "Ardour lists the 152 factory presets of EMRA.vst3 as its presets, named as the LV2 presets"

expect_preset_values 1 "$work/chosen.txt"
for id in 17 25 152; do
  choose "$id"
  expect_preset_values "$id" "$work/chosen.txt"
done
# Choosing another after the first, and the first again after others.
choose 25 1
expect_preset_values 1 "$work/chosen.txt"
pass "a preset chosen in Ardour (1 on a fresh instance, 17, 25, 152, 1 after 25) gives the preset box's values"

declare -A steps=([Effect Mode]=3 [BBD Stage]=switch [CV Source]=4 [Out-of-Phase Chorus]=switch [Delay sync]=7
  [Negative FB]=switch [Waveform]=6 [LFO sync]=8 [Mod target]=6 [Tube path]=3 [Filter path]=3 [Cross return]=switch)
for name in "${!steps[@]}"; do
  grep -qxF "steps|$name|${steps[$name]}" "$work/ardour.log" \
    || fail "Ardour does not see \"$name\" with ${steps[$name]} steps: $(grep -F "steps|$name|" "$work/ardour.log")"
done
pass "Ardour sees the 12 stepped parameters as switches and choices with their number of values"
