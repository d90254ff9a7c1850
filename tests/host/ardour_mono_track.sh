#!/usr/bin/env bash
# EMRA.vst3 on a mono track in Ardour, headless (the installed ardourN-lua and ardourN-export on the
# dummy backend), beside a stereo track. On the mono track Ardour feeds the track's signal
# to both main inputs and leaves "CV In" unconnected; with only the left input pin
# connected it sets up the plug-in's mono input. Either way EMRA sounds as the offline host
# renders the mono signal on both inputs with a silent CV: the internal LFO modulates and
# the stereo phase spreads it. The stereo track sounds as today, and a signal routed to
# "CV In" (through the pin map, or a side-chain fed by another track) takes the modulation
# over.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/ardour.bash"
: "${EMRA_VST3:?EMRA_VST3 must name the built EMRA.vst3 bundle}"
scanner=$ardour_lib/ardour-vst3-scanner
[ -x "$scanner" ] || fail "Ardour's VST3 scanner $scanner is missing (Debian package ardour)"

mkdir -p "$HOME/.vst3"
ln -s "$(cd "$EMRA_VST3" && pwd)" "$HOME/.vst3/EMRA.vst3"
LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" --force "$HOME/.vst3/EMRA.vst3" >"$work/scan.log" 2>&1 \
  || fail "Ardour's scanner cannot load EMRA.vst3: $(cat "$work/scan.log")"

session="$work/session"
EMRA_SESSION="$session" EMRA_PLUGIN=EMRA EMRA_KIND=VST3 EMRA_BOUNCE=1 \
  ardour_lua_run 300 "$work/ardour.log" "$ARDOUR_LUA_DIR/ardour_mono_track.lua" \
  || fail "the Ardour session failed: $(tail -5 "$work/ardour.log")"

map() { sed -n "s/^map $1 //p" "$work/ardour.log"; }
[ "$(map mono)" = "0,0,-" ] || fail "mono track: expected both main inputs on the track's input and \"CV In\" unconnected, got $(map mono)"
[ "$(map stereo)" = "0,1,-" ] || fail "stereo track: expected inputs 0,1 and \"CV In\" unconnected, got $(map stereo)"
[ "$(map mono-export)" = "0,0,-" ] || fail "the mono track's map did not come back: $(map mono-export)"
pass "Ardour's input map: mono track 0,0,- and stereo track 0,1,- (\"CV In\" unconnected on both)"

files="$session/interchange/session/audiofiles"
bounced() { sox -V1 -M "$files/$1%$2.wav" "$files/$1%$3.wav" "$work/$1.wav"; }
bounced mono-both R L # recorded with EMRA's outputs crossed (see the Lua script)
bounced mono-left R L
bounced stereo L R
bounced stereo-cv L R
bounced stereo-dry L R
render() { "$EMRA_RENDER" "$@" 2>/dev/null || fail "emra-render $*"; }

# The mono signal on both inputs of the offline host, "CV In" silent.
sox -V1 "$files/mono-dry.wav" -c 2 "$work/mono-on-both.wav" remix 1 1
render "$work/mono-on-both.wav" "$work/mono-reference.wav"
for bounce in mono-both mono-left; do
  d=$(largest_difference "$work/$bounce.wav" "$work/mono-reference.wav")
  at_most "$d" 1e-6 || fail "$bounce: Ardour's bounce differs from the mono signal rendered on both inputs by $d"
done
spread=$(channel_spread "$work/mono-both.wav" 4800)
at_most 0.05 "$spread" || fail "the mono track's bounce is hardly stereo (left and right differ by $spread at most)"
pass "mono track, both main inputs and the left input alone (mono layout): the bounce is the offline render of the mono signal on both inputs, spread to stereo"

render "$work/stereo-dry.wav" "$work/stereo-reference.wav"
d=$(largest_difference "$work/stereo.wav" "$work/stereo-reference.wav")
at_most "$d" 1e-6 || fail "stereo track: Ardour's bounce differs from the offline render by $d"
pass "stereo track: the bounce is the offline render of its two channels"

# The stereo track's right channel routed to "CV In", its left on both main inputs.
[ "$(map stereo-cv)" = "0,0,1" ] || fail "stereo track: the routing to \"CV In\" did not take: $(map stereo-cv)"
sox -V1 "$work/stereo-dry.wav" "$work/left-on-both.wav" remix 1 1
sox -V1 "$work/stereo-dry.wav" -b 32 -e floating-point "$work/cv.wav" remix 2
# An audio-rate CV sweeps the delay 1260 times a second, which magnifies the float
# rounding between the two hosts a little: 1e-5 here.
render -b 8192 -c "$work/cv.wav" "$work/left-on-both.wav" "$work/cv-reference.wav"
render -b 8192 "$work/left-on-both.wav" "$work/lfo-reference.wav"
d=$(largest_difference "$work/stereo-cv.wav" "$work/cv-reference.wav")
at_most "$d" 1e-5 || fail "with a signal on \"CV In\" Ardour's bounce differs from the offline render with that CV by $d"
d=$(largest_difference "$work/stereo-cv.wav" "$work/lfo-reference.wav")
at_most 0.01 "$d" || fail "the signal on \"CV In\" does not take the modulation over"
pass "a signal routed to \"CV In\" takes the modulation over, as in the offline render"

check_mono_track_exports "$session"
