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
lib="$(dirname "$0")/lib"
source "$lib/built-bundle.bash" "${1:-}"
source "$lib/scratch-session.bash"
shot_prefix=audacity-
source "$lib/screen.bash"
source "$lib/windows.bash"
source "$lib/sound.bash"
require_tools audacity Xvfb xdotool import sox

scratch_session
source "$lib/audacity.bash"
start_screen
# The first start registers EMRA; the script pipe and the generated window are switched on
# for the second start.
register_emra
# The effect's settings group is named by its registry entry ("base64:..." with wxWidgets'
# escapes, as the registry writes it); "Enable graphical interface" off is UseGUI=0 in it.
group=$(grep -B1 -xF "Path=$uri" "$audacity_registry" | sed -n 's|^\[pluginregistry/Effect/\(.*\)\]$|\1|p')
[ -n "$group" ] || fail "no registry entry for EMRA"
printf '[pluginsettings/%s/shared/Settings]\nUseGUI=0\n' "$group" >>"$audacity_config/pluginsettings.cfg"

start_audacity_with_pipe
make_noise
for id in $(xdotool search --name "^Welcome to Audacity" 2>/dev/null); do xdotool windowclose "$id" 2>/dev/null || true; done
sleep 1
main=$(xdotool search --onlyvisible --name "^Audacity\$" | head -n1)
[ -n "$main" ] || fail "no Audacity window"

# EMRA is the Effect menu's last item (after the groups and the vendors' submenus): Up from
# the opened menu.
xdotool windowfocus --sync "$main"
sleep 0.5
xdotool key alt+c
sleep 1
xdotool key Up
sleep 0.5
xdotool key Return
dialog=$(wait_window 30 --onlyvisible --name '^EMRA$') || fail "the Effect menu did not open EMRA"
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
python3 - "$audacity_config/pluginsettings.cfg" "$("$render" --params | awk -F'\t' '{print $2 "=" $5}' | paste -sd'|')" <<'PY' || fail "Audacity's settings after Apply are not the window's values"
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

# Audacity applies EMRA to its float noise, emra-render to the 16-bit export of it: the two
# roundings leave about 1e-4 RMS.
sounds_as_render "$work/emra.wav" -p delayTime=0.8 \
  || fail "Delay Time 0.8 from Audacity's generated window is not in the export (difference rms $off from emra-render -p delayTime=0.8, $off_defaults from the defaults)"
echo "ok: Delay Time 0.8 typed into Audacity's generated window reaches the plug-in: the export is emra-render -p delayTime=0.8 (difference rms $off; $off_defaults from the defaults)"
