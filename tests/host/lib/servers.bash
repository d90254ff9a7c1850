# The private servers of a real-host test: a virtual X screen and a dummy JACK server of its
# own, so nothing else on the machine is touched. Each function starts one server in the
# background with its log in $work, stores its pid in the variable the caller names (for the
# caller's cleanup), and returns once the server answers; if it never does, it stops the
# server and the test fails.
#
#   start_xvfb PIDVAR SCREEN   Xvfb on a free display number (-displayfd), SCREEN as in
#                              1920x1080x24, with the options in EMRA_XVFB_OPTIONS if set;
#                              exports DISPLAY
#   start_jackd PIDVAR         jackd named $JACK_DEFAULT_SERVER on the dummy driver, 48 kHz,
#                              256-frame periods; clients never start a server behind its back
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
  require_tools Xvfb
  exec 3<>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp ${EMRA_XVFB_OPTIONS:-} >"$work/xvfb.log" 2>&1 &
  printf -v "$1" '%s' "$!"
  # Xvfb writes its display number once it listens; on a loaded machine that can take many
  # seconds, so wait as long as it is alive (up to a minute) rather than a fixed short time.
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "${!1}" 2>/dev/null || break
    sleep 0.1
  done
  local number
  number=$(head -n1 "$work/display" | tr -dc '0-9')
  [ -n "$number" ] || servers_fail "${!1}" "$work/xvfb.log" "Xvfb did not start"
  export DISPLAY=":$number"
}

start_jackd() {
  require_tools jackd jack_lsp
  export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
  printf -v "$1" '%s' "$!"
  for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
  jack_lsp >/dev/null 2>&1 || servers_fail "${!1}" "$work/jackd.log" "jackd did not start"
}
