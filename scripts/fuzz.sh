#!/usr/bin/env bash
# Fuzzes the host-state restore and the preset-file load with libFuzzer (clang, ASan and
# UBSan). Each target runs for SECONDS (default 600) from the seeds in tests/data/fuzz;
# crash inputs land in build-fuzz/artifacts and belong in tests/data/fuzz afterwards,
# where the test suite replays them.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      TARGET: host_state, preset_file
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(host_state preset_file)

"$root/scripts/install-deps.sh"
command -v clang++ >/dev/null || { apt-get install -y -q clang libclang-rt-14-dev >/dev/null; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMRA_FUZZ=ON \
  -DEMRA_TESTS=OFF -DEMRA_BENCH=OFF -DEMRA_JUCE_ROOT="$root/build/_juce" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/artifacts"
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
