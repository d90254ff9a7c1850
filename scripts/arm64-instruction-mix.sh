#!/usr/bin/env bash
# What the arm64 build executes per sample, counted under qemu-aarch64-static: the emulator
# logs every block of guest code it translates and every time it runs one (-d
# in_asm,exec,nochain), only for the plug-in (libEMRA.so: the engine and JUCE's wrapper)
# and the maths libraries (libm, libmvec). Two renders of the default settings through the
# arm64 emra-render, of 0.25 s and 0.75 s, differ by 24,000 stereo frames: their difference
# per sample and channel is the steady cost, without start-up. Printed per library:
# instructions, and their mix (Advanced SIMD vector, scalar floating point, loads and
# stores, branches, other); libm's share is what the scalar maths cost. These are counts of
# instructions, not timings: cycles, caches and the pipelines of real arm64 cores are not
# measured here.
#
# usage: scripts/arm64-instruction-mix.sh [ARM64_BUILD] [-- EMRA_RENDER_OPTION...]
#   ARM64_BUILD  default build-arm64/ (scripts/build-arm64.sh)
#   options      given to both renders, e.g. -p effectMode=2 for the ensemble
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-arm64" options=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    --) shift; options=("$@"); break ;;
    *) build=$1; shift ;;
  esac
done
build=$(cd "$build" && pwd)
render="$build/tools/lv2render/emra-render"
export LV2_PATH="$build/EMRA_artefacts/Release/LV2"
[ -x "$render" ] && [ -d "$LV2_PATH/EMRA.lv2" ] || { echo "arm64-instruction-mix: build $build first (scripts/build-arm64.sh)" >&2; exit 1; }
# With the address space not randomised (setarch -R): qemu 10 (Debian 13) maps the guest's
# libraries where the host's mmap puts them, anew in every run otherwise.
qemu=(setarch "$(uname -m)" -R qemu-aarch64-static)
# On a private X server: JUCE's start-up in the plug-in opens a display (":0.0" when none is
# named), and one that goes away mid-render ends the render.
unset DISPLAY
source "$root/scripts/lib/xvfb.bash"
work=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null; wait "${xvfb_pid:-}" 2>/dev/null; rm -f "${xvfb_display_file:-}"; rm -rf "$work"' EXIT

# Where the libraries land, from the loader's own report (LD_DEBUG=files). The layout
# depends on the render's length and may differ from run to run (threads mapping their
# stacks first), so each traced run reports its own, and is run again, at most five times,
# until it matches the ranges its trace was limited to.
libraries() {
  awk '/file=.*generating link map/ { match($0, /file=[^ ]*/); f = substr($0, RSTART + 5, RLENGTH - 5); next }
       f != "" && /base:/ { for (i = 1; i <= NF; ++i) { if ($i == "base:") b = $(i + 1); if ($i == "size:") s = $(i + 1) }
                            n = split(f, p, "/"); print p[n], b, s; f = "" }' "$1" \
    | awk '$1 ~ /^(libEMRA\.so|libm\.so\.6|libmvec\.so\.1)$/' | sort -u
}
for seconds in 0.25 0.75; do
  "${qemu[@]}" -E LD_DEBUG=files "$render" "${options[@]}" -d "$seconds" "$work/probe.wav" 2>"$work/libraries.txt" >/dev/null
  ranges=$(libraries "$work/libraries.txt")
  for attempt in 1 2 3 4 5; do
    [ -n "$ranges" ] || { echo "arm64-instruction-mix: found no libEMRA.so in the loader's list" >&2; exit 1; }
    filter=$(awk '{ printf "%s%s+%s", (NR > 1 ? "," : ""), $2, $3 }' <<<"$ranges")
    "${qemu[@]}" -E LD_DEBUG=files -d in_asm,exec,nochain -dfilter "$filter" -D "$work/trace-$seconds.log" \
      "$render" "${options[@]}" -d "$seconds" "$work/out-$seconds.wav" >/dev/null 2>"$work/libraries.txt"
    now=$(libraries "$work/libraries.txt")
    [ "$now" != "$ranges" ] || break
    [ "$attempt" -lt 5 ] || { echo "arm64-instruction-mix: the libraries moved in every run" >&2; exit 1; }
    ranges=$now
  done
  echo "$ranges" >"$work/ranges-$seconds.txt"
done

python3 - "$work/trace-0.25.log" "$work/trace-0.75.log" 24000 <<'EOF'
import re, sys
def ranges_of(trace):
    with open(trace.replace("trace-", "ranges-").replace(".log", ".txt")) as f:
        return [(name, int(base, 16), int(size, 16)) for name, base, size in (l.split() for l in f if l.strip())]
vector = re.compile(r"\bv\d+\.\d*[bhsd]\b|\bv\d+\.[bhsd]\[")
scalar_fp = re.compile(r"\b[hsd]\d+\b")
kinds = ["vector", "scalar float", "load/store", "branch", "other"]

def kind(mnemonic, operands):
    if vector.search(operands):
        return "vector"
    if mnemonic.startswith(("ld", "st")):
        return "load/store"
    if mnemonic in ("b", "bl", "br", "blr", "ret", "cbz", "cbnz", "tbz", "tbnz") or mnemonic.startswith("b."):
        return "branch"
    if (mnemonic.startswith("f") or mnemonic in ("scvtf", "ucvtf")) and scalar_fp.search(operands):
        return "scalar float"
    return "other"

def library(pc, ranges):
    for name, base, size in ranges:
        if base <= pc < base + size:
            return name
    return "other"

def count(path):
    blocks, runs = {}, {}
    current = None
    insn = re.compile(r"^0x([0-9a-f]+):\s+[0-9a-f]{8}\s+(\S+)\s*(.*)$")
    trace = re.compile(r"^Trace \d+: 0x[0-9a-f]+ \[[0-9a-f]+/([0-9a-f]+)/")
    with open(path, errors="replace") as log:
        for line in log:
            m = trace.match(line)
            if m:
                pc = int(m.group(1), 16)
                runs[pc] = runs.get(pc, 0) + 1
                current = None
                continue
            if line.startswith("IN:"):
                current = []
                continue
            m = insn.match(line)
            if m and current is not None:
                if not current:
                    blocks[int(m.group(1), 16)] = current
                current.append(kind(m.group(2), m.group(3)))
    totals = {}
    ranges = ranges_of(path)
    for pc, n in runs.items():
        lib = totals.setdefault(library(pc, ranges), dict.fromkeys(kinds, 0))
        for k in blocks.get(pc, []):
            lib[k] += n
    return totals

short, long_ = count(sys.argv[1]), count(sys.argv[2])
per = 2 * int(sys.argv[3])  # samples of both channels
names = sorted(set(short) | set(long_), key=lambda n: (n != "libEMRA.so", n))
rows = {}
for name in names:
    a, b = short.get(name, {}), long_.get(name, {})
    rows[name] = {k: (b.get(k, 0) - a.get(k, 0)) / per for k in kinds}
total = sum(sum(r.values()) for r in rows.values())
print("instructions per sample and channel (arm64 under qemu, default settings unless options were given)")
print(f"{'':14}{'all':>8}" + "".join(f"{k:>14}" for k in kinds))
for name in names:
    r = rows[name]
    all_ = sum(r.values())
    print(f"{name:14}{all_:8.1f}" + "".join(f"{r[k]:9.1f} {100 * r[k] / all_ if all_ else 0:3.0f}%" for k in kinds))
print(f"{'together':14}{total:8.1f}")
libm = sum(rows.get("libm.so.6", {}).values())
print(f"scalar maths (libm) share: {100 * libm / total:.0f} %")
EOF
