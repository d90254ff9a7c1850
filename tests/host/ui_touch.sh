#!/usr/bin/env bash
# The editor tells the host through the LV2 UI (a small UI host, built here, embeds it in a
# plain X window on a private Xvfb screen and records what it is told): on opening it
# writes every parameter's real value to its port (this host never said what its ports
# hold), and a knob dragged with the mouse is one ui:touch grab around the writes of the
# new values, on that knob's port.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/servers.bash"
source "$(dirname "$0")/lib/ui-host.bash"
for tool in Xvfb xdotool cc; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
start_ui_host_screen

"$work/ui_host" "$EMRA_BUNDLE/libEMRA.so" "$EMRA_BUNDLE/" 7 >"$work/ui.log" 2>"$work/ui.err" &
host=$!
pids+=("$host")
for _ in $(seq 50); do grep -q '^ready$' "$work/ui.log" && break; sleep 0.1; done
grep -q '^ready$' "$work/ui.log" || fail "the UI did not start: $(tail -3 "$work/ui.err")"
sleep 2.5

# The panel fills the window at its design size: the Colour knob's centre, dragged upwards.
xdotool mousemove 600 400 mousedown 1
sleep 0.3
xdotool mousemove 600 360
sleep 0.3
xdotool mousemove 600 330
sleep 0.3
xdotool mouseup 1
wait "$host" || fail "the UI host failed: $(tail -3 "$work/ui.err")"

# Opening: the 38 values, port by port, as the plug-in holds them.
"$EMRA_RENDER" --params | awk -F'\t' '{printf "write %d %s\n", NR + 5, $5}' >"$work/defaults.txt"
awk '/^touch/ {exit} /^write/' "$work/ui.log" | sort -u -k2,2n >"$work/opening.txt"
join -j2 <(sort -k2,2 "$work/defaults.txt") <(sort -k2,2 "$work/opening.txt") \
  | awk '{d = $3 - $5; if (d < 0) d = -d; if (d > 1e-6) {print "  port " $1 ": " $5 ", default " $3; bad = 1} n++}
         END {exit bad || n != 38}' >&2 || fail "on opening the UI does not write the 38 real values"
pass "on opening, the UI writes all 38 values to their ports"

# The drag: grab, writes, release, all on one port, the value moved.
sed -n '/^touch/,$p' "$work/ui.log" >"$work/drag.txt"
read -r _ port grabbed <<<"$(head -1 "$work/drag.txt")"
[ "$grabbed" = 1 ] || fail "no ui:touch grab before the drag's writes: $(head -3 "$work/drag.txt" | tr '\n' ';')"
[ "$(tail -1 "$work/drag.txt")" = "touch $port 0" ] || fail "the drag does not end with its release: $(tail -1 "$work/drag.txt")"
writes=$(grep -c "^write $port " "$work/drag.txt" || true)
[ "$writes" -ge 1 ] || fail "the drag wrote no value"
[ "$(grep -vc "^write $port \|^touch $port " "$work/drag.txt" || true)" -eq 0 ] || fail "the drag touched other ports"
moved=$(grep "^write $port " "$work/drag.txt" | tail -1 | cut -d' ' -f3)
default=$(awk -v p="$port" '$2 == p {print $3}' "$work/defaults.txt")
awk -v a="$moved" -v b="$default" 'BEGIN {exit !(a - b > 0.05)}' || fail "the knob did not move up (port $port: $moved, was $default)"
pass "a knob drag is one ui:touch grab around $writes writes of its port ($default to $moved)"
