#!/usr/bin/env bash
# Fuzzes the host-state restore and the preset-file load with libFuzzer (clang, ASan and
# UBSan), and the built plug-ins' state decoding with their wrappers: the VST3 bundle's
# IComponent::setState and the LV2 bundle's restore(). Each target runs for SECONDS
# (default 600) from the seeds in tests/data/fuzz;
# crash inputs land in build-fuzz/artifacts and belong in tests/data/fuzz afterwards,
# where the test suite replays them.
# The targets' scratch files go to build-fuzz/tmp, emptied after the run.
# EMRA_JOBS sets the build's parallel jobs (default: one per core); EMRA_JUCE_ROOT names
# unpacked JUCE modules to build with (default: those the main build fetched, if any).
#
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#        TARGET: host_state, preset_file, vst3_state, lv2_restore (default: all four)
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
source "$(dirname "$0")/lib/env.bash"
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(host_state preset_file vst3_state lv2_restore)

case "$seconds" in *[!0-9]* | "") echo "fuzz: SECONDS must be a whole number (see --help)" >&2; exit 2 ;; esac

"$root/scripts/install-deps.sh" clang libclang-rt-dev
# The JUCE modules the main build fetched (Debian 12), if it did; else CMake finds its own.
juce_root=()
if [ -n "${EMRA_JUCE_ROOT:-}" ]; then juce_root=(-DEMRA_JUCE_ROOT="$EMRA_JUCE_ROOT")
elif [ -d "$root/build/_juce/usr" ]; then juce_root=(-DEMRA_JUCE_ROOT="$root/build/_juce"); fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMRA_FUZZ=ON \
  -DEMRA_TESTS=OFF -DEMRA_BENCH=OFF "${juce_root[@]}" >/dev/null
cmake --build "$build" --parallel "${EMRA_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/artifacts" "$build/tmp"
export TMPDIR="$build/tmp"
# The wrapper targets load the bundles built beside them, sanitized like them.
export EMRA_VST3="$build/EMRA_artefacts/RelWithDebInfo/VST3/EMRA.vst3"
export EMRA_BUNDLE="$build/EMRA_artefacts/RelWithDebInfo/LV2/EMRA.lv2"
trap 'rm -rf "$build/tmp"' EXIT
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  cp -n "$root/tests/data/fuzz/$t"/* "$corpus/" 2>/dev/null || true
  echo "fuzz: $t for $seconds s"
  if ! "$build/tests/fuzz/fuzz_$t" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
       -max_len=1200000 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" 2>"$build/$t.log"; then
    status=1
    echo "fuzz: $t FOUND A FAULT; see $build/$t.log and $build/artifacts"
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/$t.log" | sed "s/^/fuzz: $t /"
done
exit $status
