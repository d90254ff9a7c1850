#!/usr/bin/env bash
# A real host renders files through the bundle: the demo phrase, a mono file, and a
# parameter set by ID.
source "$(dirname "$0")/lib/common.bash"

peak() { sox -V1 "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {a=$3} /Minimum amplitude/ {b=-$3} END {print (a>b?a:b)}'; }
rms() { sox -V1 "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }

"$EMRA_RENDER" -d 2 "$work/demo.wav" || fail "demo render"
[ "$(soxi -V1 -c "$work/demo.wav")" = 2 ] || fail "demo output is not stereo"
[ "$(soxi -V1 -s "$work/demo.wav")" = 96000 ] || fail "demo output length"
awk -v r="$(rms "$work/demo.wav")" 'BEGIN {exit !(r > 0.01)}' || fail "demo output is silent"
awk -v p="$(peak "$work/demo.wav")" 'BEGIN {exit !(p < 1.0)}' || fail "demo output reaches full scale"
pass "demo phrase rendered, stereo, audible, below full scale"

sox -V1 -n -r 44100 -c 1 -b 32 -e floating-point "$work/mono.wav" synth 1 sine 440 vol 0.5
"$EMRA_RENDER" -b 64 -p dryWet=0 -p output=1 "$work/mono.wav" "$work/mono-out.wav" || fail "mono render"
[ "$(soxi -V1 -r "$work/mono-out.wav")" = 44100 ] || fail "the file's rate is not kept"
# Fully dry at unity output gain: the input comes straight through on both sides.
sox -V1 "$work/mono-out.wav" "$work/left.wav" remix 1
sox -V1 -m -v 1 "$work/left.wav" -v -1 "$work/mono.wav" "$work/diff.wav"
awk -v p="$(peak "$work/diff.wav")" 'BEGIN {exit !(p < 1e-6)}' || fail "dry path is not transparent"
pass "mono file at 44.1 kHz in blocks of 64, dry path transparent"

! "$EMRA_RENDER" -p noSuchParameter=1 "$work/mono.wav" "$work/x.wav" 2>"$work/err.txt" || fail "an unknown ID must stop the render"
grep -q "no parameter 'noSuchParameter'" "$work/err.txt" || fail "unknown ID not reported"
[ ! -e "$work/x.wav" ] || fail "a file was rendered for an unknown ID"
pass "unknown parameter ID reported, nothing rendered"
