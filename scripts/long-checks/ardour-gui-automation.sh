#!/usr/bin/env bash
# EMRA's automation lanes in Ardour's own window, as a user works with them (the Ardour
# installed, its GUI on a private X screen, dummy audio backend, a scratch home). A session
# with EMRA on a stereo track, factory preset 40 applied, a Feedback lane with a ramp in
# Play, a Colour lane armed in Latch and an empty Delay Time lane shown, is opened in
# Ardour, and:
#   - with the transport rolled and stopped, a save leaves the session clean: no "*" in the
#     title, and a second save writes the same session file;
#   - the first click in the empty Delay Time lane starts it at the plug-in's real value
#     (the preset's), not at 0 or the default;
#   - the Colour knob turned in EMRA's own window while the transport rolls is recorded in
#     the Latch lane;
#   - the preset chosen with EMRA's own ">" reaches Ardour's controls: the session
#     saved then holds the preset's values for every parameter without a lane.
# Needs the Debian package ardour (and xvfb, xdotool, imagemagick) and a built bundle:
#   scripts/long-checks/ardour-gui-automation.sh [build]
# EMRA_SCREENSHOTS, when set, names a folder that receives a picture of the screen after
# each step.
set -euo pipefail
lib="$(dirname "$0")/lib"
source "$lib/built-bundle.bash" "${1:-}"
presets="$build/tools/export-presets/emra-export-presets"
source "$lib/scratch-session.bash"
source "$lib/screen.bash"
source "$lib/windows.bash"
source "$lib/ardour-gui.bash"
require_tools ardour Xvfb xdotool import lv2info

scratch_session
ardour_gui_config

export EMRA_URI=$uri
"$render" --params >"$work/params.tsv"
preset=40
label=$(lv2info "$EMRA_URI" | grep -o "[[:space:]]$(printf %03d "$preset") .*" | sed 's/^[[:space:]]*//')
[ -n "$label" ] || fail "lv2info lists no preset $preset"
"$presets" --values "$preset" >"$work/preset.txt"
preset_value() { sed -n "s/^$1=//p" "$work/preset.txt"; }

# The session, made headless: the preset from Ardour's menu, the Feedback ramp in Play, the
# Colour lane in Latch; each control's id printed for the lanes' GUI state.
cat >"$work/make.lua" <<'LUA'
dofile(os.getenv("EMRA_TRACK_LUA"))
local params = os.getenv("EMRA_PARAMS")
local session, proc = new_session_with_emra(os.getenv("EMRA_SESSION"), os.getenv("EMRA_URI"), ARDOUR.PluginType.LV2)
ARDOUR.LuaAPI.usleep(300000)
do
  local insert = proc:to_insert()
  local plug = insert:plugin(0)
  local preset = plug:preset_by_label(os.getenv("EMRA_LABEL"))
  assert(preset and preset.valid and plug:load_preset(preset), "cannot load the preset")
  ARDOUR.LuaAPI.usleep(300000)
  local controls = emra_controls(insert, params)
  local feedback = controls["feedback"].control
  feedback:alist():add(Temporal.timepos_t(0), 0.2, false, false)
  feedback:alist():add(Temporal.timepos_t(48000), 0.8, false, false)
  feedback:set_automation_state(ARDOUR.AutoState.Play)
  controls["colour"].control:set_automation_state(ARDOUR.AutoState.Latch)
  for id, c in pairs(controls) do print("id " .. id .. " " .. c.control:id():to_s()) end
  insert, plug, preset, controls, feedback = nil, nil, nil, nil, nil
end
ARDOUR.LuaAPI.usleep(300000)
session:save_state("", false, false, false, false, false)
proc = nil
collectgarbage()
close_session()
LUA
session="$work/session"
EMRA_SESSION="$session" EMRA_PARAMS="$work/params.tsv" EMRA_LABEL="$label" \
  EMRA_TRACK_LUA="$root/tests/host/lua/emra_track.lua" ardour_lua_run 120 "$work/make.log" "$work/make.lua" \
  || { tail -5 "$work/make.log" >&2; fail "the session could not be made"; }
control_id() { sed -n "s/^id $1 //p" "$work/make.log"; }
# The Delay Time and Colour lanes shown, as Ardour keeps what its window shows.
SHOWN="$(control_id delayTime) $(control_id colour)" perl -0pi -e '
  my $objects = join "", map { qq{<Object id="automation $_" height="68" visible="1"/>} } split " ", $ENV{SHOWN};
  s{</Session>}{<Extra><UI><GUIObjectState>$objects</GUIObjectState></UI></Extra>\n</Session>} or die;
' "$session/emra.ardour"

start_screen
start_ardour "$session/emra.ardour"
sleep 4
shot opened

title() { xdotool getwindowname "$main" 2>/dev/null; }
# Waits up to $2 seconds for the main window's title to be $1.
wait_title() {
  for _ in $(seq $(($2 * 5))); do
    [ "$(title)" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
key() { xdotool key --window "$main" "$@" 2>/dev/null; }
roll() { key Home; sleep 0.5; key space; sleep "$1"; key space; sleep 1; }
# Saves with Ctrl+S; the session must be clean after it, and a second save must write the
# same session file.
save_clean() {
  key ctrl+s
  wait_title "emra - Ardour" 10 || fail "$1: after a save the title is \"$(title)\": the session stays modified"
  cp "$session/emra.ardour" "$work/saved.ardour"
  sleep 2
  [ "$(title)" = "emra - Ardour" ] || fail "$1: two seconds after a save the title is \"$(title)\""
  key ctrl+s
  sleep 2
  cmp -s "$work/saved.ardour" "$session/emra.ardour" || {
    diff "$work/saved.ardour" "$session/emra.ardour" | head -20 >&2
    fail "$1: a second save changed the session file"
  }
}
# The points of the lane of parameter $1 in the saved session, "TIME VALUE" a line.
lane_points() {
  perl -0ne '
    my ($port) = /<Controllable [^>]*parameter="(\d+)" symbol="\Q$ENV{ID}\E"/ or die "no control $ENV{ID}\n";
    my ($events) = m{<AutomationList automation-id="parameter-$port"[^>]*>\s*<events>(.*?)</events>}s or exit 0;
    print "$1 $2\n" while $events =~ /[ab]?(\d+) (\S+)/g;' "$session/emra.ardour"
}

# 1. The Feedback lane in Play and the Colour lane in Latch: the transport rolled through
#    the ramp and stopped, the session saved.
roll 2
shot rolled
save_clean "with lanes in Play and Latch"
echo "ok: with EMRA's lanes in Play and Latch and the transport rolled, a save leaves the session clean"

# 2. The first click in the empty Delay Time lane (a 1920x1080 screen: the lane is the first
#    below the track, its middle at y 430).
xdotool mousemove 791 430 click 1
wait_title "*emra - Ardour" 10 || fail "the click in the Delay Time lane changed nothing"
shot lane-clicked
save_clean "after the lane click"
ID=delayTime lane_points >"$work/delay-lane.txt"
[ "$(wc -l <"$work/delay-lane.txt")" -ge 2 ] || fail "the click added no point to the Delay Time lane"
awk -v want="$(preset_value delayTime)" '{d = $2 - want; if (d < 0) d = -d; if (d > 1e-4) bad = 1} END {exit bad}' \
  "$work/delay-lane.txt" || fail "the Delay Time lane does not start at the real $(preset_value delayTime): $(tr '\n' ' ' <"$work/delay-lane.txt")"
echo "ok: the first click in the empty Delay Time lane starts it at the plug-in's real value $(preset_value delayTime)"

# 3. EMRA's window, opened from the mixer strip (its first processor on a 1920x1080 screen),
#    and its Colour knob (panel (549, 337), below Ardour's 33-pixel bar) dragged up while the
#    transport rolls; released, it latches until the transport stops.
open_emra_window
key Home
sleep 0.5
key space
sleep 1
xdotool mousemove 549 370 mousedown 1
sleep 0.3
for y in 360 350 340 330 320 310; do
  xdotool mousemove 549 "$y"
  sleep 0.2
done
xdotool mouseup 1
sleep 1.5
shot knob-latched
key space
sleep 1
save_clean "after the Latch pass"
ID=colour lane_points >"$work/colour-lane.txt"
awk -v was="$(preset_value colour)" '
  { d = $2 - was; if (d < 0) d = -d; if (d > 0.01) last = $2; if ($2 > top) top = $2 }
  END { printf "top %s last %s\n", top, last; exit !(top > was + 0.15) }' "$work/colour-lane.txt" >"$work/colour.txt" \
  || fail "the Colour knob's turn is not in its Latch lane: $(tr '\n' ' ' <"$work/colour-lane.txt")"
read -r _ top _ last <"$work/colour.txt"
[ "$top" = "$last" ] || fail "the Colour lane does not hold the knob's last value $top until the stop (it ends at $last): $(tr '\n' ' ' <"$work/colour-lane.txt")"
echo "ok: the Colour knob turned in EMRA's window is recorded in its Latch lane (up to $top, held until the stop)"

# 4. With EMRA's window open, another pass through the lanes, and saves.
roll 2
save_clean "with EMRA's window open"
echo "ok: with EMRA's window open and its lanes in Play and Latch, a save leaves the session clean"

# 5. A factory preset from EMRA's own box (its ">" button, panel (1004, 26), which steps
#    through the 16 presets the box lists: from preset 40, not among them, to 1): Ardour's
#    controls take the preset's values, as the session saved then shows. The three lanes'
#    parameters follow their lanes instead.
next=1
xdotool mousemove 1004 59 click 1
wait_title "*emra - Ardour" 10 || fail "\">\" in EMRA's window changed nothing in Ardour"
shot next-preset
save_clean "after a preset from EMRA's box"
"$presets" --values "$next" | grep -v '^\(delayTime\|feedback\|colour\)=' | sort >"$work/next.txt"
perl -ne 'print "$2=$1\n" if /<Controllable [^>]*value="([^"]*)"[^>]*symbol="([^"]*)"/' "$session/emra.ardour" \
  | sort >"$work/controls.txt"
join -t= "$work/next.txt" "$work/controls.txt" | awk -F= '
  { d = $2 - $3; if (d < 0) d = -d; if (d > 1e-4) { print "  " $0; bad = 1 } n++ } END { exit bad || n != 35 }' >&2 \
  || fail "after preset $next from EMRA's box Ardour's controls do not hold its values"
echo "ok: preset $next chosen with EMRA's \">\" reaches Ardour's controls (the 35 parameters without a lane)"
