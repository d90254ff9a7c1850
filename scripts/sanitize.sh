#!/usr/bin/env bash
# Builds the test suite with sanitizers and runs it.
#
#   scripts/sanitize.sh                       ASan + UBSan, the whole suite (real-host tests excepted:
#                                             a sanitized plug-in cannot load into an unsanitized host)
#   scripts/sanitize.sh thread [REGEX]        TSan, the tests matching REGEX (default: the editor
#                                             opening and closing while audio runs, host state
#                                             restored while presets are applied (a long run),
#                                             and the soak)
# EMRA_JOBS sets the build's parallel jobs (default: one per core).
#
# usage: scripts/sanitize.sh [thread [REGEX]]
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
source "$(dirname "$0")/lib/env.bash"
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-address,undefined}
case "$mode" in
  -*)     echo "sanitize: unknown option $mode (see --help)" >&2; exit 2 ;;
  thread) build="$root/build-tsan"; filter=${2:-'EditorWhileAudioRuns|HostStateRace|Soak'}
          export EMRA_STATE_RACE_ROUNDS=${EMRA_STATE_RACE_ROUNDS:-10000} ;;
  *)      build="$root/build-asan"; filter=${2:-'.'} ;;
esac

"$root/scripts/install-deps.sh"
# The JUCE modules the main build fetched (Debian 12), if it did; else CMake finds its own.
juce_root=()
[ ! -d "$root/build/_juce/usr" ] || juce_root=(-DEMRA_JUCE_ROOT="$root/build/_juce")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMRA_SANITIZE="$mode" -DEMRA_BENCH=OFF \
  "${juce_root[@]}" >/dev/null
cmake --build "$build" --parallel "${EMRA_JOBS:-$(nproc)}"
source "$root/scripts/lib/xvfb.bash"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --test-dir "$build" --output-on-failure --parallel "${EMRA_JOBS:-$(nproc)}" -R "$filter" -E '^host\.'
