#!/usr/bin/env bash
# Installs a built bundle and prints the installed bundle's path: EMRA.lv2 into the first
# entry of $LV2_PATH, or ~/.lv2 when it is unset; any bundle into FOLDER when it is given
# (EMRA.vst3 goes to ~/.vst3).
#
#   scripts/install-bundle.sh BUILT_BUNDLE [FOLDER]
#
# Replaces only what an earlier install put there: the files it installed are listed in
# the bundle's .installed-files, and only those are removed before the new ones are copied
# in. Anything else in the bundle (a preset a user saved into presets/, say) stays; a
# bundle installed before there was a list keeps its files, the new ones replacing those
# of the same name.
set -euo pipefail
built=${1:?usage: install-bundle.sh BUILT_BUNDLE [FOLDER]}
[ -d "$built" ] || { echo "install-bundle: no bundle at $built" >&2; exit 1; }
case "$built" in
  *.lv2) [ -f "$built/manifest.ttl" ] || { echo "install-bundle: $built is no LV2 bundle" >&2; exit 1; } ;;
esac

if [ $# -ge 2 ]; then
  dest=$2
else
  dest=${LV2_PATH:-}
  dest=${dest%%:*}
  [ -n "$dest" ] || dest="$HOME/.lv2"
fi
bundle="$dest/$(basename "$built")"
record="$bundle/.installed-files"
mkdir -p "$bundle"

if [ -f "$record" ]; then
  while IFS= read -r file; do
    case "$file" in ''|/*|..|../*|*/..|*/../*) continue ;; esac # only paths inside the bundle
    rm -f -- "$bundle/$file"
  done <"$record"
fi

# The new list goes in before the copy, so an interrupted install still knows its files.
(cd "$built" && find . -type f ! -name .installed-files | sed 's|^\./||' | LC_ALL=C sort) >"$record"
while IFS= read -r file; do
  mkdir -p "$(dirname "$bundle/$file")"
  cp -- "$built/$file" "$bundle/$file"
done <"$record"
echo "$bundle"
