#!/usr/bin/env bash
# pluginval, which hosts VST3 through JUCE, validates EMRA.vst3 at strictness 10 with its
# editor tests on a virtual screen: scanning, opening, programs, processing at every rate
# and block size, state, automation, parameter fuzzing, threads, buses and the editor.
source "$(dirname "$0")/lib/common.bash"
: "${EMRA_VST3:?EMRA_VST3 must name the built EMRA.vst3 bundle}"
: "${EMRA_PLUGINVAL:?EMRA_PLUGINVAL must name the pluginval binary}"
[ -x "$EMRA_PLUGINVAL" ] || fail "pluginval is not built (host.pluginval_build builds it)"
vst3=$(cd "$EMRA_VST3" && pwd)

xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" TMPDIR="$work"
mkdir -p "$HOME"
exec 3<>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display" | tr -dc '0-9')"
[ "$DISPLAY" != ":" ] || fail "Xvfb did not start"

status=0
"$EMRA_PLUGINVAL" --validate "$vst3" --strictness-level 10 --timeout-ms 600000 >"$work/pluginval.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! grep -q '^SUCCESS$' "$work/pluginval.log"; then
  grep -E 'FAILED|!!!' "$work/pluginval.log" | head -20 >&2 || true
  fail "pluginval exit status $status, last test started: $(grep 'Starting tests in' "$work/pluginval.log" | tail -1)"
fi
for test in "Editor" "Open editor whilst processing" "Editor Automation" "Editor stress" \
            "Plugin state restoration" "Fuzz parameters" "Allocations during process"; do
  grep -qxF "Completed tests in pluginval / $test" "$work/pluginval.log" || fail "pluginval did not run \"$test\""
done
pass "pluginval passes EMRA.vst3 at strictness 10, editor tests included"
