# The build a long check drives a host with: its folder (the check's argument, build/ by
# default) and the EMRA.lv2 bundle in it, alone on LV2_PATH so that an installed copy cannot
# stand in for it. -h or --help prints the check's own description instead.
#
#   source scripts/long-checks/lib/built-bundle.bash "${1:-}"
#       sets root (the repository), build (its absolute folder), render (its emra-render) and
#       uri (the plug-in's URI, as emra-render names it), and exports LV2_PATH
case "${1:-}" in -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export LV2_PATH="$build/EMRA_artefacts/Release/LV2"
[ -d "$LV2_PATH/EMRA.lv2" ] || { echo "no EMRA.lv2 in $LV2_PATH: build first" >&2; exit 1; }
render="$build/tools/lv2render/emra-render"
[ -x "$render" ] || { echo "no emra-render in $build/tools/lv2render: build first" >&2; exit 1; }
uri=$("$render" --uri)
