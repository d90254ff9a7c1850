#!/usr/bin/env bash
# Sessions saved before the parameters became control ports: two states saved by that
# build (every parameter off its default; factory preset 7 from the box) restore the same
# values and, bit for bit, the same sound as setting those values on the ports. And the
# state text itself is checked before it is decoded: a byte count that is negative, beyond
# INT_MAX or beyond what the text carries is refused, the plug-in keeps its state and the
# host carries on (no abort, no absurd allocation).
source "$(dirname "$0")/lib/common.bash"

old="$DATA/state-before-ports.ttl"
"$EMRA_RENDER" -d 1 -l "$old" --values "$work/restored.wav" >"$work/values.txt" 2>/dev/null || fail "restoring the old state"
expect_off_default_values "$work/values.txt"
"$EMRA_RENDER" -d 1 "${off_default_args[@]}" "$work/set.wav" 2>/dev/null || fail "render with the values on the ports"
cmp -s "$work/restored.wav" "$work/set.wav" || fail "the old state sounds different from its values set on the ports"
pass "a state saved before the ports restores all 38 values and the same sound, bit for bit"

"$EMRA_RENDER" -d 0.2 -l "$DATA/state-preset007-before-ports.ttl" --values "$work/p.wav" >"$work/p7.txt" 2>/dev/null \
  || fail "restoring the old preset-7 state"
expect_preset_values 7 "$work/p7.txt"
pass "an old state holding factory preset 7 restores its values"

# The count before the '.', as a corrupted or hostile session file may hold it; with the
# right count the same restore does change the values.
"$EMRA_RENDER" -d 0.2 -p feedback=0.66 -p effectMode=1 -l "$old@4800" --values "$work/good.wav" 2>/dev/null \
  | grep -qx 'effectMode=2' || fail "a good state restored mid-file changes nothing"
for count in -1 -655 2147483648 4294967295 99999999999999999999 2000000 "" +12 " 5"; do
  sed "s/StateString> \"[0-9]*\\./StateString> \"$count./" "$old" >"$work/bad.ttl"
  grep -q "StateString> \"$count\\." "$work/bad.ttl" || fail "count '$count' not written"
  status=0
  "$EMRA_RENDER" -d 0.2 -p feedback=0.66 -p effectMode=1 -l "$work/bad.ttl@4800" --values "$work/bad.wav" \
    >"$work/bad-values.txt" 2>"$work/bad.log" || status=$?
  [ "$status" -eq 0 ] || fail "count '$count': the host ended with status $status: $(tail -2 "$work/bad.log")"
  awk -F= '$1 == "feedback" {d = $2 - 0.66; f = (d < 1e-6 && d > -1e-6)} $1 == "effectMode" {m = ($2 == 1)}
           END {exit !(f && m)}' "$work/bad-values.txt" \
    || fail "count '$count': the state changed: $(grep -E '^(feedback|effectMode)=' "$work/bad-values.txt" | tr '\n' ' ')"
done
pass "state texts with a bad byte count are refused; the plug-in keeps its state"
