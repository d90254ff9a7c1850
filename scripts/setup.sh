#!/usr/bin/env bash
# One command from a fresh Debian 12 or 13 clone to a working plug-in: installs the
# dependencies, builds EMRA in Release, installs EMRA.lv2 into ~/.lv2 (or the first
# entry of $LV2_PATH) and EMRA.vst3 into ~/.vst3, replacing only the files an earlier install
# put there, and the offline renderer emra-render into ~/.local/bin (/usr/local/bin for
# root, whose login does not add ~/.local/bin to PATH), and proves the installed LV2 copy
# loads and sounds. When emra-render is not on this shell's PATH yet, the last line says
# the command that puts it there.
#
# usage: scripts/setup.sh
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;; esac
source "$(dirname "$0")/lib/env.bash"
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target EMRA_LV2 EMRA_VST3 emra-render

bundle=$("$root/scripts/install-bundle.sh" "$build/EMRA_artefacts/Release/LV2/EMRA.lv2")
echo "Installed $bundle"
vst3=$("$root/scripts/install-bundle.sh" "$build/EMRA_artefacts/Release/VST3/EMRA.vst3" "$HOME/.vst3")
echo "Installed $vst3"
bindir="$HOME/.local/bin"
[ "$(id -u)" -ne 0 ] || bindir=/usr/local/bin
mkdir -p "$bindir"
install -m 755 "$build/tools/lv2render/emra-render" "$bindir/emra-render"
echo "Installed $bindir/emra-render (the offline renderer; see the README)"

# Proof, through the installed copy only.
LV2_PATH=$(dirname "$bundle")
export LV2_PATH
info=$(lv2info "$("$bindir/emra-render" --uri)")
echo "URI:        $(head -1 <<<"$info")"
echo "Name:       $(awk -F': *' '/^\tName:/ {print $2; exit}' <<<"$info")"
echo "Parameters: $("$bindir/emra-render" --params | wc -l)"
demo="$build/emra-demo.wav"
"$bindir/emra-render" -d 6 -p feedback=0.55 -p dryWet=0.45 -p range=1 -p delayTime=0.8 "$demo" 2>/dev/null
echo "Demo sound: $demo (6 s, rendered through the installed plug-in by emra-render)"

# Debian's ~/.profile puts ~/.local/bin on PATH at login once the folder exists; until then
# this shell needs to be told.
case ":$PATH:" in
  *":$bindir:"*) echo "emra-render is ready: emra-render --help" ;;
  *) echo "emra-render is installed in $bindir, which this shell's PATH lacks until you log in again; now run:"
     echo "  export PATH=\"$bindir:\$PATH\"" ;;
esac
