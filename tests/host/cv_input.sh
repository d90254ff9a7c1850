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

# Hosts feed idle inputs tiny constants against denormals: those are no CV, in every
# voicing, while a real control signal, however small, takes over. Written with perl,
# since sox works in 32-bit integers and would round such levels to zero.
float_wav() { # FILE FRAMES PERL-EXPRESSION-OF-$i
  perl -e '
    my ($file, $n, $expr) = @ARGV;
    my $data = join "", map { my $i = $_; pack "f<", eval $expr } 0 .. $n - 1;
    open my $f, ">:raw", $file or die;
    print $f "RIFF", pack("V", 36 + length $data), "WAVE",
      "fmt ", pack("VvvVVvv", 16, 3, 1, 48000, 4 * 48000, 4, 32), "data", pack("V", length $data), $data;
  ' "$@"
}
frames=48000
sox -V1 -n -r 48000 -c 2 -b 32 -e floating-point "$work/in-table.wav" synth 1 pinknoise vol 0.3
for mode in 0 1 2; do
  voicing=(-p effectMode=$mode -p cvLevel=1 -p modFreq=0.6 -p dryWet=0.5 -p amount=0.5 -p shape=3)
  "$EMRA_RENDER" "${voicing[@]}" "$work/in-table.wav" "$work/none-$mode.wav" 2>/dev/null
  while read -r name expr takes_over; do
    float_wav "$work/cv-$name.wav" "$frames" "$expr"
    "$EMRA_RENDER" "${voicing[@]}" -c "$work/cv-$name.wav" "$work/in-table.wav" "$work/out-$mode-$name.wav" 2>/dev/null
    if cmp -s "$work/none-$mode.wav" "$work/out-$mode-$name.wav"; then same=yes; else same=no; fi
    [ "$same" = yes ] && [ "$takes_over" = yes ] && fail "effectMode=$mode: a CV of $name changes nothing"
    [ "$same" = no ] && [ "$takes_over" = no ] && fail "effectMode=$mode: a CV of $name changes the output"
  done <<'TABLE'
zero        0                                no
1e-30       1e-30                            no
1e-18       1e-18                            no
1e-9        1e-9                             no
alt-1e-30   ($i%2?-1:1)*1e-30                no
alt-1e-18   ($i%2?-1:1)*1e-18                no
alt-1e-9    ($i%2?-1:1)*1e-9                 no
sine-1e-3   1e-3*sin(6.283185307*5*$i/48000) yes
half        0.5                              yes
TABLE
done
pass "denormal-protection levels on CV In sound as no CV; a 1e-3 sine and a 0.5 constant take over"
