# The private servers of a real-host test: a virtual X screen and a dummy JACK server of its
# own, so nothing else on the machine is touched. Each function starts one server in the
# background with its log in $work, stores its pid in the variable the caller names (for the
# caller's cleanup), and returns once the server answers; if it never does, it stops the
# server and the test fails.
#
#   start_xvfb PIDVAR SCREEN   Xvfb on a free display number (-displayfd), SCREEN as in
#                              1920x1080x24, with the options in EMRA_XVFB_OPTIONS if set;
#                              returns once it serves a client (xdpyinfo); exports DISPLAY
#   xvfb_report PID            whether that Xvfb still runs, and its log
#   start_jackd PIDVAR [PERIOD]
#                              jackd named $JACK_DEFAULT_SERVER on the dummy driver, 48 kHz,
#                              PERIOD-frame periods (256 unless given); clients never start a
#                              server behind its back
source "$(dirname "${BASH_SOURCE[0]}")/tools.bash"

# servers_fail PID LOG MESSAGE
servers_fail() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  cat "$2" >&2
  echo "FAIL: $3" >&2
  exit 1
}

start_xvfb() {
  require_tools Xvfb xdpyinfo
  exec 3<>"$work/display"
  # -noreset: the probe below is a client too, and a server that resets when its last
  # client leaves would do so just as the host connects.
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp -noreset ${EMRA_XVFB_OPTIONS:-} >"$work/xvfb.log" 2>&1 &
  printf -v "$1" '%s' "$!"
  exec 3>&-
  # Xvfb writes its display number once it listens; on a loaded machine that can take many
  # seconds, so wait as long as it is alive (up to a minute) rather than a fixed short time.
  local number="" _
  for _ in $(seq 600); do
    number=$(head -n1 "$work/display" 2>/dev/null | tr -dc '0-9')
    [ -n "$number" ] && break
    kill -0 "${!1}" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$number" ] || servers_fail "${!1}" "$work/xvfb.log" "Xvfb did not start"
  # Then until it serves a client: a host started before that cannot open the display and
  # gives up at once.
  local served=0
  for _ in $(seq 600); do
    xdpyinfo -display ":$number" >"$work/xdpyinfo.txt" 2>&1 && { served=1; break; }
    kill -0 "${!1}" 2>/dev/null || break
    sleep 0.1
  done
  [ "$served" = 1 ] || { cat "$work/xdpyinfo.txt" >>"$work/xvfb.log"; servers_fail "${!1}" "$work/xvfb.log" "Xvfb on :$number serves no client"; }
  export DISPLAY=":$number"
}

# xvfb_report PID: what a test prints when a host lost its display: is Xvfb alive, its log.
xvfb_report() {
  if kill -0 "$1" 2>/dev/null; then echo "Xvfb ($DISPLAY) is running; its log:"; else echo "Xvfb ($DISPLAY) has exited; its log:"; fi
  cat "$work/xvfb.log"
}

start_jackd() {
  require_tools jackd jack_lsp
  export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "${2:-256}" >"$work/jackd.log" 2>&1 &
  printf -v "$1" '%s' "$!"
  for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
  jack_lsp >/dev/null 2>&1 || servers_fail "${!1}" "$work/jackd.log" "jackd did not start"
}
