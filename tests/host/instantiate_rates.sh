#!/usr/bin/env bash
# The plug-in itself refuses to run at a sample rate outside the range it supports (8 kHz
# to 768 kHz): instantiate returns nothing, with a message naming the rate, and the host
# says it cannot start it. Both ends of the range run.
source "$(dirname "$0")/lib/common.bash"

for rate in 8000 768000; do
  "$EMRA_RENDER" -r "$rate" -d 0.05 "$work/ok.wav" 2>"$work/ok.log" || fail "$rate Hz: $(tail -2 "$work/ok.log")"
done
pass "8 kHz and 768 kHz run"

for rate in 7999 768001 1000000000; do
  status=0
  "$EMRA_RENDER" -r "$rate" -d 0.01 "$work/no.wav" 2>"$work/no.log" || status=$?
  [ "$status" -ne 0 ] || fail "$rate Hz was accepted"
  grep -q "EMRA: cannot run at $rate Hz" "$work/no.log" || fail "$rate Hz: the plug-in did not say why: $(tail -2 "$work/no.log")"
  [ ! -e "$work/no.wav" ] || fail "$rate Hz: a file was written"
done
pass "7999 Hz, 768001 Hz and 1 GHz are refused by the plug-in, with the rate named"
