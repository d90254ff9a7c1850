#!/usr/bin/env bash
# Ardour, headless (the installed ardourN-lua, dummy backend): after a factory preset from
# Ardour's menu, a user's next move starts from the plug-in's real values. A generic
# slider dragged a little moves Feedback from the preset's value (not from 0 or the
# default), and the plug-in then holds the preset with that one change; an empty
# automation lane put in Latch starts at its parameter's real value.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/tools.bash"
find_ardour
require_tools lv2info

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
lua_dir=$(cd "$(dirname "$0")/lua" && pwd)

# Preset 40: its Feedback (0.75), Delay Time and Mix all differ from the defaults.
id=40 delta=0.05
label=$(lv2info "$URI" | grep -o "[[:space:]]$(printf %03d "$id") .*" | sed 's/^[[:space:]]*//')
[ -n "$label" ] || fail "lv2info lists no preset $id"
: "${EMRA_EXPORT_PRESETS:?EMRA_EXPORT_PRESETS must name the emra-export-presets tool}"
"$EMRA_EXPORT_PRESETS" --values "$id" | sort >"$work/preset.txt" || fail "no values for preset $id"
"$EMRA_RENDER" --params >"$work/params.tsv" || fail "emra-render --params"
preset_value() { sed -n "s/^$1=//p" "$work/preset.txt"; }
default_value() { awk -F'\t' -v id="$1" '$1 == id {print $5}' "$work/params.tsv"; }
lanes="delayTime dryWet feedback"
for p in $lanes; do
  awk -v a="$(preset_value "$p")" -v b="$(default_value "$p")" 'BEGIN { exit !(a - b > 0.01 || b - a > 0.01) }' \
    || fail "preset $id keeps the default of $p: the check would prove nothing"
done

EMRA_SESSION="$work/session" EMRA_PARAMS="$work/params.tsv" EMRA_TRACK_LUA="$lua_dir/emra_track.lua" \
  EMRA_LABEL="$label" EMRA_DRAG="feedback=$delta" EMRA_LANES="$lanes" \
  ardour_lua_run 300 "$work/ardour.log" "$lua_dir/ardour_real_values.lua" \
  || fail "$ardour_lua failed: $(grep -v '^\[INFO\]' "$work/ardour.log" | tail -3)"
sed -n 's/^control preset //p' "$work/ardour.log" >"$work/controls.txt"
expect_preset_values "$id" "$work/controls.txt"
pass "after \"$label\" from Ardour's menu its 38 controls read the preset's values"

close() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 1e-4 && d > -1e-4) }'; }
read -r _ _ from to < <(grep '^dragged ' "$work/ardour.log") || fail "no drag: $(tail -3 "$work/ardour.log")"
close "$from" "$(preset_value feedback)" || fail "the Feedback slider moved from $from, not from the preset's $(preset_value feedback)"
state=$(ls -d "$work"/session/plugins/*/state* | sort -V | tail -1)
"$EMRA_RENDER" -d 0.05 -l "$state" --values "$work/out.wav" >"$work/values.txt" 2>/dev/null || fail "cannot restore the session's state"
wanted=$(awk -v f="$from" -v d="$delta" 'BEGIN { printf "%.6f", f + d }')
close "$(sed -n 's/^feedback=//p' "$work/values.txt")" "$wanted" \
  || fail "after the drag the plug-in holds feedback=$(sed -n 's/^feedback=//p' "$work/values.txt"), not $wanted"
grep -v '^feedback=' "$work/values.txt" >"$work/others.txt"
grep -v '^feedback=' "$work/preset.txt" >"$work/preset-others.txt"
join -t= "$work/preset-others.txt" <(sort "$work/others.txt") \
  | awk -F= '{d = $2 - $3; if (d < 0) d = -d; if (d > 1e-4) {print "  " $0; bad = 1} n++} END {exit bad || n != 37}' >&2 \
  || fail "the drag changed more than Feedback in the plug-in"
pass "a drag of Ardour's Feedback slider moves it from the preset's $from to $to; the plug-in holds the preset with that change"

for p in $lanes; do
  want=$(preset_value "$p")
  [ "$p" != feedback ] || want=$wanted
  got=$(sed -n "s/^lane $p //p" "$work/ardour.log")
  [ -n "$got" ] && close "$got" "$want" || fail "the new $p lane starts at ${got:-nothing}, not at the real $want"
done
pass "new automation lanes ($lanes) start at the real values (the preset's, Feedback where it was dragged to)"
