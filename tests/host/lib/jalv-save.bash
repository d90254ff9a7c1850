# Saves jalv.gtk3's state through its File > Save menu into a folder, as a user does:
#
#   jalv_save_state WINDOW DIR   WINDOW: jalv's top-level window; fails unless DIR/state.ttl
#                                 is written
#
# File > Save, then the folder's path into the dialog's name field, then its Save button.
# Without a window manager, clicks and focus are the only way in.
jalv_save_state() {
  local X Y WIDTH HEIGHT SCREEN WINDOW dialog="" focused=""
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + 18)) $((Y + 12)) click 1
  sleep 0.7
  xdotool mousemove $((X + 45)) $((Y + 37)) click 1
  for _ in $(seq 50); do
    dialog=$(xdotool search --onlyvisible --name '^Save State$' 2>/dev/null | head -1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || { import -window root "$PWD/jalv-state-fail.png" 2>/dev/null; fail "jalv's save dialog did not open (window at $X,$Y)"; }
  # Focus only takes once the dialog is on screen; until then X refuses it.
  for _ in $(seq 50); do
    xdotool windowfocus --sync "$dialog" 2>/dev/null && { focused=1; break; }
    sleep 0.1
  done
  [ -n "$focused" ] || fail "jalv's save dialog never took the focus"
  xdotool type --delay 5 "$2"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  for _ in 1 2 3; do
    xdotool mousemove $((X + WIDTH - 51)) $((Y + HEIGHT - 24))
    sleep 0.3
    xdotool click 1
    for _ in $(seq 30); do [ -s "$2/state.ttl" ] && return 0; sleep 0.1; done
  done
  import -window root "$PWD/jalv-state-fail.png" 2>/dev/null
  fail "jalv saved no state"
}
