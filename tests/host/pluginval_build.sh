#!/usr/bin/env bash
# Builds pluginval, the plug-in validator (source and build script beside the repository in
# shared/tools/pluginval), once into the build folder, for the pluginval tests that need it.
set -euo pipefail
: "${EMRA_PLUGINVAL:?EMRA_PLUGINVAL must name the pluginval binary to build}"
: "${EMRA_PLUGINVAL_SOURCE:?EMRA_PLUGINVAL_SOURCE must name the pluginval source folder}"
: "${EMRA_JUCE_ROOT:?EMRA_JUCE_ROOT must name the unpacked JUCE module sources}"

if [ -x "$EMRA_PLUGINVAL" ]; then
  echo "ok: $EMRA_PLUGINVAL is built"
  exit 0
fi
[ -x "$EMRA_PLUGINVAL_SOURCE/build.sh" ] || { echo "FAIL: no pluginval source at $EMRA_PLUGINVAL_SOURCE" >&2; exit 1; }
# The build script runs as many jobs as nproc says; nproc heeds OMP_NUM_THREADS.
OMP_NUM_THREADS=${EMRA_PLUGINVAL_JOBS:-6} "$EMRA_PLUGINVAL_SOURCE/build.sh" "$EMRA_JUCE_ROOT" "$(dirname "$EMRA_PLUGINVAL")"
[ -x "$EMRA_PLUGINVAL" ] || { echo "FAIL: the build left no $EMRA_PLUGINVAL" >&2; exit 1; }
echo "ok: built $EMRA_PLUGINVAL"
