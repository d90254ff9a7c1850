#!/usr/bin/env bash
# The project's validator on the built EMRA.vst3 through JUCE's VST3 hosting: describe,
# lifecycle, audio, state, parameters and editor checks, in a random order (the seed is
# printed), the editor's on a private X display.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/validate.bash"
: "${EMRA_VST3:?EMRA_VST3 must name the built EMRA.vst3 bundle}"
run_validator --vst3 "$(cd "$EMRA_VST3" && pwd)"
