#!/usr/bin/env bash
# Stray keys in a real host: in jalv (GTK) on a dummy JACK server under Xvfb, a click on
# the panel's background followed by Return, Return and Space changes no parameter (no
# patch:Set from the plug-in in `jalv --dump`); Tab then Return, aimed at the "<" button
# that now shows its focus mark, does apply a preset, so the keys do reach the plug-in.
source "$(dirname "$0")/lib/jalv.bash"

start_jalv --dump
host_window >/dev/null
wait_for_plugin_window
sleep 2 # the first paint

sets() { grep -c 'a patch:Set' "$work/jalv.log" || true; }
before=$(sets)

read -r x y <<<"$(screen_point 145 286)" # the MASTER plate, between the tabs and the knobs
xdotool mousemove "$x" "$y" click 1
sleep 0.5
for key in Return Return space; do
  xdotool key "$key"
  sleep 0.4
done
sleep 1
[ "$(sets)" -eq "$before" ] || fail "Return or Space after a click on the background changed $(( $(sets) - before )) parameters"
pass "a click on the background, then Return, Return and Space: no parameter changed"

xdotool key Tab
sleep 0.4
xdotool key Return
for _ in $(seq 30); do [ "$(sets)" -gt "$before" ] && break; sleep 0.1; done
[ "$(sets)" -gt "$before" ] || fail "Tab then Return did not reach the step button"
pass "Tab then Return presses the step button it marks"
