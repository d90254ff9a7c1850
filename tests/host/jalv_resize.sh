#!/usr/bin/env bash
# Any host window size shows the whole panel: jalv (GTK) on a dummy JACK server under Xvfb
# has its window resized by size requests (`xdotool windowsize`, as a window manager would)
# through wider, narrower, shorter and larger sizes. Each time the plug-in window takes the
# size the host gives it, and the name plate, both rails, the valve glow and a bottom plate
# show at their letterboxed places (the panel scaled to fit and centred), with the margins
# beside the panel dark.
source "$(dirname "$0")/lib/jalv.bash"

start_jalv
window=$(host_window)
wait_for_plugin_window
sleep 2 # the first paint
wait_for_plugin_window # where the window settled: the host lays it out again after the first resize
menu_height=$(( $(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p') - win_h ))

# Panel points in flat areas, and their colours at the design size as the reference, with
# how far a colour may move when the panel is scaled (the rails are 9 px wide with grooves,
# which blend into their neighbours at small scales).
points=("name plate:100:40:16" "left rail:5:359:32" "right rail:1286:359:32" "valve glow:467:300:16" "MODULATION plate:612:625:16" "TUBE plate:200:760:16")
declare -A reference
import -window root "$work/screen.png"
for p in "${points[@]}"; do
  IFS=: read -r name px py tol <<<"$p"
  reference[$name]=$(colour_at "$work/screen.png" $(screen_point "$px" "$py"))
done

failures=0
check_size() { # width height of the plug-in area
  local want_w=$1 want_h=$2 name px py tol got want
  for _ in $(seq 50); do
    read -r win_w win_h win_x win_y <<<"$(plugin_geometry)"
    [ "$win_w" -eq "$want_w" ] && [ "$win_h" -eq "$want_h" ] && break
    sleep 0.1
  done
  if [ "$win_w" -ne "$want_w" ] || [ "$win_h" -ne "$want_h" ]; then
    echo "FAIL: the host gave ${want_w}x${want_h}, the plug-in window is ${win_w}x${win_h}"
    failures=$((failures + 1))
    return
  fi
  sleep 2 # let the panel repaint at its new scale
  import -window root "$work/screen.png"
  for p in "${points[@]}"; do
    IFS=: read -r name px py tol <<<"$p"
    got=$(colour_at "$work/screen.png" $(screen_point "$px" "$py"))
    want=${reference[$name]}
    if ! awk -v a="$got" -v b="$want" -v t="$tol" 'BEGIN { split(a, x, " "); split(b, y, " ")
          for (i = 1; i <= 3; ++i) if (x[i] - y[i] > t || y[i] - x[i] > t) exit 1 }'; then
      echo "FAIL: at ${want_w}x${want_h}, $name at panel ($px, $py): got $got, want $want"
      failures=$((failures + 1))
    fi
  done
  # A margin beside the panel: left of it when letterboxed at the sides, above it otherwise.
  local margin
  if (( win_w * 780 > win_h * 1290 + 1290 )); then margin=$(colour_at "$work/screen.png" $((win_x + 2)) $((win_y + win_h / 2)))
  elif (( win_h * 1290 > win_w * 780 + 780 )); then margin=$(colour_at "$work/screen.png" $((win_x + win_w / 2)) $((win_y + 2)))
  else margin="0 0 0"; fi
  awk -v a="$margin" 'BEGIN { split(a, x, " "); exit !(x[1] < 40 && x[2] < 40 && x[3] < 40) }' \
    || { echo "FAIL: at ${want_w}x${want_h} the margin is $margin, not dark"; failures=$((failures + 1)); }
  echo "size ${want_w}x${want_h}: checked"
}

for size in "1600 780" "1100 780" "1290 625" "900 700" "700 420" "1500 1000" "1935 1170" "1290 780"; do
  read -r w h <<<"$size"
  xdotool windowsize "$window" "$w" $((h + menu_height))
  check_size "$w" "$h"
done

[ "$failures" -eq 0 ] || fail "$failures checks failed"
pass "every host window size shows the whole panel, letterboxed"
