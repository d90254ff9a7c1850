# Shared set-up of the jalv tests that look at the plug-in's own window: a virtual X screen
# of their own (Xvfb -displayfd), a dummy JACK server of their own, a scratch HOME, and the
# helpers to find the panel in jalv's window tree and to map panel points to the screen.
# Everything started here is stopped, and the scratch folder removed, on exit.
set -euo pipefail
: "${EMRA_BUNDLE:?EMRA_BUNDLE must name the built EMRA.lv2 folder}"
URI=${EMRA_URI:?EMRA_URI must name the plug-in URI}
test_name=$(basename "$0" .sh)

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

source "$(dirname "${BASH_SOURCE[0]}")/tools.bash"
require_tools jalv.gtk3 Xvfb jackd jack_lsp xwininfo xdotool import convert

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/scratch-host.bash"
source "$(dirname "${BASH_SOURCE[0]}")/servers.bash"

export JACK_DEFAULT_SERVER="emra-$test_name-$$"
scratch_host_begin "$work" "$JACK_DEFAULT_SERVER"
export LV2_PATH
LV2_PATH=$(cd "$(dirname "$EMRA_BUNDLE")" && pwd)

start_xvfb xvfb_pid 2560x1600x24
pids+=("$xvfb_pid")

start_jackd jackd_pid
pids+=("$jackd_pid")

# Starts jalv.gtk3 with the given options; its output goes to $work/jalv.log.
jalv=""
start_jalv() {
  jalv.gtk3 "$@" "$URI" </dev/null >"$work/jalv.log" 2>&1 &
  jalv=$!
  pids+=("$jalv")
}

# jalv's top-level window, once it shows.
host_window() {
  local window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name '^EMRA$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$jalv" 2>/dev/null || fail "jalv exited: $(cat "$work/jalv.log"; xvfb_report "$xvfb_pid")"
    sleep 0.1
  done
  [ -n "$window" ] || fail "jalv's window did not appear"
  echo "$window"
}

# The plug-in's embedded window: the deepest window inside jalv's window that is at least
# 300 x 150 (the panel's smallest); xwininfo prints "WxH+relX+relY  +absX+absY".
# Prints "W H X Y" in screen pixels.
plugin_geometry() {
  xwininfo -root -tree 2>/dev/null | awk '
    match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+/) {
      split(substr($0, RSTART, RLENGTH), part, /[ x+]+/)
      if (part[1] >= 300 && part[2] >= 150 && $0 !~ /"EMRA"/) found = part[1] " " part[2] " " part[5] " " part[6]
    }
    END { print found }'
}

# Panel point to screen point: the panel is scaled uniformly to the window and centred.
win_w=0 win_h=0 win_x=0 win_y=0
screen_point() {
  awk -v px="$1" -v py="$2" -v w="$win_w" -v h="$win_h" -v x0="$win_x" -v y0="$win_y" 'BEGIN {
    s = (w / 1290 < h / 780) ? w / 1290 : h / 780
    printf "%d %d\n", x0 + int((w - 1290 * s) / 2 + 0.5) + (px + 0.5) * s, y0 + int((h - 780 * s) / 2 + 0.5) + (py + 0.5) * s }'
}

# The colour "R G B" of screen pixel (x, y) in a screenshot.
colour_at() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# Waits until the plug-in window shows, then sets win_w win_h win_x win_y.
wait_for_plugin_window() {
  local geometry=""
  for _ in $(seq 100); do
    geometry=$(plugin_geometry)
    [ -n "$geometry" ] && break
    sleep 0.1
  done
  [ -n "$geometry" ] || fail "the plug-in window did not appear"
  read -r win_w win_h win_x win_y <<<"$geometry"
}
