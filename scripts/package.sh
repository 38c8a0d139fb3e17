#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick and makes its Debian package:
#   bash scripts/package.sh [BUILD_DIR]     (default build-package; prints the package's path)
# A build folder that is already configured keeps its options (scripts/test-package.sh passes
# the test build); a new one is configured for the programs alone.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
bash scripts/setup.sh >&2
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
elif ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
fi
# The page, installed with the programs.
bash scripts/build-web.sh "$build/tarnwick-web.html" >&2
cmake -S . -B "$build" "-DTARNWICK_WEB_PAGE=$PWD/$build/tarnwick-web.html" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/package/tarnwick_*.deb
