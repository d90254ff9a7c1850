#!/usr/bin/env bash
# Builds and runs the whole test suite (unit, engine, editor under Xvfb, real hosts).
# Exits non-zero on any failure.
#
# usage: scripts/test.sh
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
source "$(dirname "$0")/lib/env.bash"
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# The editor tests need an X server.
source "$root/scripts/lib/xvfb.bash"

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900
