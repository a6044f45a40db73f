#!/usr/bin/env bash
# Builds the libraries and runs the demo program, which makes a model and reports what it did;
# then the framework tour saves its block as a text part file, and the Qt front end draws a
# snapshot of that part without showing a window (offscreen) and the file is reported.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DFAMILY_BENCHMARKS=OFF >/dev/null
cmake --build build --target modeller_demo framework_tour deskvu-qt
./build/examples/modeller_demo "$@"
part=build/demo_block.zbt
snapshot=build/demo_block.png
./build/examples/framework_tour "$part" >/dev/null
QT_QPA_PLATFORM=offscreen ./build/examples/deskvu-qt/deskvu-qt --snapshot "$snapshot" "$part"
echo "front end: deskvu-qt drew $part into $snapshot ($(stat -c %s "$snapshot") bytes, 640 x 480)"
