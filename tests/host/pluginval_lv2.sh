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

# Each failure as "TEST<tab>MESSAGE", TEST being the pluginval test it happened in.
awk '/^Starting tests in: pluginval \/ /{t=$0; sub(/^Starting tests in: pluginval \/ /, "", t); sub(/\.\.\.$/, "", t)}
     /^!!! Test [0-9]+ failed: /{m=$0; sub(/^!!! Test [0-9]+ failed: /, "", m); print t "\t" m}' "$log" >"$work/failures.txt"

# The known limit: JUCE's LV2 host caches the values of parameters carried as LV2 patch
# properties and refreshes them after a state restore only from control ports (see
# updateFromControlPorts in its juce_LV2PluginFormat.cpp). "Plugin state restoration" sets
# each parameter, restores the saved state, and reads the parameter back from that cache
# at once: it gets the value it had just set, whatever the plug-in now holds. It passes
# only when the previous test happened to leave those same values (as "Plugin state" does
# in the default order), so repeated, randomised runs report it. The plug-in itself is
# right: in the same test pluginval reads the plug-in's state back and finds it equal to
# the restored one (else "Returned state differs from that set by host", never excused
# here), and host.state_restore_running restores a state over 38 changed parameters in a
# running instance through lilv and reads every restored value back from the plug-in.
host_limit() {
  [ "$1" = "Plugin state restoration" ] \
    && [[ $2 =~ ^[[:print:]]+\ not\ restored\ on\ setStateInformation\ --\ Expected\ value\ \ within\ 0\.1\ of:\ [-0-9.e]+,\ Actual\ value:\ [-0-9.e]+$ ]]
}
real=0
excused=0
while IFS=$'\t' read -r test message; do
  if host_limit "$test" "$message"; then
    excused=$((excused + 1))
  else
    echo "pluginval: $test: $message" >&2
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
    "\"Plugin state restoration\" read-back(s) of JUCE's host cache"
fi
