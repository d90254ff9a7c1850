#!/usr/bin/env bash
# A real host's session: jalv (GTK) runs the plug-in with its editor open on a dummy
# JACK server under Xvfb, audio flowing, for EMRA_JALV_SECONDS (default 60); then jalv
# saves the state through its File > Save menu, and a fresh instance restored from that
# state holds every parameter the session started with. The session starts from a state
# saved before the parameters were ports (jalv's own controls at their defaults): the
# editor tells jalv the restored values, so jalv's saved controls hold them too.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/scratch-host.bash"
source "$(dirname "$0")/lib/servers.bash"
source "$(dirname "$0")/lib/jalv-save.bash"
seconds=${EMRA_JALV_SECONDS:-60}
require_tools jalv.gtk3 Xvfb jackd jack_lsp jack_connect xdotool

export JACK_DEFAULT_SERVER="emra-state-$$"
scratch_host_begin "$work" "$JACK_DEFAULT_SERVER"

# The session starts from a state with every parameter off its default, in a folder whose
# port values are the defaults.
"$EMRA_RENDER" -d 0.1 -l "$DATA/state-before-ports.ttl" -S "$work/start" "$work/start.wav" 2>/dev/null || fail "initial state"

start_xvfb xvfb_pid 1920x1080x24
pids+=("$xvfb_pid")

start_jackd jackd_pid
pids+=("$jackd_pid")

jalv.gtk3 -l "$work/start" "$URI" </dev/null >"$work/jalv.log" 2>&1 &
jalv=$!
pids+=($jalv)
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^EMRA$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$jalv" 2>/dev/null || fail "jalv exited: $(cat "$work/jalv.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "jalv's window did not appear"

# Audio through the plug-in: the dummy driver's capture ports into its inputs.
connect() {
  for _ in $(seq 50); do jack_connect "$1" "$2" 2>/dev/null && return 0; sleep 0.1; done
  fail "cannot connect $1 to $2"
}
connect system:capture_1 EMRA:audio_in_1
connect system:capture_2 EMRA:audio_in_2
connect EMRA:audio_out_1 system:playback_1
pass "jalv runs the plug-in with its editor open"

sleep "$seconds"
kill -0 "$jalv" 2>/dev/null || fail "jalv died during the session: $(tail -5 "$work/jalv.log")"
pass "$seconds s of audio with the editor open"

jalv_save_state "$window" "$work/saved"
pass "jalv saved the session's state"

kill "$jalv"
"$EMRA_RENDER" -d 0.1 -l "$work/saved" --values "$work/restored.wav" >"$work/values.txt" 2>/dev/null \
  || fail "restoring jalv's state"
expect_off_default_values "$work/values.txt"
pass "a fresh instance restored from jalv's state holds every parameter"
"$EMRA_RENDER" -d 0.1 -l "$work/saved" --reported "$work/restored.wav" >"$work/ports.txt" 2>/dev/null \
  || fail "reading jalv's saved controls"
expect_off_default_values "$work/ports.txt"
pass "jalv's own controls, as it saved them, hold the same values"
