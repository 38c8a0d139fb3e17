#!/usr/bin/env bash
# Cross-builds the Qt-free libraries, tarnwick-cli.exe and the tests of the libraries for 64-bit
# Windows with mingw-w64 (cmake/mingw-w64-x86_64.cmake). Needs `bash scripts/setup.sh --windows`.
#   bash scripts/build-windows.sh [BUILD_DIR]    (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
      -DTARNWICK_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnwick-cli engine_tests cli_tests analysis_tests
