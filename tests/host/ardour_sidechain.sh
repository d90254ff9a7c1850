#!/usr/bin/env bash
# "CV In" is declared a side-chain (lv2:isSideChain, in a group that is pg:sideChainOf the
# main input), so Ardour (headless, the installed ardourN-lua) leaves it unconnected on a mono track as
# on a stereo one, instead of feeding it the track's own audio: on a mono track both main
# inputs take the track's input, on a stereo track each its own.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "${BASH_SOURCE[0]}")/lib/tools.bash"
find_ardour

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
export EMRA_SESSION="$work/session"
ardour_lua_run 200 "$work/ardour.log" "$(dirname "$0")/lua/ardour_sidechain.lua" \
  || fail "$ardour_lua failed: $(grep -v '^\[INFO\]' "$work/ardour.log" | tail -3)"
unconnected=4294967295
want=("pin 1 0 0" "pin 1 1 0" "pin 1 2 $unconnected" "pin 2 0 0" "pin 2 1 1" "pin 2 2 $unconnected")
for line in "${want[@]}"; do
  grep -qx "$line" "$work/ardour.log" || fail "Ardour's input map: expected \"$line\", got: $(grep '^pin ' "$work/ardour.log" | tr '\n' ';')"
done
pass "Ardour leaves \"CV In\" unconnected on mono and stereo tracks"
