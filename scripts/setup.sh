#!/usr/bin/env bash
# Installs the Debian packages that Tarnwick needs, if any is missing (run as root).
#   bash scripts/setup.sh            the Linux build, its tests, fuzzing and packaging, the page
#                                    (scripts/build-web.sh) and its browser test
#   bash scripts/setup.sh --windows  also the cross compilers, GoogleTest's sources and Wine
#                                    for the Windows build (scripts/test-windows.sh)
set -euo pipefail
packages=(g++ cmake ninja-build make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-svg-dev libcli11-dev nlohmann-json3-dev libboost-math-dev libsleef-dev fonts-liberation
          help2man librsvg2-bin dpkg-dev file desktop-file-utils appstream man-db
          libxcb1-dev xvfb xdotool openbox x11-utils
          emscripten chromium)
# npm for the page's browser test; a machine whose Node.js comes from elsewhere has its own npm,
# which Debian's package would conflict with.
command -v npm >/dev/null || packages+=(npm)
if [[ ${1:-} == --windows ]]; then
  packages+=(g++-mingw-w64-x86-64-posix googletest wine wine64 zip unzip ccache)
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -Eq 'install ok (installed|triggers-pending|triggers-awaited)'; }

# Clang for libFuzzer and the sanitizers, with its runtime: the newest one installed, else the
# newest one the package lists offer.
newest_clang() { sed -n 's/^clang-\([0-9][0-9]*\)$/\1/p' | sort -n | tail -n 1; }
clang=$(dpkg-query -W -f='${Package} ${Status}\n' 'clang-[0-9]*' 2>/dev/null |
        awk '$NF == "installed" {print $1}' | newest_clang || true)
if [[ -z $clang ]]; then
  clang=$(apt-cache search --names-only '^clang-[0-9]+$' 2>/dev/null | awk '{print $1}' | newest_clang || true)
fi
if [[ -z $clang ]]; then
  apt-get update -qq
  clang=$(apt-cache search --names-only '^clang-[0-9]+$' | awk '{print $1}' | newest_clang)
fi
packages+=("clang-$clang" "libclang-rt-$clang-dev")

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
