#!/usr/bin/env bash
# A host's drop-down closing over the panel on a screen without a compositor: nothing keeps
# what lay under it, so the X server asks the plug-in's window to paint the uncovered area
# again. The panel in jalv (dummy JACK, virtual X screen) is covered by a window as a menu
# is (override-redirect, no window manager), which is then taken away without the mouse
# going near; a screenshot shows the area painted as before, at once, and never left black.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/scratch-host.bash"
source "$(dirname "$0")/lib/servers.bash"
: "${EMRA_X11_COVER:?EMRA_X11_COVER must name the emra-x11-cover helper}"
command -v jalv.gtk3 >/dev/null || fail "jalv.gtk3 is missing (Debian package jalv)"

export JACK_DEFAULT_SERVER="emra-expose-$$"
scratch_host_begin "$work" "$JACK_DEFAULT_SERVER"
# No backing store: the server keeps nothing of a covered window, as without a compositor.
EMRA_XVFB_OPTIONS=-bs start_xvfb xvfb_pid 1920x1080x24
pids+=("$xvfb_pid")
start_jackd jackd_pid
pids+=("$jackd_pid")
jalv.gtk3 "$URI" </dev/null >"$work/jalv.log" 2>&1 &
jalv_pid=$!
pids+=("$jalv_pid")

# The plug-in's embedded window: the deepest window of the panel's aspect ratio in the
# host's window tree ("WxH+relX+relY  +absX+absY" in xwininfo's words).
panel_geometry() {
  xwininfo -root -tree 2>/dev/null | awk '
    match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+/) {
      split(substr($0, RSTART, RLENGTH), part, /[ x+]+/)
      w = part[1]; h = part[2]; ax = part[5]; ay = part[6]
      if (h > 100 && w * 780 > h * 1290 - 1290 && w * 780 < h * 1290 + 1290) found = w " " h " " ax " " ay
    }
    END { print found }'
}
geometry=""
for _ in $(seq 300); do
  kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited: $(tail -5 "$work/jalv.log")"
  geometry=$(panel_geometry)
  [ -n "$geometry" ] && break
  sleep 0.1
done
[ -n "$geometry" ] || fail "the plug-in window did not appear: $(tail -5 "$work/jalv.log")"
read -r win_w win_h win_x win_y <<<"$geometry"

# The area covered: most of the panel, over plates, knobs and live parts alike.
cover_x=$((win_x + win_w / 8)) cover_y=$((win_y + win_h / 8)) cover_w=$((win_w * 3 / 4)) cover_h=$((win_h * 3 / 4))
crop="${cover_w}x${cover_h}+${cover_x}+${cover_y}"

# The panel as it shows once painted: wait until two screenshots a while apart agree there.
shot() { import -window root -crop "$crop" +repage "$1"; }
# Pixels of two pictures that differ by more than a little (the live parts move a little).
differing() { { compare -metric AE -fuzz 12% "$1" "$2" null: 2>&1 || true; } | awk '{ print int($1) }'; }
# Pixels of a picture that are black or the cover's magenta.
unpainted() {
  convert "$1" -fuzz 2% -fill white -opaque black -opaque magenta -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:
}
settled=""
for _ in $(seq 30); do
  sleep 1
  shot "$work/before.png"
  sleep 0.5
  shot "$work/again.png"
  [ "$(differing "$work/before.png" "$work/again.png")" -lt $((cover_w * cover_h / 100)) ] && { settled=1; break; }
done
[ -n "$settled" ] || fail "the panel does not settle"
live=$(differing "$work/before.png" "$work/again.png")

for round in 1 2 3; do
  "$EMRA_X11_COVER" "$cover_x" "$cover_y" "$cover_w" "$cover_h" 300 || fail "cannot cover the panel"
  sleep 0.3
  shot "$work/after.png"
  black=$(unpainted "$work/after.png")
  changed=$(differing "$work/before.png" "$work/after.png")
  [ "$black" -lt $((cover_w * cover_h / 200)) ] \
    || fail "round $round: $black pixels of the uncovered area are still black or covered"
  [ "$changed" -le $((live + cover_w * cover_h / 100)) ] \
    || fail "round $round: $changed pixels of the uncovered area differ from before (the live parts alone: $live)"
done
pass "the area a window uncovers over the panel is painted again at once, as it was ($crop)"
