#!/usr/bin/env bash
# Sets up, builds, and runs the main job on generated sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

out=out/demo
mkdir -p "$out"
cli=build/bin/tessarion-cli

echo "== render settings (first lines of 'tessarion-cli properties')"
"$cli" properties | head -n 8

echo "== render"
"$cli" render \
  --set CellCountX=40 --set CellCountY=30 --set CellWidth=20 --set CellHeight=20 \
  --set TargetImageFileName="$out/mosaic.jpg" --log "$out/log.txt"
echo "log: $out/log.txt"
