#!/usr/bin/env bash
# "CV In" left unconnected. The side-chain port is lv2:connectionOptional, so a host may
# connect it to NULL (JUCE's own LV2 host does). The plug-in must then run exactly as with
# a silent side-chain: the internal modulation in charge, in every voicing, bit for bit.
source "$(dirname "$0")/lib/common.bash"

sox -V1 -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1.5 pinknoise vol 0.3
sox -V1 -n -r 44100 -c 1 -b 32 -e floating-point "$work/silence.wav" trim 0 1.5
# Deep, fast modulation: any value read from an absent port would move the delay audibly.
modulated=(-p cvLevel=1 -p modFreq=0.7 -p dryWet=0.5 -p feedback=0.5 -p cvSource=1)

for mode in 0 1 2; do
  for block in 64 500; do
    args=("${modulated[@]}" -p effectMode="$mode" -b "$block")
    "$EMRA_RENDER" "${args[@]}" -c "$work/silence.wav" "$work/in.wav" "$work/silent-$mode-$block.wav" 2>/dev/null \
      || fail "voicing $mode, block $block: render with a silent side-chain failed"
    "$EMRA_RENDER" "${args[@]}" --no-cv-port "$work/in.wav" "$work/null-$mode-$block.wav" 2>"$work/null.log" \
      || { cat "$work/null.log" >&2; fail "voicing $mode, block $block: render with the side-chain unconnected failed"; }
    cmp -s "$work/silent-$mode-$block.wav" "$work/null-$mode-$block.wav" \
      || fail "voicing $mode, block $block: an unconnected side-chain sounds different from a silent one"
  done
  # The internal modulation really runs: another LFO waveform gives another sound.
  "$EMRA_RENDER" "${modulated[@]}" -p effectMode="$mode" -p shape=3 -b 64 --no-cv-port \
    "$work/in.wav" "$work/null-square-$mode.wav" 2>/dev/null || fail "voicing $mode: render failed"
  cmp -s "$work/null-$mode-64.wav" "$work/null-square-$mode.wav" \
    && fail "voicing $mode: with the side-chain unconnected the LFO waveform has no effect"
  pass "voicing $mode: unconnected side-chain = silent side-chain, bit for bit; the internal LFO modulates"
done

# The option is only for a port a host may leave unconnected, and not together with a CV file.
"$EMRA_RENDER" --no-cv-port -c "$work/silence.wav" "$work/in.wav" "$work/x.wav" 2>/dev/null \
  && fail "--no-cv-port together with -c was accepted"
pass "--no-cv-port refuses a CV file"
