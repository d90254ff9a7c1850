#!/usr/bin/env bash
# The product's folders are layers, each built on the ones below it:
#   engine     the signal engine, plain C++ without the framework
#   style      the palette, the drawing and the look-and-feel (reads the engine's feed)
#   processor  the plug-in: parameters, state, presets, the LV2 glue
#   editor     the window and the panel
# A file may include headers of its own layer and of the layers below, never one above, with
# one exception: the processor creates its editor (createEditor). Nothing in the product
# includes tests, tools or benchmarks.
#
# Usage: includes_layered.sh [SOURCE-DIR]   (prints each upward include; exit 1 if any)
#        includes_layered.sh --self-test    (the check must catch an upward include)
set -euo pipefail

layers=(engine style processor editor)
exception="processor/EmraAudioProcessor.cpp -> editor/EmraAudioProcessorEditor.h"

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  case $1 in tests | tools | bench) echo 99 ;; *) echo -1 ;; esac
}

check() {
  local root=$1 found=0 layer file rel inc target own
  for layer in "${layers[@]}"; do
    [ -d "$root/$layer" ] || continue
    own=$(rank "$layer")
    while IFS= read -r -d '' file; do
      rel=${file#"$root"/}
      while IFS= read -r inc; do
        # A quoted name is looked up beside the including file first, then from the top.
        if [ -e "$(dirname "$file")/$inc" ]; then
          target=$(realpath -m --relative-to="$root" "$(dirname "$file")/$inc")
        else
          target=$inc
        fi
        if [ "$(rank "${target%%/*}")" -gt "$own" ] && [ "$rel -> $target" != "$exception" ]; then
          echo "$rel includes $target, a layer above $layer (layers from the bottom: ${layers[*]})"
          found=1
        fi
      done < <(sed -n -E 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*@\1@p' "$file")
    done < <(find "$root/$layer" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) -print0)
  done
  return "$found"
}

if [ "${1:-}" = "--self-test" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch"/{engine,style,processor,editor}
  touch "$scratch/engine/Feed.h" "$scratch/editor/Panel.h" "$scratch/editor/EmraAudioProcessorEditor.h"
  printf '#include "engine/Feed.h"\n#include <vector>\n' >"$scratch/style/Face.cpp"
  printf '#include "editor/EmraAudioProcessorEditor.h"\n' >"$scratch/processor/EmraAudioProcessor.cpp"
  check "$scratch" >/dev/null || { echo "self-test: a layered tree was refused" >&2; exit 1; }
  printf '#include "../editor/Panel.h"\n' >>"$scratch/style/Face.cpp"
  if check "$scratch" >/dev/null; then
    echo "self-test: style including editor went unnoticed" >&2
    exit 1
  fi
  echo "self-test: passed"
  exit 0
fi

root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
check "$root"
