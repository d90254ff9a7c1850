#!/usr/bin/env bash
# The project's validator on the built LV2 bundle, loaded by URI from LV2_PATH through JUCE's
# LV2 hosting: describe, lifecycle, audio, state, parameters and editor checks, in a random
# order (the seed is printed), the editor's on a private X display.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/validate.bash"
run_validator --lv2 "$URI"
