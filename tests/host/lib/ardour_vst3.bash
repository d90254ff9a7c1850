# Shared by the tests of the VST3 build in Ardour, headless (after common.bash): a scratch
# home whose ~/.vst3 holds the built bundle, indexed by the installed Ardour's own VST3
# scanner, and the plug-in's state read back from a saved session.
: "${EMRA_VST3:?EMRA_VST3 must name the built EMRA.vst3 bundle}"
source "$(dirname "${BASH_SOURCE[0]}")/tools.bash"
find_ardour

# The scratch home with the bundle where Ardour looks for VST3 plug-ins, scanned; the
# scanner's index file in $ardour_index.
setup_ardour_vst3() {
  local vst3 scanner=$ardour_lib/ardour-vst3-scanner
  vst3=$(cd "$EMRA_VST3" && pwd)
  [ -x "$scanner" ] || fail "Ardour's VST3 scanner $scanner is missing (Debian package ardour)"
  scratch_home "$work"
  export TMPDIR="$work"
  mkdir -p "$HOME/.vst3"
  ln -s "$vst3" "$HOME/.vst3/EMRA.vst3"
  # Ardour loads VST3 plug-ins it has scanned: its scanner loads the module and indexes it.
  LD_LIBRARY_PATH=$(dirname "$scanner") "$scanner" --force "$HOME/.vst3/EMRA.vst3" >"$work/scan.log" 2>&1 \
    || fail "Ardour's scanner cannot load EMRA.vst3: $(cat "$work/scan.log")"
  ardour_index=$(find "$XDG_CACHE_HOME/$ardour_name/vst" -name '*.v3i' 2>/dev/null | head -1 || true)
  [ -n "$ardour_index" ] || fail "Ardour's scanner wrote no index in $XDG_CACHE_HOME/$ardour_name/vst: $(cat "$work/scan.log")"
}

# The plug-in's own state in a saved session: its parameter tree inside the VST3 chunk,
# one "id=value" line per parameter, sorted.
chunk_params() {
  grep -o '<chunk>[^<]*' "$1" | sed 's/<chunk>//' | base64 -d | tr -d '\0' \
    | grep -ao '<PARAM id="[^"]*" value="[^"]*"' | sed 's/<PARAM id="\([^"]*\)" value="\([^"]*\)"/\1=\2/' | sort
}
