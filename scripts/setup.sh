#!/usr/bin/env bash
# Installs the Debian packages that Tarnwick needs, if any is missing (run as root).
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libcli11-dev nlohmann-json3-dev libboost-math-dev libsleef-dev fonts-liberation
          help2man librsvg2-bin dpkg-dev file desktop-file-utils appstream man-db
          libxcb1-dev xvfb xdotool openbox x11-utils
          clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq 'install ok (installed|triggers-pending|triggers-awaited)' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
