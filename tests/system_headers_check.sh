#!/usr/bin/env bash
# The game and the simulator reach the system only through the engine's
# platform layer: their sources include the C++ standard library and the
# project's headers, never a system or third-party header (unistd.h,
# sys/stat.h, windows.h, SDL2/...), which would tie them to one system. A
# header named with ".h" or a folder inside <> fails this check, with the file
# and the line.
set -euo pipefail
top=${1:?usage: system_headers_check.sh SOURCE_FOLDER}
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*(\.h|/)[^>]*>' \
          --include='*.cpp' --include='*.h' "$top/game" "$top/tools/sim" || true)
if [ -n "$found" ]; then
  echo "$found" | sed 's/^/FAIL: /'
  echo "system headers included above the platform layer"
  exit 1
fi
echo "the game and the simulator include no system header"
