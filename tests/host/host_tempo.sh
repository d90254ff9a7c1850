#!/usr/bin/env bash
# The host's tempo reaches the plug-in as hosts send it, a time:Position on the control
# port (a small C host, built here, runs the bundle's binary with the LFO synced to the
# beat): without one the plug-in plays at 120 BPM; another tempo changes the sound; and a
# position sent once holds for the blocks after it (hosts send one when the tempo or the
# transport changes, not every block).
source "$(dirname "$0")/lib/common.bash"
: "${EMRA_SOURCE:?EMRA_SOURCE must name the source tree}"

cc -std=c11 -O1 -Wall -Werror -o "$work/tempo" "$EMRA_SOURCE/tests/host/shim/tempo_host.c" -ldl -lm \
  || fail "cannot build the small host"
play() { "$work/tempo" "$EMRA_BUNDLE/libEMRA.so" "$EMRA_BUNDLE/" "$1" || fail "run with $1 failed"; }

[ "$(play none)" = "$(play every:120)" ] || fail "without a position the plug-in does not play at 120 BPM"
[ "$(play every:60)" != "$(play every:120)" ] || fail "the host's tempo does not reach the synced LFO"
[ "$(play once:60)" = "$(play every:60)" ] || fail "a tempo sent once does not hold for the following blocks"
pass "120 BPM without a position; the host's tempo reaches the LFO and holds until the next position"
