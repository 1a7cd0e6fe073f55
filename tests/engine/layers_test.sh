#!/usr/bin/env bash
# The engine's folders include one another in one direction only: each folder
# may include the folders listed for it and no other (engine/sources.cmake
# tells the layers). A new include against that order fails this test, with
# the file and the line; the layered libraries then fail to link the call.
set -euo pipefail
engine=${1:?usage: layers_test.sh ENGINE_FOLDER}

declare -A allowed=(
  [platform]=""
  [core]="platform"
  [file]="core platform"
  [input]="core platform"
  [graphics]="core platform file"
  [sound]="core platform file"
  [text]="core platform file graphics"
  [model]="core platform file graphics"
  [app]="core platform file input graphics sound text model"
)

failures=0
while IFS= read -r file; do
  folder=${file#"$engine"/}
  folder=${folder%%/*}
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "FAIL: $file: the folder $folder has no place in the layer table"
    failures=$((failures + 1))
    continue
  fi
  while IFS=: read -r line target; do
    [ "$target" = "$folder" ] && continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "FAIL: $file:$line: $folder includes engine/$target/"; failures=$((failures + 1)) ;;
    esac
  done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"engine/[a-z_]+/' "$file" |
           sed -E 's|^([0-9]+):.*"engine/([a-z_]+)/$|\1:\2|')
done < <(find "$engine" -mindepth 2 -name '*.cpp' -o -mindepth 2 -name '*.h' | sort)

[ "$failures" -eq 0 ] || { echo "$failures includes against the engine's layers"; exit 1; }
echo "the engine's folders include one another in the layers' order"
