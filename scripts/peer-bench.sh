#!/bin/bash
# Side-by-side CPU figures: EMRA (default settings and each voicing) against two peers,
# GxTubeDelay (guitarix-lv2) and Calf Multi Chorus with 8 voices (calf-plugins), timed in
# one run by the small lilv host in ../shared/bench. A measuring tool run by hand, not
# part of the test suite; the peers are installed only to be measured against.
#
# usage: scripts/peer-bench.sh [BUILD_DIR] [BLOCK] [REPETITIONS] [ROUNDS]
#   BUILD_DIR holds the built bundle (cmake --build BUILD_DIR --target EMRA_LV2); default build/
#   ROUNDS: the rows run in turn this many times and each row keeps its lowest figure, so a
#   burst of load from other jobs on the machine does not land on one plug-in alone.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
bench_src="$(dirname "$0")/../../shared/bench"
build=$(cd "${1:-$repo/build}" && pwd)
block=${2:-512}
reps=${3:-5}
rounds=${4:-1}
host="$build/peerbench"          # the timing host
work="$build/peerbench-input"    # its input file
bundle="$build/EMRA_artefacts/Release/LV2"

[ -f "$bundle/EMRA.lv2/manifest.ttl" ] || { echo "no EMRA bundle in $bundle: build the EMRA_LV2 target first" >&2; exit 1; }

missing=()
for pkg in guitarix-lv2 calf-plugins liblilv-dev libsndfile1-dev lilv-utils sox; do
    dpkg -s "$pkg" > /dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]} (for measuring only)" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" > /dev/null
fi

mkdir -p "$work"
if [ ! -x "$host" ] || [ "$bench_src/peerbench.c" -nt "$host" ]; then
    gcc -O2 -o "$host" "$bench_src/peerbench.c" $(pkg-config --cflags --libs lilv-0 sndfile) -lm
fi

# 60 s of 48 kHz stereo float: pink noise left, brown noise right.
if [ ! -f "$work/sig.wav" ]; then
    sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/nL.wav" synth 60 pinknoise vol 0.25
    sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/nR.wav" synth 60 brownnoise vol 0.25
    sox -M "$work/nL.wav" "$work/nR.wav" "$work/sig.wav"
    rm -f "$work/nL.wav" "$work/nR.wav"
fi
# EMRA has a third audio input, "CV In", and peerbench feeds input i from file channel i
# (the last one when the file has fewer). A real host feeds an unrouted port silence, so
# EMRA gets the same noise with a silent third channel: its own LFO and taps then run.
if [ ! -f "$work/sig-cv-silent.wav" ] || [ "$work/sig.wav" -nt "$work/sig-cv-silent.wav" ]; then
    sox "$work/sig.wav" "$work/sig-cv-silent.wav" remix 1 2 0
fi

export LV2_PATH="$bundle:${LV2_PATH:-/usr/lib/lv2:/usr/local/lib/lv2}"
emra=https://zumbrelix.audio/lv2/EmrA
tubedelay='http://guitarix.sourceforge.net/plugins/gxtubedelay#tubedelay'
chorus=http://calf.sourceforge.net/plugins/MultiChorus

# label|peerbench flags|URI
rows=(
    "EMRA default|-p $emra:effectMode=0|$emra"
    "EMRA delay|-p $emra:effectMode=0|$emra"
    "EMRA flanger|-p $emra:effectMode=1|$emra"
    "EMRA ensemble|-p $emra:effectMode=2|$emra"
    "GxTubeDelay||$tubedelay"
    "Calf Multi Chorus 8 voices|-c voices 8|$chorus"
)

declare -A ns
echo "peerbench -i sig.wav (EMRA: sig-cv-silent.wav) -b $block -r $reps -z, 48 kHz stereo noise, ns per sample per output channel, lowest of $rounds round(s)"
for round in $(seq 1 "$rounds"); do
for row in "${rows[@]}"; do
    IFS='|' read -r label flags uri <<< "$row"
    # The default row sends no property at all, so the plug-in runs exactly as loaded.
    [ "$label" = "EMRA default" ] && flags=""
    input="$work/sig.wav"
    [ "$uri" = "$emra" ] && input="$work/sig-cv-silent.wav"
    line=$("$host" -i "$input" -b "$block" -r "$reps" -z $flags "$uri")
    # peerbench divides by every audio input, EMRA's "CV In" included; count the audio
    # channels that come out instead (inputs x per-input figure / outputs).
    figure=$(awk '{ for (i = 1; i <= NF; ++i) { if ($i ~ /^io=/) { split(substr($i, 4), p, /[x\/]/); ins = p[1]; outs = p[2] }
                                                  if ($i ~ /^ns\/smp\/ch=/) ns = substr($i, 11) }
                        printf "%.1f", ns * ins / outs }' <<< "$line")
    if [ -z "${ns[$label]:-}" ] || awk -v a="$figure" -v b="${ns[$label]}" 'BEGIN { exit !(a < b) }'; then
        ns[$label]=$figure
    fi
    echo "$line" >&2
done
done

printf '\n| %-28s | %10s | %14s | %14s |\n' "plug-in" "ns/smp/ch" "/ GxTubeDelay" "/ Calf MC 8v"
printf '|%s|%s|%s|%s|\n' "------------------------------" "------------" "----------------" "----------------"
for row in "${rows[@]}"; do
    label=${row%%|*}
    printf '| %-28s | %10s | %14s | %14s |\n' "$label" "${ns[$label]}" \
        "$(awk -v a="${ns[$label]}" -v b="${ns[GxTubeDelay]}" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="${ns[$label]}" -v b="${ns[Calf Multi Chorus 8 voices]}" 'BEGIN { printf "%.2f", a / b }')"
done
