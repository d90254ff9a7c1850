#!/usr/bin/env bash
# emra-render tells the truth about parameters: --values prints what the plug-in's own
# state holds (its steps and range applied, changes made mid-file included), not what was
# sent; an unknown ID or a value outside its range stops it with a clear message and a
# non-zero exit unless --clamp asks for the nearest end of the range.
source "$(dirname "$0")/lib/common.bash"

value_of() { awk -F= -v id="$1" '$1 == id {print $2}' "$2"; }
expect_value() { # ID EXPECTED FILE
  awk -v a="$(value_of "$1" "$3")" -v b="$2" 'BEGIN {d = a - b; if (d < 0) d = -d; exit !(a != "" && d < 1e-6)}' \
    || fail "$1 is '$(value_of "$1" "$3")', expected $2"
}

# A choice takes its nearest step; a value sent at a later frame counts; a restored state
# shows through (the off-default state saved first).
"$EMRA_RENDER" -d 0.2 "${off_default_args[@]}" -s "$work/state.ttl" "$work/a.wav" 2>/dev/null || fail "state render"
"$EMRA_RENDER" -d 0.2 -l "$work/state.ttl" -p shape=2.4 -p feedback=0.7@4800 -p sync=2 --values "$work/b.wav" \
  >"$work/values.txt" 2>/dev/null || fail "render with --values"
[ "$(wc -l <"$work/values.txt")" -eq 38 ] || fail "not one line per parameter"
expect_value shape 2 "$work/values.txt"
expect_value feedback 0.7 "$work/values.txt"
expect_value sync 2 "$work/values.txt"
expect_value colour 0.9 "$work/values.txt"   # from the restored state
expect_value width 1.5 "$work/values.txt"
pass "--values reads the plug-in's state: steps applied, late and restored values shown"

# Outside the range: an error naming the parameter and its range, and no file.
for setting in fast=0 feedback=1.5 bias=-0.75 effectMode=3; do
  id=${setting%%=*}
  rm -f "$work/x.wav"
  status=0
  "$EMRA_RENDER" -d 0.2 -p "$setting" "$work/x.wav" 2>"$work/err.txt" || status=$?
  [ "$status" -ne 0 ] || fail "$setting was accepted"
  grep -q "^emra-render: $setting is outside its range" "$work/err.txt" || fail "$setting: $(cat "$work/err.txt")"
  [ ! -e "$work/x.wav" ] || fail "$setting: a file was rendered"
done
pass "a value outside its range is an error, nothing rendered"

# --clamp moves it to the nearest end, and says so.
"$EMRA_RENDER" -d 0.2 --clamp -p fast=0 -p feedback=1.5 -p bias=-0.75 -p effectMode=3 --values "$work/c.wav" \
  >"$work/clamped.txt" 2>"$work/err.txt" || fail "--clamp render"
expect_value fast 0.1 "$work/clamped.txt"
expect_value feedback 1 "$work/clamped.txt"
expect_value bias -0.5 "$work/clamped.txt"
expect_value effectMode 2 "$work/clamped.txt"
grep -q "fast=0 clamped to 0.1" "$work/err.txt" || fail "clamping not reported"
pass "--clamp moves values to the nearest end of their range"

status=0
"$EMRA_RENDER" -d 0.2 --clamp -p noSuchParameter=1 "$work/x.wav" 2>"$work/err.txt" || status=$?
[ "$status" -ne 0 ] && grep -q "no parameter 'noSuchParameter'" "$work/err.txt" || fail "unknown ID with --clamp"
pass "an unknown ID is an error even with --clamp"
