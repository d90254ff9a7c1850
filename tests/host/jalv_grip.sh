#!/usr/bin/env bash
# The corner grip resizes the window both ways: in jalv (GTK) on a dummy JACK server under
# Xvfb, dragging the editor's grip (xdotool) outwards grows the plug-in window and jalv's
# window with it, dragging it inwards shrinks both, and the grip stops at half the design
# size. Each time the plug-in window keeps the panel's aspect ratio, jalv's window is just
# the plug-in window and its menu bar, and the panel's right rail shows at its place.
source "$(dirname "$0")/lib/jalv.bash"

start_jalv
window=$(host_window)
wait_for_plugin_window
sleep 2 # the first paint
host_size() { xdotool getwindowgeometry --shell "$window" | awk -F= '/^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } END { print w, h }'; }
read -r host_w host_h <<<"$(host_size)"
menu_height=$((host_h - win_h))
import -window root "$work/screen.png"
rail=$(colour_at "$work/screen.png" $(screen_point 1286 359))

# Drags the grip by (dx, dy) in ten steps, as a hand would.
drag() {
  local sx=$((win_x + win_w - 5)) sy=$((win_y + win_h - 5)) i
  xdotool mousemove "$sx" "$sy"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  for i in $(seq 10); do
    xdotool mousemove $((sx + $1 * i / 10)) $((sy + $2 * i / 10))
    sleep 0.1
  done
  sleep 0.3
  xdotool mouseup 1
}

failures=0
check() { # expected plug-in width after the drag
  local want_w=$1 want_h got
  want_h=$(awk -v w="$want_w" 'BEGIN { printf "%d", w * 780 / 1290 + 0.5 }')
  for _ in $(seq 50); do
    read -r win_w win_h win_x win_y <<<"$(plugin_geometry)"
    read -r host_w host_h <<<"$(host_size)"
    (( win_w - want_w <= 2 && want_w - win_w <= 2 && win_h - want_h <= 2 && want_h - win_h <= 2 )) \
      && [ "$host_w" -eq "$win_w" ] && [ "$host_h" -eq $((win_h + menu_height)) ] && break
    sleep 0.1
  done
  sleep 1 # settled: the host has laid its window out and nothing springs back
  read -r win_w win_h win_x win_y <<<"$(plugin_geometry)"
  read -r host_w host_h <<<"$(host_size)"
  if (( win_w - want_w > 2 || want_w - win_w > 2 || win_h - want_h > 2 || want_h - win_h > 2 )); then
    echo "FAIL: the plug-in window is ${win_w}x${win_h}, not about ${want_w}x${want_h}"
    failures=$((failures + 1))
  fi
  if [ "$host_w" -ne "$win_w" ] || [ "$host_h" -ne $((win_h + menu_height)) ]; then
    echo "FAIL: jalv's window is ${host_w}x${host_h} around a ${win_w}x${win_h} plug-in window"
    failures=$((failures + 1))
  fi
  sleep 1 # the panel repaints at its new scale
  import -window root "$work/screen.png"
  got=$(colour_at "$work/screen.png" $(screen_point 1286 359))
  if ! awk -v a="$got" -v b="$rail" 'BEGIN { split(a, x, " "); split(b, y, " ")
        for (i = 1; i <= 3; ++i) if (x[i] - y[i] > 32 || y[i] - x[i] > 32) exit 1 }'; then
    echo "FAIL: at ${win_w}x${win_h} the right rail is $got, not $rail"
    failures=$((failures + 1))
  fi
  echo "grip to about ${want_w}x${want_h}: plug-in ${win_w}x${win_h}, jalv ${host_w}x${host_h}"
}

drag 200 120
check 1490
drag -400 -240
check 1093
drag -200 -120
check 895
drag -600 -400 # past the smallest size
check 645

[ "$failures" -eq 0 ] || fail "$failures checks failed"
pass "the corner grip grows and shrinks the plug-in window and jalv's window with it"
