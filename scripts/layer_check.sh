#!/usr/bin/env bash
# Checks that no #include under src/ goes up a layer.
#   scripts/layer_check.sh [SRC_DIR]   checks SRC_DIR (default: src/ of this checkout)
#   scripts/layer_check.sh --self-test checks that a sample tree with an upward include fails
#
# A folder is a layer; a file may include its own folder and any folder of a lower rank, never a higher
# one nor a sibling of the same rank:
#   0 models     records, plain C++
#   1 platform   interfaces and desktop implementations
#   2 audio      GStreamer engine and media session
#   2 theme      themes and the theme controller (beside audio: neither knows the other)
#   3 services   one file pair per service
#   4 widgets    C++ parts of shared components (painters, glow, the snack bar queue): they read
#                services and themes, and screens use them
#   5 screens    screen state objects
#   6 app        start-up: wires everything together
#   6 tools      build-time helper programs
# The views (src/qml) sit above all of them and are QML, so no C++ include reaches them.
# Includes of our own files are written from src/ ("services/player_service.h"); a quoted include
# without a folder is only allowed for a file that is not under src/ (the generated build_info.h).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

declare -A rank=([models]=0 [platform]=1 [audio]=2 [theme]=2 [services]=3 [widgets]=4 [screens]=5
  [app]=6 [tools]=6)

# Prints one line per broken rule and returns 1 if there was any.
check_tree() {
  local src="$1" faults=0 file rel layer line number text target folder
  while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    layer="${rel%%/*}"
    if [ -z "${rank[$layer]+set}" ]; then
      echo "$rel: the folder '$layer' has no layer rank (add it to scripts/layer_check.sh)"
      faults=1
      continue
    fi
    while IFS= read -r line; do
      number="${line%%:*}"
      text="${line#*:}"
      [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
      target="${BASH_REMATCH[1]}"
      if [[ "$target" != */* ]]; then
        if [ -e "$(dirname "$file")/$target" ]; then
          echo "$rel:$number: write the include from src/ (\"$layer/$target\")"
          faults=1
        fi
        continue
      fi
      folder="${target%%/*}"
      if [ "$folder" = "." ] || [ "$folder" = ".." ]; then
        echo "$rel:$number: write the include from src/, not relative (\"$target\")"
        faults=1
        continue
      fi
      [ "$folder" = "$layer" ] && continue
      [ -n "${rank[$folder]+set}" ] || continue # not one of our folders
      if [ "${rank[$folder]}" -ge "${rank[$layer]}" ]; then
        echo "$rel:$number: $layer (layer ${rank[$layer]}) includes \"$target\" (layer ${rank[$folder]})"
        faults=1
      fi
    done < <(grep -n '#[[:space:]]*include' "$file" || true)
  done < <(find "$src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -not -path "$src/qml/*" \
    -print0 | sort -z)
  return "$faults"
}

# A sample tree: clean first, then each rule broken once; every broken rule must be reported.
self_test() {
  local tree out status=0
  tree="$(mktemp -d)"
  trap 'rm -rf "$tree"' RETURN
  mkdir -p "$tree/models" "$tree/services" "$tree/screens" "$tree/theme" "$tree/audio"
  echo '#pragma once' >"$tree/models/song.h"
  printf '#include "models/song.h"\n#include <QObject>\n#include "build_info.h"\n' >"$tree/services/player.h"
  printf '#include "services/player.h"\n#include "screens/other.h"\n' >"$tree/screens/library.cpp"
  echo '#pragma once' >"$tree/screens/other.h"
  if ! out="$(check_tree "$tree")"; then
    echo "layer_check self-test: a clean tree failed:"
    echo "$out"
    return 1
  fi
  printf '#pragma once\n#include "services/player.h"\n' >"$tree/models/album.h"
  echo '#include "audio/engine.h"' >"$tree/theme/colours.cpp"
  echo '#include "player.h"' >"$tree/services/queue.cpp"
  echo '#include "../models/song.h"' >"$tree/screens/relative.cpp"
  mkdir -p "$tree/extras"
  echo '#pragma once' >"$tree/extras/thing.h"
  if out="$(check_tree "$tree")"; then
    echo "layer_check self-test: a tree with upward includes passed"
    return 1
  fi
  local expected
  for expected in 'models/album.h:2: models (layer 0) includes "services/player.h" (layer 3)' \
    'theme/colours.cpp:1: theme (layer 2) includes "audio/engine.h" (layer 2)' \
    'services/queue.cpp:1: write the include from src/ ("services/player.h")' \
    'screens/relative.cpp:1: write the include from src/, not relative ("../models/song.h")' \
    "extras/thing.h: the folder 'extras' has no layer rank"; do
    if ! grep -qF -- "$expected" <<<"$out"; then
      echo "layer_check self-test: missing report: $expected"
      status=1
    fi
  done
  if [ "$(wc -l <<<"$out")" -ne 5 ]; then
    echo "layer_check self-test: expected 5 reports, got:"
    echo "$out"
    status=1
  fi
  [ "$status" -eq 0 ] && echo "layer_check self-test: passed"
  return "$status"
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
  exit $?
fi
src="${1:-$here/src}"
if check_tree "$src"; then
  echo "layer_check: no include goes up a layer"
else
  exit 1
fi
