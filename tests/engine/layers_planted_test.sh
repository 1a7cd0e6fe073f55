#!/usr/bin/env bash
# The layers check finds what it is for: in a small tree planted with one
# include of each kind it must not allow, it names each one and fails, and
# it passes the same tree with the allowed includes alone.
set -euo pipefail
check=${1:?usage: layers_planted_test.sh LAYERS_TEST}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/engine/{core,model,graphics,platform/d3d9} "$tree"/game/{rules,record}
plant() { printf '#include "%s"\n' "$2" >"$tree/$1"; }
plant engine/graphics/frame.cpp engine/platform/d3d9/d3d9_types.h
plant engine/graphics/device_d3d9.h engine/platform/d3d9/d3d9_device.h
plant engine/graphics/image.cpp engine/graphics/device_d3d9.h
plant game/record/journal.cpp game/rules/frame.h
(cd / && "$check" "$tree") >/dev/null || { echo "FAIL: the allowed includes alone did not pass"; exit 1; }

plant engine/model/model.cpp engine/platform/d3d9/d3d9_types.h     # the Direct3D layer above the graphics floor
plant engine/graphics/frame.h engine/graphics/device_d3d9.h         # a public graphics header on the private view
plant game/rules/slot.cpp game/record/journal.h                     # the rules up to the record
plant engine/core/log.cpp engine/graphics/frame.h                   # the core up to the graphics floor
if output=$(cd / && "$check" "$tree"); then
  echo "FAIL: the planted includes passed"; exit 1
fi
failures=0
for expected in "engine/model/model.cpp:1: includes engine/platform/d3d9/" \
                "engine/graphics/frame.h:1: includes engine/graphics/device_d3d9.h" \
                "game/rules/slot.cpp:1: game/rules includes game/record/" \
                "engine/core/log.cpp:1: engine/core includes engine/graphics/"; do
  grep -qF "$expected" <<<"$output" || { echo "FAIL: not named: $expected"; failures=$((failures + 1)); }
done
[ "$(grep -c '^FAIL' <<<"$output")" -eq 4 ] || { echo "FAIL: other complaints than the four planted:"; echo "$output"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "the layers check names each planted include and passes the allowed ones"
