#!/usr/bin/env bash
# Stray keys in a real host: in jalv (GTK) on a dummy JACK server under Xvfb, a click on
# the panel's background followed by Return, Return and Space changes no parameter (a state
# saved through jalv's menu holds the defaults, in the plug-in and in jalv's controls);
# Tab then Return, aimed at the "<" button that now shows its focus mark, does apply a
# preset, so the keys do reach the plug-in, and jalv's controls show the preset too.
source "$(dirname "$0")/lib/jalv.bash"
source "$(dirname "$0")/lib/jalv-save.bash"
: "${EMRA_RENDER:?EMRA_RENDER must name the emra-render host}"

start_jalv
window=$(host_window)
wait_for_plugin_window
sleep 2 # the first paint

"$EMRA_RENDER" --params | awk -F'\t' '{print $1 "=" $5}' | sort >"$work/defaults.txt"
# Saves jalv's state into folder $1; prints how many of the plug-in's values differ from the defaults, and
# fails unless jalv's own controls hold the plug-in's values.
changed() { # NAME
  jalv_save_state "$window" "$work/$1"
  "$EMRA_RENDER" -d 0.05 -l "$work/$1" --values "$work/x.wav" 2>/dev/null | sort >"$work/values.txt" \
    || fail "cannot read jalv's state"
  "$EMRA_RENDER" -d 0.05 -l "$work/$1" --reported "$work/x.wav" 2>/dev/null | sort >"$work/ports.txt" \
    || fail "cannot read jalv's controls"
  join -t= "$work/values.txt" "$work/ports.txt" | awk -F= '{d=$2-$3; if (d<0) d=-d; if (d>1e-6) {print "  " $0; bad=1}} END {exit bad}' >&2 \
    || fail "jalv's controls do not hold the plug-in's values"
  join -t= "$work/defaults.txt" "$work/values.txt" | awk -F= '{d=$2-$3; if (d<0) d=-d; if (d>1e-6) n++} END {print n + 0}'
}

read -r x y <<<"$(screen_point 145 286)" # the MASTER plate, between the tabs and the knobs
xdotool mousemove "$x" "$y" click 1
sleep 0.5
for key in Return Return space; do
  xdotool key "$key"
  sleep 0.4
done
sleep 1
n=$(changed after-stray-keys)
[ "$n" -eq 0 ] || fail "Return or Space after a click on the background changed $n parameters"
pass "a click on the background, then Return, Return and Space: no parameter changed"

# The save dialog took the focus: a click on the background gives it back to the panel.
xdotool mousemove "$x" "$y" click 1
sleep 0.5
xdotool key Tab
sleep 0.4
xdotool key Return
sleep 1
[ "$(changed after-tab-return)" -gt 0 ] || fail "Tab then Return did not reach the step button"
pass "Tab then Return presses the step button it marks; jalv's controls show the preset"
