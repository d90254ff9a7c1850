#!/usr/bin/env bash
# State saved by a host through the LV2 state interface and restored into a fresh
# instance reproduces every parameter, and the restored instance sounds the same.
source "$(dirname "$0")/lib/common.bash"

"$EMRA_RENDER" -d 1 "${off_default_args[@]}" -s "$work/a.ttl" "$work/a.wav" >/dev/null || fail "render A"
grep -q 'state:state' "$work/a.ttl" || fail "no state saved"
"$EMRA_RENDER" -d 1 -l "$work/a.ttl" --values "$work/b.wav" >"$work/b-values.txt" || fail "render B"

# Every parameter the fresh instance reports after the restore equals what A was given.
expect_off_default_values "$work/b-values.txt"
pass "all 38 parameters restored in a fresh instance"

cmp -s "$work/a.wav" "$work/b.wav" || fail "the restored instance renders differently"
pass "restored instance renders the same audio"
