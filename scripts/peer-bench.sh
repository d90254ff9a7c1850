#!/bin/bash
# Side-by-side CPU figures: EMRA (default settings and each voicing) against two peers,
# GxTubeDelay (guitarix-lv2) and Calf Multi Chorus with 8 voices (calf-plugins), timed in
# one run by the project's own timing host, tools/peerbench (built in BUILD_DIR). A
# measuring tool run by hand, not part of the test suite; the peers are installed only
# to be measured against.
#
# usage: scripts/peer-bench.sh [BUILD_DIR] [BLOCK] [REPETITIONS] [ROUNDS]
#   BUILD_DIR holds the built bundle (cmake --build BUILD_DIR --target EMRA_LV2); default build/
#   ROUNDS: the rows run in turn this many times and each row keeps its lowest figure, so a
#   burst of load from other jobs on the machine does not land on one plug-in alone.
#   PREVIOUS_BUILD=DIR (environment) adds EMRA's rows once more from the bundle built in DIR
#   (the code before a change), timed in the same rounds as the rest.
#   PEER_BENCH_SECONDS=N (environment): the input's length, 60 s unless given (a shorter one
#   keeps blocks of one sample quick).
#   PEER_BENCH_CPU=N (environment): the core every row runs on (default: the last one), so
#   no row pays for moving between cores; "none" leaves the choice to the system.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
source "$(dirname "$0")/lib/env.bash"

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
block=${2:-512}
reps=${3:-5}
rounds=${4:-1}
host="$build/tools/peerbench/peerbench"   # the timing host
work="$build/peerbench-input"             # its input files
seconds=${PEER_BENCH_SECONDS:-60}
cpu=${PEER_BENCH_CPU:-$(($(nproc) - 1))}
pin=()
[ "$cpu" = none ] || pin=(taskset -c "$cpu")
bundle="$build/EMRA_artefacts/Release/LV2"

[ -f "$bundle/EMRA.lv2/manifest.ttl" ] || { echo "no EMRA bundle in $bundle: build the EMRA_LV2 target first" >&2; exit 1; }
previous=""
if [ -n "${PREVIOUS_BUILD:-}" ]; then
    previous="$(cd "$PREVIOUS_BUILD" && pwd)/EMRA_artefacts/Release/LV2"
    [ -f "$previous/EMRA.lv2/manifest.ttl" ] || { echo "no EMRA bundle in $previous" >&2; exit 1; }
fi

"$repo/scripts/install-deps.sh" guitarix-lv2 calf-plugins
cmake --build "$build" --target peerbench emra-render >/dev/null

mkdir -p "$work"
# $seconds of 48 kHz stereo float: pink noise left, brown noise right.
input="$work/sig-${seconds}s.wav"
if [ ! -f "$input" ]; then
    sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/nL.wav" synth "$seconds" pinknoise vol 0.25
    sox -n -r 48000 -c 1 -b 32 -e floating-point "$work/nR.wav" synth "$seconds" brownnoise vol 0.25
    sox -M "$work/nL.wav" "$work/nR.wav" "$input"
    rm -f "$work/nL.wav" "$work/nR.wav"
fi
# A JUCE plug-in opens the X display as it loads (":0.0" when DISPLAY is unset): give it a
# private one that outlives the run, not another program's server that may go away.
source "$repo/scripts/lib/xvfb.bash"

system_lv2=${LV2_PATH:-/usr/lib/lv2:/usr/local/lib/lv2}
export LV2_PATH="$bundle:$system_lv2"
emra=$("$build/tools/lv2render/emra-render" --uri)
tubedelay='http://guitarix.sourceforge.net/plugins/gxtubedelay#tubedelay'
chorus=http://calf.sourceforge.net/plugins/MultiChorus

# label|peerbench flags|URI|bundle folder first on LV2_PATH
emraRows=(
    "EMRA default||$emra"
    "EMRA delay|-c effectMode=0|$emra"
    "EMRA flanger|-c effectMode=1|$emra"
    "EMRA ensemble|-c effectMode=2|$emra"
)
rows=()
for row in "${emraRows[@]}"; do
    rows+=("$row|$bundle")
    [ -z "$previous" ] || rows+=("${row%%|*} (previous)|${row#*|}|$previous")
done
rows+=(
    "GxTubeDelay||$tubedelay|$bundle"
    "Calf Multi Chorus 8 voices|-c voices=8|$chorus|$bundle"
)

# The default row sets no port, so the plug-in runs exactly as loaded; the voicings set
# EMRA's "effectMode" control port. EMRA's
# "CV In" is fed silence, as from a host with nothing routed to it, so its own modulation
# runs; the figure is per main channel.
declare -A ns
echo "peerbench -i sig-${seconds}s.wav -b $block -r $reps -z, ${pin[*]:-unpinned}, 48 kHz stereo noise, ns per sample per main channel, lowest of $rounds round(s)"
for round in $(seq 1 "$rounds"); do
for row in "${rows[@]}"; do
    IFS='|' read -r label flags uri path <<< "$row"
    line=$(LV2_PATH="$path:$system_lv2" "${pin[@]}" "$host" -i "$input" -b "$block" -r "$reps" -z $flags "$uri")
    figure=$(grep -o 'ns/smp/ch=[0-9.]*' <<< "$line" | cut -d= -f2)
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
