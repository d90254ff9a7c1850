#!/usr/bin/env bash
# lv2_validate on the bundle: the description, the UI's and the factory presets. Known
# errors would be recorded in data/lv2_validate.baseline (the plug-in's URI written @URI@);
# it is empty, as the description has none; any other error fails.
source "$(dirname "$0")/lib/common.bash"

( cd "$EMRA_BUNDLE" && lv2_validate manifest.ttl dsp.ttl ui.ttl presets.ttl ) >"$work/raw.txt" 2>&1 || true
grep -q 'Found [0-9]* errors\|restrictions' "$work/raw.txt" || fail "lv2_validate did not run: $(head -3 "$work/raw.txt")"
# One line per error, blank-node names normalised.
{ grep -v '^Found\|^Skipping' "$work/raw.txt" || true; } | paste -sd' ' | sed 's/error:/\nerror:/g' \
  | sed 's/[[:space:]]\+/ /g; s/ b[0-9]\+ / BNODE /g; s/ *$//' | { grep '^error:' || true; } | sort -u >"$work/errors.txt"
sed "s|@URI@|$URI|g" "$DATA/lv2_validate.baseline" | sort >"$work/baseline.txt"
new=$(comm -13 "$work/baseline.txt" "$work/errors.txt")
[ -z "$new" ] || fail "new lv2_validate errors: $new"
pass "lv2_validate: $(wc -l <"$work/errors.txt") known errors, nothing new"
