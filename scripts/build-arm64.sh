#!/usr/bin/env bash
# Cross-builds EMRA for 64-bit ARM Linux (aarch64: Raspberry Pi 4/5, Zynthian, arm boards and
# laptops) on a Debian 12 or 13 x86-64 machine: the engine, the LV2 and VST3 plug-ins,
# emra-render and the tests, from this CMake project with cmake/aarch64-linux-gnu.cmake.
# First it installs what it needs, each package by name (as root, or through sudo):
# crossbuild-essential-arm64, qemu-user-static, and the arm64 development packages beside
# the native ones through multiarch (dpkg --add-architecture arm64). JUCE 8 comes as for the
# x86 build (cmake/Juce8.cmake): Debian's juce-modules-source where it is installed, else
# fetched into the build folder (7 MB; on Debian 13 too, as this script does not install
# it). Programs the build runs (JUCE's manifest helpers, the preset exporter) are arm64
# programs and run through qemu-aarch64-static.
#
# usage: scripts/build-arm64.sh [-j N] [--no-deps] [BUILD] [-- CMAKE_OPTION...]
#   -j N        parallel jobs (default: what nproc says)
#   --no-deps   install nothing (everything is there already)
#   BUILD       the build folder; default build-arm64/ in the repository
#   CMAKE_OPTION  further configure options, e.g. -DEMRA_JUCE_ROOT=DIR or -DEMRA_LTO=OFF
# Results: BUILD/EMRA_artefacts/Release/LV2/EMRA.lv2, BUILD/EMRA_artefacts/Release/VST3/EMRA.vst3,
# BUILD/tools/lv2render/emra-render. On Debian 13 (glibc 2.41) the engine's vector maths use
# glibc's Advanced SIMD forms; on Debian 12 (glibc 2.36, which has none) the scalar functions.
# scripts/long-checks/arm64-under-emulation.sh runs the tests and a render under emulation.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs="" deps=1 build="$repo/build-arm64" cmake_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -j) jobs=${2:?-j needs a number}; shift 2 ;;
    --no-deps) deps=0; shift ;;
    --) shift; cmake_options=("$@"); break ;;
    -*) echo "build-arm64: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
source "$repo/scripts/lib/env.bash"
source "$repo/scripts/lib/debian-packages.bash"
jobs=${jobs:-$(nproc)}
say() { echo "build-arm64: $*"; }

[ "$(dpkg --print-architecture)" = amd64 ] || { say "this cross build runs on an x86-64 (amd64) Debian" >&2; exit 1; }

# The arm64 half of what scripts/install-deps.sh installs for the x86 build: the headers and
# libraries the plug-in, emra-render, the tests and the benchmarks link.
arm64_packages=(
  libc6-dev libstdc++6 libx11-dev libxext-dev libxrender-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxcomposite-dev libfreetype-dev libfontconfig1-dev libjpeg-dev libpng-dev zlib1g-dev
  lv2-dev liblilv-dev libsndfile1-dev libgtest-dev libbenchmark-dev
)
host_packages=(crossbuild-essential-arm64 qemu-user-static cmake make pkg-config git ca-certificates patch)

if [ "$deps" = 1 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { say "run as root, or install sudo" >&2; exit 1; }
    sudo=(sudo)
  fi
  wanted=("${host_packages[@]}")
  for p in "${arm64_packages[@]}"; do wanted+=("$p:arm64"); done
  missing=()
  for p in "${wanted[@]}"; do
    package_installed "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
      say "adding arm64 as a foreign architecture (multiarch)"
      "${sudo[@]}" dpkg --add-architecture arm64
    fi
    say "installing ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

for tool in aarch64-linux-gnu-g++ qemu-aarch64-static cmake; do
  command -v "$tool" >/dev/null || { say "$tool is missing (run without --no-deps)" >&2; exit 1; }
done
[ -e /lib/ld-linux-aarch64.so.1 ] || { say "no arm64 C library for the emulator (libc6:arm64)" >&2; exit 1; }

say "configuring $build"
mkdir -p "$build"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/aarch64-linux-gnu.cmake" "${cmake_options[@]}" >"$build/configure.log" 2>&1 \
  || { tail -30 "$build/configure.log" >&2; say "configure failed (log: $build/configure.log)" >&2; exit 1; }
grep -q 'SOLDRA_AARCH64_LIBMVEC:INTERNAL=1' "$build/CMakeCache.txt" \
  && say "vector maths: glibc's Advanced SIMD forms (libmvec)" \
  || say "vector maths: the scalar functions (this C library has no aarch64 libmvec tanhf)"
say "building with $jobs jobs"
cmake --build "$build" --parallel "$jobs"
file=$build/EMRA_artefacts/Release/LV2/EMRA.lv2
[ -f "$file/manifest.ttl" ] || { say "no manifest.ttl in $file" >&2; exit 1; }
say "built $file, $build/EMRA_artefacts/Release/VST3/EMRA.vst3 and $build/tools/lv2render/emra-render (aarch64)"
