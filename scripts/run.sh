#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and opens the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF >/dev/null
cmake --build build --target tarnwick tarnwick-cli -j "$(nproc)"
exec build/app/tarnwick "$@"
