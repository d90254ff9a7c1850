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
lib="$(dirname "$0")/lib"
source "$lib/built-bundle.bash" "${1:-}"
source "$lib/scratch-session.bash"
source "$lib/screen.bash"
source "$lib/sound.bash"
require_tools audacity Xvfb xdotool sox

scratch_session
source "$lib/audacity.bash"
start_screen
register_emra
start_audacity_with_pipe

send "GetInfo: Type=Commands Format=Brief" >"$work/commands.txt" || true
grep -q '"Emra" "EMRA"' "$work/commands.txt" || { fail "Audacity does not list EMRA"; }
make_noise
# Audacity 3.2 applies the effect but does not always answer on the pipe: the command is
# given SECONDS, then the export that follows is waited for by the file it writes.
apply_and_export() { # COMMAND SECONDS FILE WHAT
  printf '%s\n' "$1" >&5
  sleep "$2"
  printf '%s\n' "Export2: Filename=$3 NumChannels=2" >&5
  for _ in $(seq 60); do [ -s "$3" ] && break; sleep 0.5; done
  sleep 1
  [ -s "$3" ] || fail "nothing exported after applying $4"
}
apply_and_export "Emra:" 5 "$work/emra.wav" EMRA

difference=$(rms_between "$work/emra.wav" "$work/noise.wav")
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
apply_and_export "Emra: Use_Preset=\"Factory Preset:$preset_label\"" 6 "$work/preset.wav" "\"$preset_label\""
# The export is 16-bit: its rounding alone is about 2e-5 RMS.
sounds_as_render "$work/preset.wav" --preset "$uri:preset011" \
  || fail "\"$preset_label\" in Audacity is not the preset's sound (difference rms $off from its render, $off_defaults from the defaults')"
echo "ok: \"$preset_label\" applied in Audacity is the preset's sound (difference rms $off from emra-render --preset, $off_defaults from the defaults)"
