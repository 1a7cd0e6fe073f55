#!/usr/bin/env bash
# The engine's folders and the game's rooms include one another in one
# direction only: each folder may include the folders listed for it and no
# other (engine/sources.cmake and game/sources.cmake tell the layers), and
# the engine includes nothing of the game. A new include against that order
# fails this test, with the file and the line; the layered libraries then
# fail to link the call.
set -euo pipefail
root=${1:?usage: layers_test.sh SOURCE_ROOT}

declare -A allowed=(
  [engine/platform]=""
  [engine/core]="engine/platform"
  [engine/file]="engine/core engine/platform"
  [engine/input]="engine/core engine/platform"
  [engine/graphics]="engine/core engine/platform engine/file"
  [engine/sound]="engine/core engine/platform engine/file"
  [engine/text]="engine/core engine/platform engine/file engine/graphics"
  [engine/model]="engine/core engine/platform engine/file engine/graphics"
  [engine/app]="engine/core engine/platform engine/file engine/input engine/graphics engine/sound engine/text engine/model"
  # The rules: deterministic, over the engine's core alone. No room of the
  # game includes the platform layer: the engine's headers are its face.
  [game/rules]="engine/core"
  [game/record]="game/rules engine/core engine/file"
  [game/show]="game/rules engine/core engine/file engine/input engine/graphics engine/sound engine/text engine/model"
  [game/shell]="game/rules game/record game/show engine/core engine/file engine/input engine/graphics engine/sound engine/text engine/model engine/app"
)

failures=0
while IFS= read -r file; do
  folder=${file#"$root"/}
  folder=$(cut -d/ -f1-2 <<<"$folder")
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "FAIL: $file: the folder $folder has no place in the layer table"
    failures=$((failures + 1))
    continue
  fi
  while IFS=: read -r line target; do
    [ "$target" = "$folder" ] && continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "FAIL: $file:$line: $folder includes $target/"; failures=$((failures + 1)) ;;
    esac
  done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"(engine|game)/[a-z_]+/' "$file" |
           sed -E 's|^([0-9]+):.*"((engine\|game)/[a-z_]+)/$|\1:\2|')
done < <(find "$root/engine" "$root/game" -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) | sort)

# The Direct3D 9 layer, and the graphics floor's own view of it, stay under
# the graphics floor: its headers and the floors above speak the engine's
# types. Each private header is included only by the files the patterns name.
declare -A private=(
  [engine/platform/d3d9/]="engine/platform/d3d9/* engine/graphics/*.cpp engine/graphics/device_d3d9.h"
  [engine/graphics/device_d3d9.h]="engine/graphics/*.cpp"
)
while IFS= read -r file; do
  relative=${file#"$root"/}
  for header in "${!private[@]}"; do
    while IFS=: read -r line _; do
      permitted=false
      read -ra patterns <<<"${private[$header]}"
      for pattern in "${patterns[@]}"; do
        # shellcheck disable=SC2053  # the pattern is a glob on purpose
        [[ $relative == $pattern ]] && permitted=true
      done
      $permitted || { echo "FAIL: $relative:$line: includes $header, private to the graphics floor"; failures=$((failures + 1)); }
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"'"$header" "$file" || true)
  done
done < <(find "$root/engine" "$root/game" -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) | sort)

[ "$failures" -eq 0 ] || { echo "$failures includes against the layers"; exit 1; }
echo "the engine's folders and the game's rooms include one another in the layers' order"
