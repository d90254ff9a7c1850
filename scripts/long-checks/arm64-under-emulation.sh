#!/usr/bin/env bash
# EMRA on arm64, checked on an x86-64 Debian 12 or 13 machine through qemu-aarch64-static:
#  1. scripts/build-arm64.sh cross-builds everything (installing what it needs);
#  2. the engine tests (the equivalence tests against the reference engine among them), the
#     processor tests and the editor tests (on a private Xvfb) run as arm64 programs under
#     the emulator: ctest in the arm64 build, all but the real-host scripts (they drive x86
#     hosts) and the soak;
#  3. the built arm64 LV2 bundle renders programme material through the arm64 emra-render
#     (lilv, arm64, emulated), and each render must equal the x86 bundle's through the x86
#     emra-render within the engine's limits: error energy at most -100 dB and a peak
#     difference of at most 1e-5, or 1e-4 where the modulation takes a vector sine (the
#     ensemble, the sine LFO);
#  4. scripts/arm64-instruction-mix.sh counts what the arm64 engine executes per sample (a
#     figure, not a check).
# About 15 to 25 minutes on 8 processors.
#
# usage: scripts/long-checks/arm64-under-emulation.sh [-j N] [--no-build] [--no-tests] [--x86 BUILD] [ARM64_BUILD]
#   -j N        parallel jobs (default 8)
#   --no-build  use the builds as they are
#   --no-tests  skip step 2 (the renders and the count only)
#   --x86 BUILD the x86 build with EMRA.lv2 and emra-render (default build/; built when missing)
#   ARM64_BUILD default build-arm64/
# Needs python3 and sox (the x86 suite's dependencies, scripts/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=8 build_first=1 tests=1 x86="$root/build" arm="$root/build-arm64"
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -j) jobs=${2:?-j needs a number}; shift 2 ;;
    --no-build) build_first=0; shift ;;
    --no-tests) tests=0; shift ;;
    --x86) x86=${2:?--x86 needs a folder}; shift 2 ;;
    -*) echo "arm64-under-emulation: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) arm=$1; shift ;;
  esac
done
source "$root/scripts/lib/env.bash"
say() { echo "arm64-under-emulation: $*"; }
fail() { say "FAILED: $*" >&2; exit 1; }
for tool in python3 sox; do command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"; done

if [ "$build_first" = 1 ]; then
  "$root/scripts/build-arm64.sh" -j "$jobs" "$arm"
  if [ ! -x "$x86/tools/lv2render/emra-render" ]; then
    say "building the x86 bundle and emra-render in $x86"
    cmake -S "$root" -B "$x86" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$x86" --parallel "$jobs" --target EMRA_LV2 emra-render
fi
# Absolute folders: lilv takes no relative LV2_PATH.
x86=$(cd "$x86" && pwd) arm=$(cd "$arm" && pwd)
qemu=(qemu-aarch64-static)
arm_render="$arm/tools/lv2render/emra-render" x86_render="$x86/tools/lv2render/emra-render"
arm_bundles="$arm/EMRA_artefacts/Release/LV2" x86_bundles="$x86/EMRA_artefacts/Release/LV2"
for f in "$arm_render" "$arm_bundles/EMRA.lv2/manifest.ttl" "$x86_render" "$x86_bundles/EMRA.lv2/manifest.ttl"; do
  [ -e "$f" ] || fail "$f is missing: build first"
done

# A private X server for the editor tests, and for the renders too: JUCE's start-up in the
# plug-in opens a display (":0.0" when none is named), and another one may come and go.
unset DISPLAY
source "$root/scripts/lib/xvfb.bash"
work=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null; wait "${xvfb_pid:-}" 2>/dev/null; rm -f "${xvfb_display_file:-}"; rm -rf "$work"' EXIT

if [ "$tests" = 1 ]; then
  say "2. the tests under emulation (ctest in $arm)"
  ctest --test-dir "$arm" --exclude-regex '^(host\.|Soak\.)' --output-on-failure \
    --parallel "$jobs" --timeout 1800 || fail "tests under emulation"
fi

say "3. renders of the arm64 bundle against the x86 bundle"
# Ten seconds of tones and noise: moderate, then loud enough to drive the saturation,
# then digital silence (the idle paths) and a quiet tail; and a slow CV sweep.
f32=(-b 32 -e floating-point)
sox -R -V1 -r 48000 -n -c 2 "${f32[@]}" "$work/tones.wav" synth 3 sine 220 sine 331 vol 0.3
sox -R -V1 -r 48000 -n -c 2 "${f32[@]}" "$work/noise.wav" synth 3 pinknoise vol 0.5
sox -R -V1 -m "$work/tones.wav" "$work/noise.wav" "${f32[@]}" "$work/mix.wav"
sox -R -V1 "$work/mix.wav" "${f32[@]}" "$work/moderate.wav" vol 0.5
sox -R -V1 "$work/mix.wav" "${f32[@]}" "$work/loud.wav" vol 4
sox -R -V1 -r 48000 -n -c 2 "${f32[@]}" "$work/silence.wav" trim 0 2
sox -R -V1 "$work/mix.wav" "${f32[@]}" "$work/quiet.wav" trim 0 2 vol 0.05
sox -R -V1 "$work/moderate.wav" "$work/loud.wav" "$work/silence.wav" "$work/quiet.wav" "$work/in.wav"
sox -R -V1 -r 48000 -n -c 1 "${f32[@]}" "$work/cv.wav" synth 10 sine 0.7 vol 0.9

# name | limit for the peak difference | emra-render options. The LFO's default shape is the
# sine; the 1e-5 cases take another.
cases=(
  "default|1e-4|"
  "delay-triangle|1e-5|-p effectMode=0 -p shape=1 -p feedback=0.7"
  "delay-long-range|1e-5|-p effectMode=0 -p shape=2 -p range=1 -p delayTime=0.75 -p feedback=0.6"
  "flanger-negative|1e-5|-p effectMode=1 -p shape=1 -p negative=1 -p resonance=0.8"
  "ensemble|1e-4|-p effectMode=2"
  "sine-lfo-cross|1e-4|-p effectMode=0 -p shape=0 -p amount=0.5 -p cross=1 -p feedback=0.8"
  "valves-both-paths|1e-5|-p effectMode=0 -p shape=3 -p tubePath=2 -p filterPath=2 -p overdrive=0.8"
  "cv-in|1e-5|-p effectMode=1 -p shape=1 -p cvLevel=0.8 -c $work/cv.wav"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name limit options <<<"$entry"
  # shellcheck disable=SC2086 # the options are words
  LV2_PATH="$x86_bundles" "$x86_render" $options "$work/in.wav" "$work/x86-$name.wav" 2>"$work/x86-$name.log" \
    || { cat "$work/x86-$name.log" >&2; fail "$name: the x86 render"; }
  # shellcheck disable=SC2086
  LV2_PATH="$arm_bundles" "${qemu[@]}" "$arm_render" $options "$work/in.wav" "$work/arm-$name.wav" 2>"$work/arm-$name.log" \
    || { cat "$work/arm-$name.log" >&2; fail "$name: the arm64 render"; }
  for side in x86 arm; do sox -R -V1 "$work/$side-$name.wav" -t f32 "$work/$side-$name.f32"; done
  python3 - "$work/x86-$name.f32" "$work/arm-$name.f32" "$name" "$limit" <<'EOF' || fail "$name: the arm64 render differs from the x86 one"
import array, math, sys
def samples(path):
    a = array.array("f")
    with open(path, "rb") as f:
        a.frombytes(f.read())
    return a
ref, got, name, limit = samples(sys.argv[1]), samples(sys.argv[2]), sys.argv[3], float(sys.argv[4])
if len(ref) != len(got) or not ref:
    sys.exit(f"  {name}: {len(got)} samples, the x86 render has {len(ref)}")
peak = max(abs(a - b) for a, b in zip(ref, got))
error = sum((a - b) ** 2 for a, b in zip(ref, got))
energy = sum(a * a for a in ref)
db = 10 * math.log10(error / energy) if error > 0 else -math.inf
print(f"  {name}: peak difference {peak:.3g} (limit {limit:g}), error energy {db:.1f} dB")
sys.exit(0 if peak <= limit and db <= -100 and energy > 0 else 1)
EOF
done

say "4. what the arm64 engine executes per sample"
# A figure, not a check.
"$root/scripts/arm64-instruction-mix.sh" "$arm" || say "note: the instruction mix could not be counted here"
say "passed"
