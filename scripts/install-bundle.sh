#!/usr/bin/env bash
# Installs a built EMRA.lv2 into the first entry of $LV2_PATH, or ~/.lv2 when it is unset,
# and prints the installed bundle's path.
#
#   scripts/install-bundle.sh BUILT_BUNDLE
#
# Replaces only what an earlier install put there: the files it installed are listed in
# the bundle's .installed-files, and only those are removed before the new ones are copied
# in. Anything else in the bundle (a preset a user saved into presets/, say) stays; a
# bundle installed before there was a list keeps its files, the new ones replacing those
# of the same name.
set -euo pipefail
built=${1:?usage: install-bundle.sh BUILT_BUNDLE}
[ -f "$built/manifest.ttl" ] || { echo "install-bundle: $built is no LV2 bundle" >&2; exit 1; }

dest=${LV2_PATH:-}
dest=${dest%%:*}
[ -n "$dest" ] || dest="$HOME/.lv2"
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
