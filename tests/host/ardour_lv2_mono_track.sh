#!/usr/bin/env bash
# The LV2 bundle on a mono track in Ardour, headless (the installed ardourN-lua and ardourN-export on
# the dummy backend), beside a stereo track. "CV In" is declared a side-chain, so Ardour
# leaves it unconnected on both tracks (pin 2 of its input map) and feeds the mono signal to
# both main inputs only. An export of the mono track then carries the internal LFO's
# stereo spread; had the track's own signal reached "CV In", it would drive both channels
# alike and the two outputs would be nearly one. A side-chain routed to "CV In" still takes
# the modulation over.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/ardour.bash"

session="$work/session"
EMRA_SESSION="$session" EMRA_PLUGIN="$URI" EMRA_KIND=LV2 \
  ardour_lua_run 300 "$work/ardour.log" "$ARDOUR_LUA_DIR/ardour_mono_track.lua" \
  || fail "the Ardour session failed: $(tail -5 "$work/ardour.log")"

map() { sed -n "s/^map $1 //p" "$work/ardour.log"; }
[ "$(map mono)" = "0,0,-" ] || fail "mono track: expected both main inputs on the track's input and pin 2 (\"CV In\") unconnected, got $(map mono)"
[ "$(map stereo)" = "0,1,-" ] || fail "stereo track: expected inputs 0,1 and pin 2 (\"CV In\") unconnected, got $(map stereo)"
pass "Ardour's input map: mono track 0,0,- and stereo track 0,1,- (\"CV In\" unconnected on both)"

check_mono_track_exports "$session"
