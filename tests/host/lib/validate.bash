# Shared by the validator tests (after common.bash): emra-validate on one format of the
# plug-in, on a private X display with a scratch HOME, every check in a random order.
# EMRA_VALIDATE_REPEAT=N runs N random orders; EMRA_VALIDATE_SEED=S replays the order (and
# the random values) of the run that printed seed S.
: "${EMRA_VALIDATE:?EMRA_VALIDATE must name the emra-validate tool}"
source "$(dirname "${BASH_SOURCE[0]}")/servers.bash"

# run_validator FORMAT-ARGS...: fails unless every check passed in every run, and every check
# ran in every run (none left out).
run_validator() {
  scratch_home "$work"
  # Global, not local: the EXIT trap runs after this function has returned.
  xvfb_pid=""
  trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  start_xvfb xvfb_pid 1920x1080x24

  local repeat=${EMRA_VALIDATE_REPEAT:-1} args=("$@") status=0 log="$work/validate.log"
  args+=(--repeat "$repeat")
  [ -n "${EMRA_VALIDATE_SEED:-}" ] && args+=(--seed "$EMRA_VALIDATE_SEED")
  "$EMRA_VALIDATE" "${args[@]}" </dev/null >"$log" 2>&1 || status=$?
  grep -E '^(seed|PASS|FAIL|FAILED|SUCCESS)' "$log" | sed 's/^/  /'
  [ "$status" -eq 0 ] || { tail -40 "$log" >&2; fail "emra-validate exited $status: $(grep '^FAILED' "$log" || tail -1 "$log")"; }
  local check runs
  for check in describe lifecycle audio state parameters editor; do
    runs=$(grep -c "^PASS $check " "$log" || true)
    [ "$runs" -eq "$repeat" ] || fail "the check \"$check\" passed in $runs of $repeat runs"
  done
  pass "emra-validate: $repeat run(s) in random order, all six checks passed in each ($(grep -m1 '^seed' "$log" | cut -d: -f1))"
}
