#!/usr/bin/env bash
# Makes tarnwick-web.html: the page that runs every method in a browser, offline, opened from a
# file. The Qt-free libraries and web/ are built with Debian's emscripten (cmake/emscripten-
# wasm.cmake: the software extended type, no threads, WebAssembly exceptions) into a script and
# its module, which go into the page web/tarnwick-web.in.html: the script as it is, the module
# in base64 (web/CMakeLists.txt says why not as emscripten's single file).
#   bash scripts/build-web.sh [OUTPUT.html]    (default build-web/tarnwick-web.html)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-web
out=${1:-$build/tarnwick-web.html}
if ! command -v em++ >/dev/null; then
  echo "build-web: emscripten is missing (scripts/setup.sh installs it: apt-get install emscripten)" >&2
  exit 1
fi
# Debian's emscripten runs its JavaScript tools with the system's node and Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The toolchain's linker flags are the node tests' (the real file system under node): the page
# has its own.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-wasm.cmake -DCMAKE_BUILD_TYPE=Release \
      -DTARNWICK_GUI=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_TESTS=OFF -DTARNWICK_USE_SLEEF=OFF \
      "-DCMAKE_EXE_LINKER_FLAGS=-fwasm-exceptions" >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarnwick-web-module
module=$build/web/tarnwick-web-module.js
wasm=$build/web/tarnwick-web-module.wasm
page=web/tarnwick-web.in.html
marker='<!-- the engine -->'
# The module goes between <script> tags: it must not close them itself.
if grep -qi '</script' "$module"; then
  echo "build-web: the module holds a closing script tag and cannot be embedded" >&2
  exit 1
fi
[[ $(grep -cxF "$marker" "$page") -eq 1 ]] || { echo "build-web: $page lacks its one engine line" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
# Written beside, then moved over: a failed build never leaves half a page where a good one was.
tmp=$(mktemp "$out.XXXXXX")
trap 'rm -f "$tmp"' EXIT
{
  sed -n "1,/^$marker\$/{/^$marker\$/!p}" "$page"
  printf '<script id="engine">\n'
  cat "$module"
  printf '\n</script>\n<script type="application/octet-stream" id="engine-wasm">'
  base64 -w 0 "$wasm"
  printf '</script>\n'
  sed -n "/^$marker\$/,\${/^$marker\$/!p}" "$page"
} >"$tmp"
chmod 644 "$tmp"
mv "$tmp" "$out"
trap - EXIT
echo "build-web: $out ($(wc -c <"$out") bytes)"
