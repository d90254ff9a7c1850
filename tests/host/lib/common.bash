# Shared set-up of the real-host tests: the built bundle on LV2_PATH (and nothing else,
# so an installed copy cannot stand in for it), a scratch folder, a failure helper.
set -euo pipefail
: "${EMRA_BUNDLE:?EMRA_BUNDLE must name the built EMRA.lv2 folder}"
: "${EMRA_RENDER:?EMRA_RENDER must name the emra-render host}"
export LV2_PATH
LV2_PATH=$(cd "$(dirname "$EMRA_BUNDLE")" && pwd)
URI=https://zumbrelix.audio/lv2/EmrA
DATA=$(cd "$(dirname "${BASH_SOURCE[0]}")/../data" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }
