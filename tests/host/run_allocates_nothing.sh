#!/usr/bin/env bash
# The plug-in's run() makes no heap call in a real host (lilv, with a counting allocator
# preloaded), in the ways a host drives it: at each rate and block size a fresh instance
# restored from a saved state before its first run (as hosts re-create a plug-in for a new
# rate), parameters changed mid-file, a state restored into the running instance, and the
# side-chain left unconnected.
source "$(dirname "$0")/lib/common.bash"
: "${EMRA_RUN_ALLOC_COUNTER:?EMRA_RUN_ALLOC_COUNTER must name the counting allocator library}"

"$EMRA_RENDER" -d 0.1 "${off_default_args[@]}" -s "$work/off.ttl" "$work/off.wav" 2>/dev/null || fail "saving a state"
"$EMRA_RENDER" -d 0.1 -s "$work/defaults.ttl" "$work/defaults.wav" 2>/dev/null || fail "saving the default state"

# counted_render ARGS...: renders; prints the number of heap calls made inside run().
counted_render() {
  LD_PRELOAD="$EMRA_RUN_ALLOC_COUNTER" "$EMRA_RENDER" "$@" "$work/out.wav" 2>"$work/render.log" \
    || { cat "$work/render.log" >&2; fail "render $* failed"; }
  sed -n 's/^run() heap calls: //p' "$work/render.log"
}

for rate in 44100 48000 96000; do
  for block in 64 128 256 512 1024; do
    length=(-r "$rate" -d 0.3 -b "$block")
    calls=$(counted_render "${length[@]}" -l "$work/off.ttl" -p delayTime=0.2@5000 -p effectMode=1@9000 -p cvLevel=0.9@9000)
    [ "$calls" = 0 ] || fail "$rate Hz, blocks of $block, restored before the first run: $calls heap calls in run()"
    calls=$(counted_render "${length[@]}" "${off_default_args[@]}" -l "$work/defaults.ttl@7000" --no-cv-port)
    [ "$calls" = 0 ] || fail "$rate Hz, blocks of $block, restored while running: $calls heap calls in run()"
  done
done
pass "no heap call in run() at 3 rates and 5 block sizes, with restores, parameter changes and no CV port"
