#!/usr/bin/env bash
# The scopes refresh at the panel's 25 ticks a second in jalv (GTK) at its default UI update
# rate: jalv runs the editor's timers from its idle calls, 30 a second, which used to deliver a
# 40 ms timer only every second call (15 frames a second). On a dummy JACK server under Xvfb,
# the modulation scope's trace scrolls with the LFO; a small X client grabs that strip of the
# plug-in window a few hundred times a second for four seconds and counts how often it changed.
# It prints the rate (about 25 on a quiet machine) and fails only below 20, which every second
# idle call alone could not reach even on a busy one. A busy machine can starve the grabber or
# the host for a moment, so it measures up to three windows and keeps the best: a 15-frame
# editor stays below 20 in every window, so this loosens nothing the test is there for.
source "$(dirname "$0")/lib/jalv.bash"
command -v python3 >/dev/null || fail "python3 is missing"

start_jalv
host_window >/dev/null
wait_for_plugin_window
sleep 2 # the first paints

# The trace area of the modulation strip, in the plug-in window's own pixels.
read -r x0 y0 <<<"$(screen_point 990 670)"
read -r x1 y1 <<<"$(screen_point 1262 698)"
window=$(xwininfo -root -tree | awk -v g="${win_w}x${win_h}+" '$0 ~ g && $0 !~ /"EMRA"/ { id = $1 } END { print id }')
[ -n "$window" ] || fail "cannot find the plug-in window"

rate=$(python3 - "$window" $((x0 - win_x)) $((y0 - win_y)) $((x1 - x0)) $((y1 - y0)) <<'PY'
import ctypes, hashlib, sys, time
window, x, y, w, h = int(sys.argv[1], 16), *map(int, sys.argv[2:])
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage = None
x11.XFree.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

def grab():
    image = x11.XGetImage(display, window, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    img = ctypes.cast(image, ctypes.POINTER(XImage)).contents
    digest = hashlib.sha1(ctypes.string_at(img.data, img.bytes_per_line * img.height)).digest()
    x11.XFree(ctypes.cast(img.data, ctypes.c_void_p))
    x11.XFree(image)
    return digest

def rate(seconds=4.0):
    changes, last = 0, grab()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        frame = grab()
        changes += frame != last
        last = frame
        time.sleep(0.002)
    return changes / seconds

best = 0.0
for _ in range(3):
    best = max(best, rate())
    if best >= 20:
        break
print(f"{best:.1f}")
PY
)
echo "jalv_scope_rate: the modulation scope changed $rate times a second"
awk -v r="$rate" 'BEGIN { exit !(r >= 20) }' || fail "the scope refreshes $rate times a second, fewer than 20"
pass "the scope refreshes $rate times a second in jalv"
