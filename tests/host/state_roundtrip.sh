#!/usr/bin/env bash
# State saved by a host through the LV2 state interface and restored into a fresh
# instance reproduces every parameter, and the restored instance sounds the same.
source "$(dirname "$0")/lib/common.bash"

# A value off its default for every parameter, each on its parameter's grid.
settings=(delayTime=0.5 effectMode=2 feedback=0.6 overdrive=0.1 colour=0.9 inLevel=0.5 modFreq=0.7
  cvLevel=0.3 dryWet=0.8 output=0.6 range=1 cvSource=2 phaseInvert=0 syncTime=3 imperfection=0.5
  negative=1 resonance=0.75 width=1.5 fast=9.5 offset1=0.9 offset2=0.8 offset3=0.7 offset4=0.6
  offset5=0.5 offset6=0.4 bias=-0.25 warmth=0.8 tubeMix=0.3 trim=1.25 shape=4 sync=5 phase=0.5
  stereo=0.75 target=5 amount=-0.5 tubePath=2 filterPath=1 cross=1)
args=()
for s in "${settings[@]}"; do args+=(-p "$s"); done

"$EMRA_RENDER" -d 1 "${args[@]}" -s "$work/a.ttl" "$work/a.wav" >/dev/null || fail "render A"
grep -q 'state:state' "$work/a.ttl" || fail "no state saved"
"$EMRA_RENDER" -d 1 -l "$work/a.ttl" --values "$work/b.wav" >"$work/b-values.txt" || fail "render B"

# Every parameter the fresh instance reports after the restore equals what A was given.
printf '%s\n' "${settings[@]}" | sort >"$work/expected.txt"
sort "$work/b-values.txt" >"$work/actual.txt"
join -t= "$work/expected.txt" "$work/actual.txt" | awk -F= '{d=$2-$3; if (d<0) d=-d; if (d>1e-6) {print "mismatch: " $0; bad=1}} END {exit bad}' \
  || fail "restored parameters differ"
[ "$(join -t= "$work/expected.txt" "$work/actual.txt" | wc -l)" -eq 38 ] || fail "not all 38 parameters restored"
pass "all 38 parameters restored in a fresh instance"

cmp -s "$work/a.wav" "$work/b.wav" || fail "the restored instance renders differently"
pass "restored instance renders the same audio"
