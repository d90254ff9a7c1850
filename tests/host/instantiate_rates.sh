#!/usr/bin/env bash
# The plug-in itself refuses to run at a sample rate outside the range it supports (8 kHz
# to 768 kHz): its instantiate() returns nothing, with a message naming the rate, and the
# host says it cannot start it. Both ends of the range run. Called on the bundle's binary
# as a host calls it (a small C host, built here).
source "$(dirname "$0")/lib/common.bash"
: "${EMRA_SOURCE:?EMRA_SOURCE must name the source tree}"

cc -std=c11 -O1 -Wall -Werror -o "$work/instantiate" "$EMRA_SOURCE/tests/host/shim/instantiate_rate.c" -ldl \
  || fail "cannot build the small host"
lib="$EMRA_BUNDLE/libEMRA.so"
for rate in 8000 48000 768000; do
  "$work/instantiate" "$lib" "$EMRA_BUNDLE/" "$rate" >"$work/out.txt" 2>"$work/err.txt" \
    || fail "$rate Hz: $(cat "$work/out.txt" "$work/err.txt")"
done
pass "8 kHz, 48 kHz and 768 kHz run"

for rate in 0 20 7999.5 768001 1e9 nan inf -48000; do
  status=0
  "$work/instantiate" "$lib" "$EMRA_BUNDLE/" "$rate" >"$work/out.txt" 2>"$work/err.txt" || status=$?
  [ "$status" -eq 1 ] && grep -qx refused "$work/out.txt" || fail "$rate Hz: not refused (status $status)"
  grep -q "EMRA: cannot run at .* Hz (supported: 8000 to 768000 Hz)" "$work/err.txt" \
    || fail "$rate Hz: no message naming the rate: $(cat "$work/err.txt")"
done
pass "0, 20, 7999.5, 768001 Hz, 1 GHz, NaN, infinity and a negative rate are refused with a message"
