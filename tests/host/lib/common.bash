# Shared set-up of the real-host tests: the built bundle on LV2_PATH (and nothing else,
# so an installed copy cannot stand in for it), a scratch folder with a scratch home in it
# (lib/scratch-home.bash: the plug-in's JUCE start-up on a display runs gsettings), a
# failure helper.
set -euo pipefail
: "${EMRA_BUNDLE:?EMRA_BUNDLE must name the built EMRA.lv2 folder}"
: "${EMRA_RENDER:?EMRA_RENDER must name the emra-render host}"
export LV2_PATH
LV2_PATH=$(cd "$(dirname "$EMRA_BUNDLE")" && pwd)
URI=${EMRA_URI:?EMRA_URI must name the plug-in URI}
DATA=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/scratch-home.bash"
scratch_home "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# A value off its default for every parameter, each on its parameter's grid.
off_default_settings=(delayTime=0.5 effectMode=2 feedback=0.6 overdrive=0.1 colour=0.9 inLevel=0.5 modFreq=0.7
  cvLevel=0.3 dryWet=0.8 output=0.6 range=1 cvSource=2 phaseInvert=0 syncTime=3 imperfection=0.5
  negative=1 resonance=0.75 width=1.5 fast=9.5 offset1=0.9 offset2=0.8 offset3=0.7 offset4=0.6
  offset5=0.5 offset6=0.4 bias=-0.25 warmth=0.8 tubeMix=0.3 trim=1.25 shape=4 sync=5 phase=0.5
  stereo=0.75 target=5 amount=-0.5 tubePath=2 filterPath=1 cross=1)
off_default_args=()
for s in "${off_default_settings[@]}"; do off_default_args+=(-p "$s"); done

# Fails unless the ID=VALUE lines in $1 give every one of the settings above.
expect_off_default_values() {
  printf '%s\n' "${off_default_settings[@]}" | sort >"$work/expected-values.txt"
  sort "$1" >"$work/actual-values.txt"
  join -t= "$work/expected-values.txt" "$work/actual-values.txt" \
    | awk -F= '{d=$2-$3; if (d<0) d=-d; if (d>1e-6) {print "mismatch: " $0; bad=1}} END {exit bad}' \
    || fail "restored parameters differ"
  [ "$(join -t= "$work/expected-values.txt" "$work/actual-values.txt" | wc -l)" -eq 38 ] || fail "not all 38 parameters restored"
}

# Fails unless the ID=VALUE lines in $2 give all 38 parameters the values that factory
# preset $1 gets from the editor's preset box (float rounding of the framework's value
# conversions aside).
expect_preset_values() {
  : "${EMRA_EXPORT_PRESETS:?EMRA_EXPORT_PRESETS must name the emra-export-presets tool}"
  "$EMRA_EXPORT_PRESETS" --values "$1" | sort >"$work/box-values.txt" || fail "no values for preset $1"
  sort "$2" >"$work/host-values.txt"
  join -t= "$work/box-values.txt" "$work/host-values.txt" | awk -F= -v id="$1" '
    { d = $2 - $3; if (d < 0) d = -d; m = ($2 < 0 ? -$2 : $2); if (d > 1e-6 * (m > 1 ? m : 1)) { print "preset " id ": " $0; bad = 1 } n++ }
    END { exit bad || n != 38 }' || fail "preset $1 gives other values than the preset box"
}

# The XML text of the plug-in state in the state file $1 (emra-render -s): the state text
# decoded (the byte count, a '.', six bits a character, least significant first, in JUCE's
# alphabet), less the blob's 8-byte header.
state_xml() {
  sed -n 's/.*StateString> "\([0-9]*\)\.\([^"]*\)".*/\1 \2/p' "$1" | head -1 | awk '
    BEGIN { a = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
            for (i = 0; i < 256; i++) chr[i] = sprintf("%c", i) }
    { n = $1; bits = 0; acc = 0; nbits = 0; out = ""; count = 0
      for (i = 1; i <= length($2) && count < n; i++) {
        v = index(a, substr($2, i, 1)) - 1
        acc += v * 2 ^ nbits; nbits += 6
        while (nbits >= 8 && count < n) { b = acc % 256; acc = int(acc / 256); nbits -= 8; count++
                                          if (count > 8 && b > 0) out = out chr[b] } }
      print out }'
}
