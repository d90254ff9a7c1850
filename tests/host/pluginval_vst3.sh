#!/usr/bin/env bash
# pluginval, which hosts VST3 through JUCE, validates EMRA.vst3 at strictness 10 with its
# editor tests on a private X display: scanning, opening, programs, processing at every rate
# and block size, state, automation, parameter fuzzing, threads, buses and the editor.
# JUCE's VST3 host has none of the LV2 host's limits, so nothing is excused.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/pluginval.bash"
: "${EMRA_VST3:?EMRA_VST3 must name the built EMRA.vst3 bundle}"

nothing_excused() { return 1; }
validate_with_pluginval "$EMRA_VST3" nothing_excused
