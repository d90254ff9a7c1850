# Shared by the validator tests (after common.bash): where the fixture host.pluginval_build
# puts pluginval, and a run of it on a private X display with a scratch HOME, so the editor
# tests have a screen and pluginval's settings and crash logs stay in the scratch folder.
: "${EMRA_PLUGINVAL:?EMRA_PLUGINVAL must name the pluginval the build fixture makes}"
: "${EMRA_PLUGINVAL_SOURCE:?EMRA_PLUGINVAL_SOURCE must name the folder of the pluginval build script}"
: "${EMRA_JUCE_ROOT:?EMRA_JUCE_ROOT must name the JUCE tree the plug-in is built from}"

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
  exec 3<>"$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  local number
  number=$(head -n1 "$work/display" | tr -dc '0-9')
  [ -n "$number" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$number"
}

# run_pluginval LOG ARGS...: runs the validator, its whole output in LOG; returns its status.
run_pluginval() {
  local log=$1
  shift
  [ -x "$EMRA_PLUGINVAL" ] || fail "no pluginval at $EMRA_PLUGINVAL (the host.pluginval_build test makes it)"
  "$EMRA_PLUGINVAL" "$@" </dev/null >"$log" 2>&1
}
