#!/usr/bin/env bash
# A state restored into a running instance whose parameters were all changed (a host
# applying a preset or a saved state mid-session) brings every parameter back: after the
# restore the plug-in itself reports each of the 38 values the state holds.
source "$(dirname "$0")/lib/common.bash"

"$EMRA_RENDER" --params | cut -f1,5 | tr '\t' = | sort >"$work/defaults.txt"
[ "$(wc -l <"$work/defaults.txt")" -eq 38 ] || fail "the plug-in does not list 38 parameters"
"$EMRA_RENDER" -d 0.1 -s "$work/defaults.ttl" "$work/a.wav" 2>/dev/null || fail "saving the default state"

# Every parameter moved off its default at the start, then the default state restored
# between two runs, mid-file.
"$EMRA_RENDER" -d 0.5 "${off_default_args[@]}" -l "$work/defaults.ttl@12000" --values "$work/b.wav" \
  2>/dev/null | sort >"$work/restored.txt" || fail "render with a restore mid-file"
join -t= "$work/defaults.txt" "$work/restored.txt" \
  | awk -F= '{d=$2-$3; if (d<0) d=-d; if (d>1e-6) {print "not restored: " $0; bad=1}} END {exit bad}' \
  || fail "a restore over changed parameters left some of them changed"
[ "$(join -t= "$work/defaults.txt" "$work/restored.txt" | wc -l)" -eq 38 ] || fail "not all 38 parameters reported"
pass "a restore into the running instance brings all 38 changed parameters back"
