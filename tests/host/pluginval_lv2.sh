#!/usr/bin/env bash
# pluginval at strictness 10 on the built LV2 bundle, editor tests included (on a private
# X display). Every test must pass, save one named limit of JUCE's LV2 host below.
# EMRA_PLUGINVAL_REPEAT=N runs the tests N times in random order; EMRA_PLUGINVAL_SEED fixes
# pluginval's random seed (each run prints the one it used).
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/pluginval.bash"
use_scratch_home
start_private_display

repeat=${EMRA_PLUGINVAL_REPEAT:-1}
args=(--validate "$(cd "$EMRA_BUNDLE" && pwd)" --strictness-level 10 --timeout-ms 300000)
[ "$repeat" -gt 1 ] && args+=(--repeat "$repeat" --randomise)
[ -n "${EMRA_PLUGINVAL_SEED:-}" ] && args+=(--random-seed "$EMRA_PLUGINVAL_SEED")
log="$work/pluginval.log"
status=0
run_pluginval "$log" "${args[@]}" || status=$?
grep -m1 '^Random seed:' "$log" || true

# Each failure as "TEST<tab>MESSAGE<tab>ALLOCATIONS", TEST being the pluginval test it
# happened in and ALLOCATIONS the sizes of the allocations its allocation guard reported
# since the last "Testing with" line ("+" separated, "-" for each deletion).
awk '/^Starting tests in: pluginval \/ /{t=$0; sub(/^Starting tests in: pluginval \/ /, "", t); sub(/\.\.\.$/, "", t); a=""}
     /^Testing with /{a=""}
     /^!!! WARNING: Illegal (array )?allocation of [0-9]+ bytes$/{a=a "+" $(NF-1)}
     /^!!! WARNING: Illegal (array )?deletion$/{a=a "-"}
     /^!!! Test [0-9]+ failed: /{m=$0; sub(/^!!! Test [0-9]+ failed: /, "", m); print t "\t" m "\t" a}' "$log" >"$work/failures.txt"

# Two known limits of JUCE's LV2 host, not faults of the plug-in:
#
# 1. "Plugin state restoration": JUCE's LV2 host caches the values of parameters carried as
# LV2 patch properties and refreshes them after a state restore only from control ports
# (updateFromControlPorts in its juce_LV2PluginFormat.cpp). The test sets each parameter,
# restores the saved state and reads the parameter back from that cache at once: it gets
# the value it had just set, whatever the plug-in now holds. It passes only when the test
# before it left those same values (as "Plugin state" does in the default order), so
# repeated, randomised runs report it. The plug-in is right: in the same test pluginval
# reads the plug-in's state back and finds it equal to the restored one (else "Returned
# state differs from that set by host", never excused here), and host.state_restore_running
# restores a state over 38 changed parameters in a running instance through lilv and reads
# every restored value back from the plug-in.
#
# 2. "Allocations during process": JUCE's LV2 host makes a new plug-in instance and restores
# its state in every prepareToPlay; the new instance reports each restored parameter on its
# first run, as it must, and the host copies every event the plug-in sends into a buffer
# for the plug-in's UI, 8 KB reserved and emptied by a 60 Hz timer (Messages::pushMessage).
# Three or four prepares within one tick fill it, and it grows inside the host's
# processBlock: one allocation of twice its 8 KB contents and one deletion. The plug-in's
# own allocations are not even seen there (pluginval's operator new is not exported to the
# plug-in), and host.run_allocates_nothing counts every allocation of the plug-in's run() in
# a real host (lilv), restores and re-instantiation included: none.
host_limit() {
  case $1 in
    "Plugin state restoration")
      [[ $2 =~ ^[[:print:]]+\ not\ restored\ on\ setStateInformation\ --\ Expected\ value\ \ within\ 0\.1\ of:\ [-0-9.e]+,\ Actual\ value:\ [-0-9.e]+$ ]] ;;
    "Allocations during process")
      [[ $2 =~ ^Allocations\ occurred\ in\ audio\ thread:\ ([0-9]+)$ ]] || return 1
      local count=${BASH_REMATCH[1]} grown=0 size
      [[ $3 =~ ^(\+[0-9]+-)+$ ]] || return 1
      for size in $(tr -- '+-' ' \n' <<<"$3"); do
        [ "$size" -ge 16368 ] || return 1
        grown=$((grown + 1))
      done
      [ "$count" -eq $((2 * grown)) ] ;;
    *) return 1 ;;
  esac
}
real=0
excused=0
while IFS=$'\t' read -r test message allocations; do
  if host_limit "$test" "$message" "$allocations"; then
    excused=$((excused + 1))
  else
    echo "pluginval: $test: $message${allocations:+ (allocations $allocations)}" >&2
    real=$((real + 1))
  fi
done <"$work/failures.txt"

# Exit status 1 is failed checks; anything else non-zero is a crash or a time-out.
if [ "$status" -ne 0 ] && { [ "$status" -ne 1 ] || [ ! -s "$work/failures.txt" ]; }; then
  tail -40 "$log" >&2
  fail "pluginval ended with status $status in: $(grep '^Starting tests in' "$log" | tail -1)"
fi
[ "$real" -eq 0 ] || { tail -60 "$log" >&2; fail "$real pluginval check(s) failed"; }

# Every test that started also ended, and the editor tests (they need the display) ran in
# every repeat.
started=$(grep -c '^Starting tests in: ' "$log" || true)
ended=$(grep -c -e '^Completed tests in ' -e '^FAILED!! ' "$log" || true)
[ "$started" -eq "$ended" ] || fail "$started pluginval tests started, $ended ended"
for test in "Editor" "Open editor whilst processing" "Editor Automation" "Editor stress"; do
  runs=$(grep -c -x "Completed tests in pluginval / $test" "$log" || true)
  [ "$runs" -eq "$repeat" ] || fail "\"$test\" completed $runs times, not $repeat"
done
if [ "$status" -eq 0 ]; then
  [ "$(tail -n1 "$log")" = SUCCESS ] || fail "pluginval exited 0 without SUCCESS"
  pass "pluginval, strictness 10, $repeat run(s), $started tests: every test passed"
else
  pass "pluginval, strictness 10, $repeat run(s), $started tests: every test passed but $excused" \
    "check(s) excused as limits of JUCE's LV2 host:" \
    "$(cut -f1 "$work/failures.txt" | sort | uniq -c | sed 's/^ *//' | paste -sd, - | sed 's/,/, /g')"
fi
