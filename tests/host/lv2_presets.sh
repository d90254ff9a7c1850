#!/usr/bin/env bash
# The factory presets as LV2 hosts see them: lilv lists all 152 by their numbered names
# (none without one), and restoring a preset through the LV2 state interface gives every
# parameter the value that choosing it in the editor's preset box gives.
source "$(dirname "$0")/lib/common.bash"

info=$(lv2info "$URI") || fail "lv2info does not find $URI"
sed -n '/^\tPresets:/,/^\t[A-Z]/p' <<<"$info" | sed '1s/^\tPresets://; $d' \
  | sed 's/^[[:space:]]*//; s/[[:space:]]*$//' | grep -v '^$' >"$work/labels.txt"
# lilv hands presets over in no particular order; the numbers give the order.
sort -o "$work/labels.txt" "$work/labels.txt"
[ "$(wc -l <"$work/labels.txt")" -eq 152 ] || fail "expected 152 presets, lv2info lists $(wc -l <"$work/labels.txt")"
grep -qv '^[0-9]\{3\} .' "$work/labels.txt" && fail "a preset without a numbered name: $(grep -v '^[0-9]\{3\} .' "$work/labels.txt" | head -1)"
diff <(seq -f '%03g' 1 152) <(cut -c1-3 "$work/labels.txt") >/dev/null || fail "preset numbers are not 001 to 152"
for label in "001 Tape drift" "016 Valve bus / Wide" "017 Regeneration" "024 Fog / Wide" \
             "025 Tape Slap · Close" "080 Reverse Comb · Tide" "152 Feedback Lab · Tide"; do
  grep -qxF "$label" "$work/labels.txt" || fail "no preset \"$label\""
done
pass "lv2info lists 152 presets, 001 to 152, each with its name"

# Restored in a fresh instance: the values the plug-in reports, against the preset box's.
# One preset of each kind: the box's first and last, the other named ones, the generated
# bank's first and last, and one of each scene.
for id in 1 2 9 13 16 17 20 24 25 34 43 52 61 70 79 88 104 129 151 152; do
  preset="$URI:preset$(printf %03d "$id")"
  "$EMRA_RENDER" -d 0.1 --preset "$preset" --values "$work/out.wav" >"$work/restored.txt" 2>"$work/err.txt" \
    || fail "preset $id: $(cat "$work/err.txt")"
  [ "$(wc -l <"$work/restored.txt")" -eq 38 ] || fail "preset $id: the plug-in reports $(wc -l <"$work/restored.txt") values"
  expect_preset_values "$id" "$work/restored.txt"
done
pass "20 presets restored through lilv: all 38 parameters as the preset box sets them"

# A preset from a host's menu carries its number along, so the preset box can show it:
# the plug-in's state afterwards holds "factoryProgram".
for id in 7 25 152; do
  "$EMRA_RENDER" -d 0.05 --preset "$URI:preset$(printf %03d "$id")" -s "$work/p.ttl" "$work/out.wav" 2>/dev/null \
    || fail "preset $id: cannot save the state"
  state_xml "$work/p.ttl" | grep -q "<PARAMETERS factoryProgram=\"$id\"" \
    || fail "preset $id: the state does not name the preset: $(state_xml "$work/p.ttl" | head -c 120)"
done
pass "a preset applied by a host leaves its number as \"factoryProgram\" in the plug-in's state"
