#!/usr/bin/env bash
# What a host learns of the parameters from the plug-in alone, taking nothing for granted:
# every value after instantiation, every value after a state restore (changed or not),
# and every value again in answer to a patch:Get.
source "$(dirname "$0")/lib/common.bash"

"$EMRA_RENDER" --params | awk -F'\t' '{print $1 "=" $5}' >"$work/defaults.txt"
[ "$(wc -l <"$work/defaults.txt")" -eq 38 ] || fail "the plug-in does not list 38 parameters"

# Fails unless the ID=VALUE lines in $2 hold all 38 values of $1.
expect_values() {
  sort "$1" >"$work/want.txt"
  sort "$2" >"$work/got.txt"
  [ "$(wc -l <"$work/got.txt")" -eq 38 ] || fail "$3: not 38 values"
  join -t= "$work/want.txt" "$work/got.txt" \
    | awk -F= '$3 == "nan" {print "never reported: " $1; bad=1; next}
               {d=$2-$3; if (d<0) d=-d; if (d>1e-6) {print "mismatch: " $0; bad=1}} END {exit bad}' \
    || fail "$3: reported values differ"
  [ "$(join -t= "$work/want.txt" "$work/got.txt" | wc -l)" -eq 38 ] || fail "$3: not all 38 parameters"
}

"$EMRA_RENDER" -d 0.1 --reported "$work/a.wav" >"$work/fresh.txt" 2>/dev/null || fail "render a fresh instance"
expect_values "$work/defaults.txt" "$work/fresh.txt" "fresh instance, unasked"
"$EMRA_RENDER" -d 0.1 --get "$work/a.wav" >"$work/fresh-get.txt" 2>/dev/null || fail "ask a fresh instance"
expect_values "$work/defaults.txt" "$work/fresh-get.txt" "fresh instance, patch:Get"
pass "a fresh instance reports all 38 defaults unasked and when asked"

"$EMRA_RENDER" -d 0.1 "${off_default_args[@]}" -s "$work/state.ttl" "$work/a.wav" 2>/dev/null || fail "save a state"
printf '%s\n' "${off_default_settings[@]}" >"$work/set.txt"
"$EMRA_RENDER" -d 0.1 -l "$work/state.ttl" --reported "$work/a.wav" >"$work/restored.txt" 2>/dev/null || fail "restore"
expect_values "$work/set.txt" "$work/restored.txt" "restored state, unasked"
"$EMRA_RENDER" -d 0.1 -l "$work/state.ttl" --get "$work/a.wav" >"$work/restored-get.txt" 2>/dev/null || fail "restore"
expect_values "$work/set.txt" "$work/restored-get.txt" "restored state, patch:Get"
pass "a restored instance reports all 38 restored values unasked and when asked"

