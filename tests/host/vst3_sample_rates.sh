#!/usr/bin/env bash
# The VST3 build refuses a host's sample rate outside 8 kHz to 768 kHz when the host sets
# up processing, and both ends of the range (and a good rate after a refused one) set up,
# activate and turn a burst into finite, audible output.
source "$(dirname "$0")/lib/common.bash"
: "${EMRA_VST3:?EMRA_VST3 must name the built EMRA.vst3 bundle}"
: "${EMRA_VST3_SETUP_RATES:?EMRA_VST3_SETUP_RATES must name the VST3 set-up host}"
vst3=$(cd "$EMRA_VST3" && pwd)
export HOME="$work/home"
mkdir -p "$HOME"

rates=(0.001 20 7999.9 8000 48000 768000 768000.5 1e9 1e10 nan inf -48000 0 44100)
expected=(refused refused refused "accepted audible" "accepted audible" "accepted audible" refused refused refused
  refused refused refused refused "accepted audible")
timeout 120 "$EMRA_VST3_SETUP_RATES" "$vst3" "${rates[@]}" >"$work/rates.txt" 2>"$work/err.txt" \
  || fail "the VST3 host failed: $(cat "$work/err.txt")"
for i in "${!rates[@]}"; do
  line=$(sed -n "$((i + 1))p" "$work/rates.txt")
  [ "$line" = "${rates[$i]} ${expected[$i]}" ] || fail "rate ${rates[$i]}: expected '${expected[$i]}', got '$line'"
done
pass "VST3 setupProcessing refuses ${rates[*]:0:3} and ${rates[*]:6:7} Hz, runs at 8000, 48000, 768000 and 44100 Hz"
