#!/usr/bin/env bash
# Audacity 3.2's generated ("basic") window for EMRA, as a user works with it (Audacity on a
# private X screen, a scratch home). EMRA's graphical interface is switched off as Audacity's
# effect settings keep it ("Enable graphical interface" off: UseGUI=0), a second of pink
# noise is made through the script pipe, and EMRA is opened from the Effect menu (Alt+C, the
# menu's last item), and:
#   - the window lists the parameters: the settings Audacity keeps after Apply name all 38
#     ports with the defaults, the one changed below apart;
#   - Delay Time typed into the window (0.8) and applied reaches the plug-in: the export is
#     emra-render -p delayTime=0.8 of the same noise (within the 16-bit export's rounding),
#     not the defaults' sound.
# The window is driven by keyboard focus (the menu's keys, the first field), not by pixel
# positions. Needs the Debian package audacity (and xvfb, xdotool, imagemagick, sox) and a
# built bundle:  scripts/long-checks/audacity-generic-window.sh [build]
# EMRA_SCREENSHOTS, when set, names a folder that receives a picture of the screen after each
# step. The pipe's names are fixed by Audacity (/tmp/audacity_script_pipe.*.UID): run one
# Audacity check at a time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LV2_PATH="$build/EMRA_artefacts/Release/LV2"
[ -d "$LV2_PATH/EMRA.lv2" ] || { echo "no EMRA.lv2 in $LV2_PATH: build first" >&2; exit 1; }
render="$build/tools/lv2render/emra-render"
uri=$("$render" --uri)
for tool in audacity Xvfb xdotool import sox; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install audacity xvfb xdotool imagemagick sox)" >&2; exit 1; }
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
shot() { [ -z "${EMRA_SCREENSHOTS:-}" ] || { mkdir -p "$EMRA_SCREENSHOTS" && import -window root "$EMRA_SCREENSHOTS/audacity-$1.png"; }; }
fail() {
  shot failed 2>/dev/null || true
  echo "FAIL: $*" >&2
  exit 1
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
config="$XDG_CONFIG_HOME/audacity"
mkdir -p "$config" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec 3<>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display" | tr -dc '0-9')"

stop_audacity() { kill "$audacity_pid" 2>/dev/null || true; wait "$audacity_pid" 2>/dev/null || true; audacity_pid=""; }

# A first start scans every LV2 plug-in and registers EMRA; the script pipe and the generated
# window are switched on for the second start.
registry="$config/pluginregistry.cfg"
audacity >"$work/scan.log" 2>&1 &
audacity_pid=$!
for _ in $(seq 600); do grep -qsF "Path=$uri" "$registry" && break; sleep 0.2; done
grep -qsF "Path=$uri" "$registry" || fail "Audacity did not register EMRA"
sleep 2
stop_audacity
rm -rf "${TMPDIR:?}"/* # the unsaved project of the stopped run, so no recovery box comes up
cat >>"$config/audacity.cfg" <<CFG
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%FT%T)
CFG
# The effect's settings group is named by its registry entry ("base64:..." with wxWidgets'
# escapes, as the registry writes it); "Enable graphical interface" off is UseGUI=0 in it.
group=$(grep -B1 -xF "Path=$uri" "$registry" | sed -n 's|^\[pluginregistry/Effect/\(.*\)\]$|\1|p')
[ -n "$group" ] || fail "no registry entry for EMRA"
printf '[pluginsettings/%s/shared/Settings]\nUseGUI=0\n' "$group" >>"$config/pluginsettings.cfg"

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
send "NewStereoTrack:" >/dev/null
send "Select: Start=0 End=1 Mode=Set" >/dev/null
send "Noise: Type=Pink Amplitude=0.3" >/dev/null
send "Export2: Filename=$work/noise.wav NumChannels=2" >"$work/export.txt" || true
grep -q Exported "$work/export.txt" || fail "cannot export the noise"
send "Select: Start=0 End=1 Mode=Set" >/dev/null
for id in $(xdotool search --name "^Welcome to Audacity" 2>/dev/null); do xdotool windowclose "$id" 2>/dev/null || true; done
sleep 1
main=$(xdotool search --onlyvisible --name "^Audacity\$" | head -n1)
[ -n "$main" ] || fail "no Audacity window"

# Waits up to $2 seconds for a shown window whose whole name is $1; prints its id.
window() {
  local id
  for _ in $(seq $(($2 * 5))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
# EMRA is the Effect menu's last item (after the groups and the vendors' submenus): Up from
# the opened menu.
xdotool windowfocus --sync "$main"
sleep 0.5
xdotool key alt+c
sleep 1
xdotool key Up
sleep 0.5
xdotool key Return
dialog=$(window EMRA 30) || fail "the Effect menu did not open EMRA"
sleep 2
xdotool windowsize "$dialog" 520 1050
sleep 1
shot opened
# The first field, Delay Time, has the focus with its text selected.
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+a
xdotool type --delay 50 0.8
sleep 0.5
shot changed
xdotool key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name "^EMRA\$" >/dev/null 2>&1 || break; sleep 0.2; done
xdotool search --onlyvisible --name "^EMRA\$" >/dev/null 2>&1 && fail "Return did not apply EMRA's window"
sleep 2
send "Export2: Filename=$work/emra.wav NumChannels=2" >"$work/export.txt" || true
grep -q Exported "$work/export.txt" || fail "cannot export the result"

# The settings Audacity keeps for the next use: every port by name, as the window held them.
python3 - "$config/pluginsettings.cfg" "$("$render" --params | awk -F'\t' '{print $2 "=" $5}' | paste -sd'|')" <<'PY' || fail "Audacity's settings after Apply are not the window's values"
import re, sys
text = open(sys.argv[1]).read()
want = {}
for pair in sys.argv[2].split("|"):
    label, default = pair.rsplit("=", 1)
    want[label.replace(" ", "_")] = float(default)
want["Delay_Time"] = 0.8
section = re.search(r"/private/CurrentSettings\]\nParameters=(.*Delay_Time=.*)\n", text)
if not section:
    sys.exit("no EMRA settings kept")
kept = dict((k, float(v)) for k, v in re.findall(r'(\S+)="([^"]*)"', section.group(1)))
bad = ["%s=%s (want %g)" % (k, kept.get(k), v) for k, v in want.items() if k not in kept or abs(kept[k] - v) > 1e-5]
if len(kept) != len(want):
    bad.append("%d ports kept, %d parameters" % (len(kept), len(want)))
if bad:
    sys.exit(", ".join(bad))
print("ok: Audacity's generated window held all %d parameters, the defaults and Delay Time 0.8" % len(kept))
PY

"$render" -p delayTime=0.8 "$work/noise.wav" "$work/want.wav" 2>/dev/null || fail "emra-render failed"
"$render" "$work/noise.wav" "$work/defaults.wav" 2>/dev/null || fail "emra-render failed"
rms_between() { sox -V1 -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
off=$(rms_between "$work/emra.wav" "$work/want.wav")
off_defaults=$(rms_between "$work/emra.wav" "$work/defaults.wav")
# Audacity applies EMRA to its float noise, emra-render to the 16-bit export of it: the two
# roundings leave about 1e-4 RMS.
awk -v a="$off" -v b="$off_defaults" 'BEGIN {exit !(a < 0.001 && b > 0.02)}' \
  || fail "Delay Time 0.8 from Audacity's generated window is not in the export (difference rms $off from emra-render -p delayTime=0.8, $off_defaults from the defaults)"
echo "ok: Delay Time 0.8 typed into Audacity's generated window reaches the plug-in: the export is emra-render -p delayTime=0.8 (difference rms $off; $off_defaults from the defaults)"
