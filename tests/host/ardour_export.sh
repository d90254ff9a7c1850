#!/usr/bin/env bash
# Exports in Ardour, headless (the installed ardourN-lua, dummy backend): a session of four stereo tracks,
# each holding EMRA as LV2, then as VST3, and one without EMRA, exported three times per
# process under glibc's heap checks. Every export writes its 2 s file and Ardour quits
# cleanly, EMRA or not.
source "$(dirname "$0")/lib/common.bash"
: "${EMRA_VST3:?EMRA_VST3 must name the built EMRA.vst3 bundle}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/tools.bash"
find_ardour
scanner=$ardour_lib/ardour-vst3-scanner
[ -x "$scanner" ] || fail "Ardour's VST3 scanner $scanner is missing (Debian package ardour)"
command -v soxi >/dev/null || fail "soxi is missing (Debian package sox)"
lua="$(cd "$(dirname "$0")/lua" && pwd)/ardour_export.lua"
rounds=3

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" TMPDIR="$work"
mkdir -p "$HOME/.vst3"
ln -s "$(cd "$EMRA_VST3" && pwd)" "$HOME/.vst3/EMRA.vst3"
LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" --force "$HOME/.vst3/EMRA.vst3" >"$work/scan.log" 2>&1 \
  || fail "Ardour's scanner cannot load EMRA.vst3: $(cat "$work/scan.log")"

for kind in none lv2 vst3; do
  session="$work/$kind"
  # A heap fault (a double free, a write past a block) aborts at once instead of later.
  MALLOC_CHECK_=3 MALLOC_PERTURB_=165 EMRA_SESSION="$session" EMRA_KIND=$kind EMRA_ROUNDS=$rounds \
    ardour_lua_run 300 "$work/$kind.log" "$lua" \
    || fail "Ardour with EMRA as $kind did not quit cleanly (exit $?): $(grep -v '^\[' "$work/$kind.log" | tail -5)"
  [ "$(grep -c '^export.*true$' "$work/$kind.log")" -eq "$rounds" ] \
    || fail "not every export with EMRA as $kind succeeded: $(grep '^export' "$work/$kind.log" | tr '\n' ' ')"
  for round in $(seq "$rounds"); do
    file="$session/out/round$round.wav"
    [ -f "$file" ] || fail "export $round with EMRA as $kind wrote no file"
    [ "$(soxi -s "$file")" -eq 96000 ] || fail "export $round with EMRA as $kind is $(soxi -s "$file") frames long, not 96000"
  done
done
pass "four tracks exported $rounds times with EMRA as LV2, as VST3 and without; Ardour quits cleanly each time"
