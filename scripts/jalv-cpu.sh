#!/usr/bin/env bash
# CPU time of the plug-in in a real host: runs jalv on a dummy JACK server of its own (and,
# with a UI, a virtual X screen of its own), audio flowing through the plug-in, and prints the
# CPU time each of jalv's threads used over a number of seconds, in % of one core.
#
#   scripts/jalv-cpu.sh BUNDLE MODE [SECONDS]
#     BUNDLE   the built EMRA.lv2 folder
#     MODE     none (console jalv, no UI), 1x (jalv.gtk3 at the design size) or 1.5x
#     SECONDS  measuring time, 20 by default
#
# Prints "main PERCENT" (jalv's main thread, its GUI), "thread PERCENT" for every other
# thread (busiest first) and "total PERCENT". Leaves nothing behind.
set -euo pipefail
bundle=$(cd "$1" && pwd)
mode=$2
seconds=${3:-20}
# The plug-in's URI, as the bundle's manifest names it.
uri=$(awk '/^<.*>$/ { subject = $0 } /^\ta lv2:Plugin/ { gsub(/[<>]/, "", subject); print subject; exit }' "$bundle/manifest.ttl")
[ -n "$uri" ] || { echo "no plug-in in $bundle/manifest.ttl" >&2; exit 1; }

work=$(mktemp -d)
export JACK_DEFAULT_SERVER="emra-cpu-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
# A scratch HOME and XDG folders; on exit the processes in `pids` stop, and the folder jalv
# makes in /tmp and JACK's semaphores of this server go with the scratch folder.
source "$(dirname "$0")/../tests/host/lib/scratch-host.bash"
scratch_host_begin "$work" "$JACK_DEFAULT_SERVER"
export LV2_PATH
LV2_PATH=$(dirname "$bundle")

if [ "$mode" != none ]; then
  exec 3<>"$work/display"
  Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$work/display" | tr -dc '0-9')"
fi

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

if [ "$mode" = none ]; then
  # The console jalv shows no UI; it reads commands from standard input, kept open here.
  mkfifo "$work/commands"
  jalv "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
  jalv=$!
  exec 4>"$work/commands"
else
  jalv.gtk3 "$uri" </dev/null >"$work/jalv.log" 2>&1 &
  jalv=$!
fi
pids+=("$jalv")
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q '^EMRA:audio_in_1' && break; sleep 0.1; done
jack_connect system:capture_1 EMRA:audio_in_1
jack_connect system:capture_2 EMRA:audio_in_2
jack_connect EMRA:audio_out_1 system:playback_1
jack_connect EMRA:audio_out_2 system:playback_2

if [ "$mode" = 1.5x ]; then
  window=""
  for _ in $(seq 100); do window=$(xdotool search --name '^EMRA$' 2>/dev/null | head -1 || true); [ -n "$window" ] && break; sleep 0.1; done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool windowsize "$window" 1935 $((HEIGHT - 780 + 1170))
fi
sleep 3 # settled: the window shown, the first paints done

ticks=$(getconf CLK_TCK)
# utime and stime: fields 14 and 15 of a thread's stat, counted after its "(name)".
snapshot() {
  for t in /proc/"$jalv"/task/*; do
    echo "$(basename "$t") $(sed 's/.*) //' "$t/stat" | awk '{print $12 + $13}') $(tr ' ' '_' <"$t/comm")"
  done
}
snapshot | sort >"$work/before"
sleep "$seconds"
snapshot | sort >"$work/after"
# The main thread runs jalv's GUI (and with it the editor); the others are listed by their
# CPU time: the busiest is JACK's process thread, which runs the plug-in's audio.
join "$work/before" "$work/after" | awk -v s="$seconds" -v hz="$ticks" -v main="$jalv" '
  { used = ($4 - $2) / hz / s * 100; total += used
    if ($1 == main) printf "main %6.2f\n", used; else printf "thread %6.2f\n", used }
  END { printf "total %6.2f\n", total }' | sort -k1,1 -k2,2nr
