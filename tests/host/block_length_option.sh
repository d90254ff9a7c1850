#!/usr/bin/env bash
# The maximum block length option in each form hosts pass it: a 4-byte atom:Int (most
# hosts), an 8-byte atom:Long, and 8 bytes typed atom:Int (Audacity 3.2). The plug-in
# must start with each and render the same sound.
source "$(dirname "$0")/lib/common.bash"

sox -V1 -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 0.5 pinknoise vol 0.3
for form in int long wide-int; do
  "$EMRA_RENDER" --block-option "$form" -b 256 -p effectMode=1 "$work/in.wav" "$work/out-$form.wav" 2>"$work/err-$form.txt" \
    || fail "the plug-in does not start with the block length passed as $form: $(cat "$work/err-$form.txt")"
done
cmp -s "$work/out-int.wav" "$work/out-long.wav" || fail "atom:Long block length renders differently"
cmp -s "$work/out-int.wav" "$work/out-wide-int.wav" || fail "8-byte atom:Int block length renders differently"
pass "block length as 4-byte Int, 8-byte Long and 8-byte Int: the plug-in starts and renders alike"
