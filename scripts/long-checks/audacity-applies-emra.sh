#!/usr/bin/env bash
# Audacity 3.2, as a user works with it: Audacity (a private X screen) finds EMRA on
# LV2_PATH, and EMRA is applied to a second of pink noise on a stereo track through
# Audacity's script pipe (mod-script-pipe); the exported result must be audible and
# differ from the noise. Audacity passes the block length as 8 bytes typed atom:Int, which
# the plug-in must accept to start at all. Then the same noise, imported again, gets factory
# preset "011 Warm chorus" (Audacity's "Factory Preset:" setting, which loads it as its
# preset menu does): the result must be the preset's sound, as emra-render --preset renders
# it from the same file, not the defaults'. Needs the Debian package audacity and a built
# bundle:  scripts/long-checks/audacity-applies-emra.sh [build]
# The pipe's names are fixed by Audacity (/tmp/audacity_script_pipe.*.UID): run one at a time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LV2_PATH="$build/EMRA_artefacts/Release/LV2"
[ -d "$LV2_PATH/EMRA.lv2" ] || { echo "no EMRA.lv2 in $LV2_PATH: build first" >&2; exit 1; }
uri=$("$build/tools/lv2render/emra-render" --uri)
for tool in audacity Xvfb xdotool sox; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install audacity xvfb xdotool sox)" >&2; exit 1; }
done
module=/usr/lib/audacity/modules/mod-script-pipe.so
[ -f "$module" ] || { echo "Audacity's $module is missing" >&2; exit 1; }
to_pipe=/tmp/audacity_script_pipe.to.$(id -u) from_pipe=/tmp/audacity_script_pipe.from.$(id -u)
[ -e "$to_pipe" ] && { echo "$to_pipe exists: is another Audacity running?" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid="" audacity_pid=""
cleanup() {
  exec 5>&- 6<&- 2>/dev/null || true
  for pid in "$audacity_pid" "$xvfb_pid"; do [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; done
  for pid in "$audacity_pid" "$xvfb_pid"; do [ -n "$pid" ] && wait "$pid" 2>/dev/null || true; done
  rm -f "$to_pipe" "$from_pipe"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME/audacity" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec 3<>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display" | tr -dc '0-9')"

stop_audacity() { kill "$audacity_pid" 2>/dev/null || true; wait "$audacity_pid" 2>/dev/null || true; audacity_pid=""; }

# A first start scans every LV2 plug-in and registers EMRA; the script pipe is switched
# on only for the second start, which takes the commands.
registry="$XDG_CONFIG_HOME/audacity/pluginregistry.cfg"
audacity >"$work/scan.log" 2>&1 &
audacity_pid=$!
for _ in $(seq 600); do grep -qsF "Path=$uri" "$registry" && break; sleep 0.2; done
grep -qsF "Path=$uri" "$registry" || fail "Audacity did not register EMRA"
sleep 2
stop_audacity
rm -rf "$TMPDIR"/* # the unsaved project of the stopped run, so no recovery box comes up
cat >>"$XDG_CONFIG_HOME/audacity/audacity.cfg" <<CFG
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%FT%T)
CFG

audacity >"$work/audacity.log" 2>&1 &
audacity_pid=$!
for _ in $(seq 300); do [ -p "$from_pipe" ] && break; sleep 0.2; done
[ -p "$from_pipe" ] || fail "Audacity did not open its script pipe"
sleep 5
exec 5>"$to_pipe" 6<"$from_pipe"

# Sends one command and prints its answer, which ends with a "BatchCommand finished" line.
send() {
  printf '%s\n' "$1" >&5
  while IFS= read -r -t 60 line <&6; do
    printf '%s\n' "$line"
    case $line in "BatchCommand finished"*) return 0 ;; esac
  done
  return 1
}
send "GetInfo: Type=Commands Format=Brief" >"$work/commands.txt" || true
grep -q '"Emra" "EMRA"' "$work/commands.txt" || { fail "Audacity does not list EMRA"; }
send "NewStereoTrack:" >/dev/null
send "Select: Start=0 End=1 Mode=Set" >/dev/null
send "Noise: Type=Pink Amplitude=0.3" >/dev/null
send "Export2: Filename=$work/noise.wav NumChannels=2" >"$work/export.txt" || true
grep -q Exported "$work/export.txt" || fail "cannot export the noise"
send "Select: Start=0 End=1 Mode=Set" >/dev/null
# Audacity 3.2 applies the effect but does not always answer on the pipe: the export that
# follows is waited for by its own answer.
printf '%s\n' "Emra:" >&5
sleep 5
printf '%s\n' "Export2: Filename=$work/emra.wav NumChannels=2" >&5
for _ in $(seq 60); do [ -s "$work/emra.wav" ] && break; sleep 0.5; done
sleep 1
[ -s "$work/emra.wav" ] || fail "nothing exported after applying EMRA"

rms() { sox -V1 "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
difference=$(sox -V1 -m -v 1 "$work/emra.wav" -v -1 "$work/noise.wav" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
awk -v r="$(rms "$work/emra.wav")" 'BEGIN {exit !(r > 0.01)}' || fail "EMRA's output in Audacity is silent"
awk -v d="$difference" 'BEGIN {exit !(d > 0.01)}' || fail "EMRA changed nothing in Audacity (it did not start?)"
echo "ok: Audacity starts EMRA and applies it (output rms $(rms "$work/emra.wav"), difference rms $difference)"

# A factory preset, applied to the exported noise imported again (the commands are waited
# for by time and by the file the last one writes, as above).
preset_label="011 Warm chorus"
for command in "SelectAll:" "RemoveTracks:" "Import2: Filename=$work/noise.wav" "Select: Start=0 End=1 Mode=Set"; do
  printf '%s\n' "$command" >&5
  sleep 1.5
done
printf '%s\n' "Emra: Use_Preset=\"Factory Preset:$preset_label\"" >&5
sleep 6
printf '%s\n' "Export2: Filename=$work/preset.wav NumChannels=2" >&5
for _ in $(seq 60); do [ -s "$work/preset.wav" ] && break; sleep 0.5; done
sleep 1
[ -s "$work/preset.wav" ] || fail "nothing exported after applying \"$preset_label\""
"$build/tools/lv2render/emra-render" --preset "$uri:preset011" "$work/noise.wav" "$work/render-preset.wav" 2>/dev/null \
  || fail "emra-render cannot render preset 11"
"$build/tools/lv2render/emra-render" "$work/noise.wav" "$work/render-defaults.wav" 2>/dev/null || fail "emra-render failed"
rms_between() { sox -V1 -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
off_preset=$(rms_between "$work/preset.wav" "$work/render-preset.wav")
off_defaults=$(rms_between "$work/preset.wav" "$work/render-defaults.wav")
# The export is 16-bit: its rounding alone is about 2e-5 RMS.
awk -v a="$off_preset" -v b="$off_defaults" 'BEGIN {exit !(a < 0.001 && b > 0.02)}' \
  || fail "\"$preset_label\" in Audacity is not the preset's sound (difference rms $off_preset from its render, $off_defaults from the defaults')"
echo "ok: \"$preset_label\" applied in Audacity is the preset's sound (difference rms $off_preset from emra-render --preset, $off_defaults from the defaults)"
