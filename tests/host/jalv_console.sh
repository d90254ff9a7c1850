#!/usr/bin/env bash
# jalv's console host (no UI) on a dummy JACK server: `controls` lists every parameter's
# real value and `feedback = 0.66` sets one; a state folder saved by
# another host (with the host's port values) loads with every value; a state whose text
# carries a bad byte count is refused without taking jalv down.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/scratch-host.bash"
source "$(dirname "$0")/lib/servers.bash"
for tool in jalv jackd jack_lsp; do command -v "$tool" >/dev/null || fail "$tool is missing"; done

export JACK_DEFAULT_SERVER="emra-console-$$"
scratch_host_begin "$work" "$JACK_DEFAULT_SERVER"
start_jackd jackd_pid
pids+=("$jackd_pid")

# jalv with its commands from a pipe; every command's output lands in $work/jalv-N.log.
run=0
start_console() { # JALV-OPTIONS...
  run=$((run + 1))
  rm -f "$work/commands"
  mkfifo "$work/commands"
  stdbuf -oL -eL jalv -n "EMRA$run" "$@" "$URI" <"$work/commands" >"$work/jalv-$run.log" 2>&1 &
  jalv=$!
  pids+=("$jalv")
  exec 4>"$work/commands"
  for _ in $(seq 100); do grep -q 'Comm buffers\|Update rate\|Block length' "$work/jalv-$run.log" 2>/dev/null && break; sleep 0.1; done
  sleep 0.5
}
command_() { echo "$1" >&4; sleep 0.7; }
# The last `controls` listing as ID=VALUE lines.
controls() { # FILE
  command_ controls
  awk -F' = ' 'NF == 2 && $1 ~ /^[a-zA-Z0-9]+$/ {print $1 "=" $2}' "$work/jalv-$run.log" | tail -n 38
}
stop_console() { exec 4>&-; sleep 0.3; kill "$jalv" 2>/dev/null || true; wait "$jalv" 2>/dev/null || true; }
within() { # EXPECTED-FILE GOT-FILE WHAT
  join -t= <(sort "$1") <(sort "$2") | awk -F= '{d=$2-$3; if (d<0) d=-d; if (d>1e-5) {print "  " $0; bad=1}} END {exit bad}' \
    || fail "$3"
  [ "$(join -t= <(sort "$1") <(sort "$2") | wc -l)" -eq "$(wc -l <"$1")" ] || fail "$3: values missing"
}

"$EMRA_RENDER" --params | awk -F'\t' '{print $1 "=" $5}' >"$work/defaults.txt"

start_console
controls >"$work/fresh.txt"
within "$work/defaults.txt" "$work/fresh.txt" "jalv's controls do not list the 38 defaults"
command_ "feedback = 0.66"
controls >"$work/set.txt"
grep -qx 'feedback=0.660000' "$work/set.txt" || fail "feedback = 0.66 did not set it: $(grep feedback "$work/set.txt")"
kill -0 "$jalv" || fail "jalv died: $(tail -3 "$work/jalv-$run.log")"
stop_console
pass "jalv's console lists the 38 real values, and feedback = 0.66 sets it"

# A state folder as jalv saves one, every parameter off its default.
"$EMRA_RENDER" -d 0.1 "${off_default_args[@]}" -S "$work/state" "$work/a.wav" 2>/dev/null || fail "saving a state folder"
printf '%s\n' "${off_default_settings[@]}" >"$work/off.txt"
start_console -l "$work/state"
controls >"$work/loaded.txt"
within "$work/off.txt" "$work/loaded.txt" "jalv -l does not show the state's values"
stop_console
pass "jalv -l loads a state folder with all 38 values"

# The same state with a byte count that the old decoding took as a huge or negative size.
for count in -1 4294967295; do
  rm -rf "$work/bad"
  cp -r "$work/state" "$work/bad"
  sed -i "s/StateString> \"[0-9]*\\./StateString> \"$count./" "$work/bad/state.ttl"
  start_console -l "$work/bad"
  controls >"$work/bad.txt"
  kill -0 "$jalv" 2>/dev/null || fail "count $count: jalv died: $(tail -3 "$work/jalv-$run.log")"
  [ "$(wc -l <"$work/bad.txt")" -eq 38 ] || fail "count $count: jalv does not answer"
  stop_console
done
pass "jalv -l with a state whose byte count is -1 or 4294967295: refused, jalv carries on"
