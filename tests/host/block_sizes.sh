#!/usr/bin/env bash
# A host may run the plug-in in blocks of any size: with constant parameters, 10 s
# rendered in blocks of 1 frame equal the same 10 s in blocks of 512, sample for sample,
# in every voicing.
source "$(dirname "$0")/lib/common.bash"

sox -V1 -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 10 pinknoise vol 0.4
for mode in 0 1 2; do
  "$EMRA_RENDER" -b 512 -p effectMode=$mode -p feedback=0.8 "$work/in.wav" "$work/b512.wav" 2>/dev/null || fail "block 512"
  "$EMRA_RENDER" -b 1 -p effectMode=$mode -p feedback=0.8 "$work/in.wav" "$work/b1.wav" 2>/dev/null || fail "block 1"
  cmp -s "$work/b512.wav" "$work/b1.wav" || fail "voicing $mode: blocks of 1 and of 512 differ"
done
pass "10 s in blocks of 1 and of 512 frames are identical in all three voicings"
