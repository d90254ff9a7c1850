#!/usr/bin/env bash
# Opens the plug-in's own window in a real LV2 host (jalv, on a dummy JACK server and a
# virtual X screen), takes a screenshot of the host window and checks a few pixels of the
# panel. EMRA_SCREENSHOT, when set, receives a copy of the host window's picture.
set -euo pipefail

: "${EMRA_BUNDLE:?EMRA_BUNDLE must name the built EMRA.lv2 folder}"
uri="${EMRA_URI:?EMRA_URI must name the plug-in URI}"

jalv_bin=""
for candidate in jalv.gtk3 jalv.gtk jalv.qt5; do
    if command -v "$candidate" >/dev/null 2>&1; then jalv_bin="$candidate"; break; fi
done
[ -n "$jalv_bin" ] || { echo "jalv_ui: no jalv with a UI (jalv.gtk3, jalv.gtk, jalv.qt5) is installed"; exit 1; }
source "$(dirname "$0")/lib/tools.bash"
require_tools Xvfb jackd jack_lsp xwininfo import convert

work="$(mktemp -d)"
source "$(dirname "$0")/lib/scratch-host.bash"
source "$(dirname "$0")/lib/servers.bash"
export JACK_DEFAULT_SERVER="emra-ui-$$"
scratch_host_begin "$work" "$JACK_DEFAULT_SERVER"

# A virtual screen and a JACK server of our own.
start_xvfb xvfb_pid 1920x1080x24
pids+=("$xvfb_pid")
start_jackd jackd_pid
pids+=("$jackd_pid")

LV2_PATH="$(dirname "$EMRA_BUNDLE")" "$jalv_bin" "$uri" </dev/null >"$work/jalv.log" 2>&1 &
jalv_pid=$!
pids+=("$jalv_pid")

# The plug-in's embedded window: the deepest window of the panel's aspect ratio in the
# host's window tree. xwininfo prints "WxH+relX+relY  +absX+absY".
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
    kill -0 "$jalv_pid" 2>/dev/null || { echo "jalv_ui: $jalv_bin exited"; cat "$work/jalv.log"; exit 1; }
    geometry="$(panel_geometry)"
    [ -n "$geometry" ] && break
    sleep 0.1
done
[ -n "$geometry" ] || { echo "jalv_ui: the plug-in window did not appear"; cat "$work/jalv.log"; exit 1; }
read -r win_w win_h win_x win_y <<<"$geometry"
echo "jalv_ui: $jalv_bin shows the panel at ${win_w}x${win_h}+${win_x}+${win_y}"

# Panel coordinates to screen coordinates (the panel is scaled uniformly and centred).
pixel() {
    awk -v px="$1" -v py="$2" -v w="$win_w" -v h="$win_h" -v x0="$win_x" -v y0="$win_y" 'BEGIN {
        s = (w / 1290 < h / 780) ? w / 1290 : h / 780
        printf "%d %d\n", x0 + (w - 1290 * s) / 2 + (px + 0.5) * s, y0 + (h - 780 * s) / 2 + (py + 0.5) * s }'
}
failures=0
report=""
expect_colour() { # name, panel x, panel y, r g b, tolerance
    local name="$1" at rgb r g b tol="$7"
    at="$(pixel "$2" "$3")"
    rgb="$(convert "$work/screen.png" -format "%[fx:int(255*p{${at% *},${at#* }}.r)] %[fx:int(255*p{${at% *},${at#* }}.g)] %[fx:int(255*p{${at% *},${at#* }}.b)]" info:)"
    read -r r g b <<<"$rgb"
    if (( r - $4 > tol || $4 - r > tol || g - $5 > tol || $5 - g > tol || b - $6 > tol || $6 - b > tol )); then
        report+="FAIL $name at panel ($2, $3): got $r $g $b, want $4 $5 $6 (±$tol)"$'\n'
        failures=$((failures + 1))
    else
        report+="ok   $name at panel ($2, $3): $r $g $b"$'\n'
    fi
}
check_panel() {
    failures=0
    report=""
    expect_colour "left rail"          5    359 113 71 49 8
    expect_colour "right rail"         1286 359 113 71 49 8
    expect_colour "gap between plates" 255  300 32 31 27 8
    expect_colour "MASTER plate"       145  286 69 70 62 8
    expect_colour "valve socket"       395  200 16 17 15 8
    expect_colour "name plate"         100  40  204 169 109 40
    expect_colour "lit DELAY tab"      40   205 239 186 104 40
}

# The first paint may take a while on a busy machine: look again until it is there.
# The host may still move or resize the embedded window: find it again each time.
for _ in $(seq 30); do
    sleep 1
    geometry="$(panel_geometry)"
    [ -n "$geometry" ] || continue
    read -r win_w win_h win_x win_y <<<"$geometry"
    import -window root "$work/screen.png"
    check_panel
    [ "$failures" -eq 0 ] && break
done
echo "jalv_ui: panel window at ${win_w}x${win_h}+${win_x}+${win_y}"
printf '%s' "$report"

if [ -n "${EMRA_SCREENSHOT:-}" ]; then
    host_window="$(xwininfo -root -tree | grep -m1 '"EMRA"')"
    host_size="$(sed -E 's/.* ([0-9]+x[0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$/\1+\2+\3/' <<<"$host_window")"
    convert "$work/screen.png" -crop "$host_size" +repage "$EMRA_SCREENSHOT"
    echo "jalv_ui: host window picture written to $EMRA_SCREENSHOT ($host_size)"
fi

if [ "$failures" -ne 0 ]; then
    echo "jalv_ui: $failures pixel checks failed"
    exit 1
fi
echo "jalv_ui: the panel shows in $jalv_bin"
