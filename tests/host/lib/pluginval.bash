# Shared by the validator tests (after common.bash): where the fixture host.pluginval_build
# puts pluginval, and a run of it on a private X display with a scratch HOME, so the editor
# tests have a screen and pluginval's settings and crash logs stay in the scratch folder.
# EMRA_PLUGINVAL_REPEAT=N runs the tests N times in random order; EMRA_PLUGINVAL_SEED fixes
# pluginval's random seed (each run prints the one it used).
: "${EMRA_PLUGINVAL:?EMRA_PLUGINVAL must name the pluginval the build fixture makes}"
: "${EMRA_PLUGINVAL_SOURCE:?EMRA_PLUGINVAL_SOURCE must name the folder of the pluginval build script}"
: "${EMRA_JUCE_ROOT:?EMRA_JUCE_ROOT must name the JUCE tree the plug-in is built from}"
source "$(dirname "${BASH_SOURCE[0]}")/servers.bash"

# The scratch HOME and XDG folders of every process the validator tests start.
use_scratch_home() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
  export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# A virtual screen on a free display number; stopped when the test ends.
xvfb_pid=""
start_private_display() {
  trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  start_xvfb xvfb_pid 1920x1080x24
}

# run_pluginval LOG ARGS...: runs the validator, its whole output in LOG; returns its status.
run_pluginval() {
  local log=$1
  shift
  [ -x "$EMRA_PLUGINVAL" ] || fail "no pluginval at $EMRA_PLUGINVAL (the host.pluginval_build test makes it)"
  "$EMRA_PLUGINVAL" "$@" </dev/null >"$log" 2>&1
}

# validate_with_pluginval PLUGIN EXCUSED: pluginval at strictness 10 on PLUGIN (a bundle
# path), editor tests included; fails unless every check passes or EXCUSED (a function
# called with TEST MESSAGE ALLOCATIONS, see below) names it a known limit of the host.
validate_with_pluginval() {
  if [ ! -x "$EMRA_PLUGINVAL" ] && [ ! -f "$EMRA_PLUGINVAL_SOURCE/build.sh" ]; then
    echo "SKIP: no pluginval, and no source to build it from at $EMRA_PLUGINVAL_SOURCE"
    exit 77
  fi
  local plugin excused_fn=$2 repeat=${EMRA_PLUGINVAL_REPEAT:-1} status=0 log="$work/pluginval.log"
  plugin=$(cd "$1" && pwd)
  use_scratch_home
  start_private_display
  local args=(--validate "$plugin" --strictness-level 10 --timeout-ms 300000)
  [ "$repeat" -gt 1 ] && args+=(--repeat "$repeat" --randomise)
  [ -n "${EMRA_PLUGINVAL_SEED:-}" ] && args+=(--random-seed "$EMRA_PLUGINVAL_SEED")
  run_pluginval "$log" "${args[@]}" || status=$?
  grep -m1 '^Random seed:' "$log" || true

  # Each failure as "TEST<tab>MESSAGE<tab>ALLOCATIONS", TEST being the pluginval test it
  # happened in and ALLOCATIONS the allocations its allocation guard reported since the
  # last "Testing with" line ("+SIZE" for each, "-" for each deletion).
  awk '/^Starting tests in: pluginval \/ /{t=$0; sub(/^Starting tests in: pluginval \/ /, "", t); sub(/\.\.\.$/, "", t); a=""}
       /^Testing with /{a=""}
       /^!!! WARNING: Illegal (array )?allocation of [0-9]+ bytes$/{a=a "+" $(NF-1)}
       /^!!! WARNING: Illegal (array )?deletion$/{a=a "-"}
       /^!!! Test [0-9]+ failed: /{m=$0; sub(/^!!! Test [0-9]+ failed: /, "", m); print t "\t" m "\t" a}' \
    "$log" >"$work/failures.txt"
  local real=0 excused=0 test message allocations
  while IFS=$'\t' read -r test message allocations; do
    if "$excused_fn" "$test" "$message" "$allocations"; then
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
  local started ended runs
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
      "check(s) excused as limits of the host:" \
      "$(cut -f1 "$work/failures.txt" | sort | uniq -c | sed 's/^ *//' | paste -sd, - | sed 's/,/, /g')"
  fi
}
