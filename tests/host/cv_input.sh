#!/usr/bin/env bash
# "CV In" through the real bundle. JUCE's LV2 wrapper enables every bus and LV2 hosts
# connect every audio port, so the side-chain is always there: only a signal on it may
# take the modulation over. A silent port leaves the internal LFO in charge.
source "$(dirname "$0")/lib/common.bash"

sox -V1 -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 2 pinknoise vol 0.3
sox -V1 -n -r 48000 -c 1 -b 32 -e floating-point "$work/cv.wav" synth 2 sine 3 vol 0.8
flanger=(-p effectMode=1 -p cvLevel=1 -p modFreq=0.6 -p dryWet=0.5 -p cvSource=1)

render() { "$EMRA_RENDER" "${flanger[@]}" "$@" 2>/dev/null; }

# Silent side-chain: the waveform is heard (square and triangle sweep differently).
render -p shape=3 "$work/in.wav" "$work/lfo-square.wav"
render -p shape=1 "$work/in.wav" "$work/lfo-triangle.wav"
cmp -s "$work/lfo-square.wav" "$work/lfo-triangle.wav" && fail "with a silent CV port the LFO waveform has no effect"
pass "silent CV port: the internal LFO modulates"

# A signal on the side-chain: it replaces the LFO, whatever the waveform says.
render -p shape=3 -c "$work/cv.wav" "$work/in.wav" "$work/cv-square.wav"
render -p shape=1 -c "$work/cv.wav" "$work/in.wav" "$work/cv-triangle.wav"
cmp -s "$work/cv-square.wav" "$work/cv-triangle.wav" || fail "with a CV signal the LFO waveform still matters"
cmp -s "$work/cv-square.wav" "$work/lfo-square.wav" && fail "the CV signal has no effect"
pass "CV signal: both channels follow it and the waveform is ignored"
