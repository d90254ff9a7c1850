#!/usr/bin/env bash
# Builds pluginval (Tracktion's plug-in validator) into the build folder with its own build
# script, against the pristine JUCE tree the plug-in is built from. The validator tests
# need it (the ctest fixture "pluginval"); a later run reuses it while pluginval's source
# and the path of the JUCE tree stay the same.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/pluginval.bash"

build_script="$EMRA_PLUGINVAL_SOURCE/build.sh"
# Without the validator's source (a clone on its own) there is nothing to validate with: the
# validator tests report themselves skipped, saying where the source is looked for.
if [ ! -f "$build_script" ]; then
  echo "SKIP: no pluginval build script at $build_script (configure with -DEMRA_PLUGINVAL_SOURCE=...)"
  exit 77
fi
out=$(dirname "$EMRA_PLUGINVAL")
stamp="$out/source.sha256"

fingerprint() {
  { echo "$EMRA_JUCE_ROOT"; (cd "$EMRA_PLUGINVAL_SOURCE" && find . -type f -print0 | sort -z | xargs -0 sha256sum); } \
    | sha256sum | cut -d' ' -f1
}
now=$(fingerprint)
if [ -x "$EMRA_PLUGINVAL" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$now" ]; then
  pass "pluginval is up to date: $EMRA_PLUGINVAL"
  exit 0
fi

use_scratch_home
rm -f "$stamp"
# build.sh compiles with nproc jobs, which OMP_NUM_THREADS bounds: a fair share beside the
# other tests of a parallel ctest run.
OMP_NUM_THREADS=${OMP_NUM_THREADS:-6} bash "$build_script" "$EMRA_JUCE_ROOT" "$out" \
  || fail "pluginval did not build (see $out/run-tests.log if it got that far)"
[ -x "$EMRA_PLUGINVAL" ] || fail "the build left no $EMRA_PLUGINVAL"
echo "$now" >"$stamp"
pass "built $("$EMRA_PLUGINVAL" --version 2>/dev/null | head -1)"
