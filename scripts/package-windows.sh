#!/usr/bin/env bash
# Makes the Windows release: tarnwick-<version>-windows-x64.zip with tarnwick-cli.exe (linked
# statically: it runs on a bare 64-bit Windows), the page tarnwick-web.html (scripts/build-web.sh),
# README.md with the documents it links to (docs/*.md) and the licence notes of what the program
# links. Cross-builds with mingw-w64 first when the build folder has no program yet.
#   bash scripts/package-windows.sh [BUILD_DIR]    (default build-windows; prints the zip's path)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
if [[ ! -f $build/cli/tarnwick-cli.exe ]]; then
  bash scripts/build-windows.sh "$build" >&2
fi
version=$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tarnwick-$version-windows-x64
stage=$build/package/$name
rm -rf "$build/package"
mkdir -p "$stage/licences" "$stage/docs"
cp "$build/cli/tarnwick-cli.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage/tarnwick-cli.exe"
cp README.md "$stage/README.md"
cp docs/*.md "$stage/docs/" # the documents README.md links to, where its links look for them
bash scripts/build-web.sh "$stage/tarnwick-web.html" >&2
cp packaging/windows/NOTICE.txt "$stage/"

# The licences of what is linked into the program, from the Debian packages it was built with.
licence() { # <debian package> <file name in the zip>
  local copyright=/usr/share/doc/$1/copyright
  [[ -f $copyright ]] || { echo "package-windows: $copyright is missing (apt-get install $1)" >&2; exit 1; }
  cp "$copyright" "$stage/licences/$2"
}
licence libcli11-dev CLI11.txt
licence nlohmann-json3-dev nlohmann-json.txt
licence libboost-math1.74-dev Boost.txt
licence mingw-w64-common mingw-w64-runtime-and-winpthreads.txt
licence gcc-mingw-w64-base GCC-runtime-libraries.txt

# Windows text files: the notes and licences with CRLF line ends.
for text in "$stage"/NOTICE.txt "$stage"/licences/*.txt; do
  sed -i 's/\r$//; s/$/\r/' "$text"
done
zip_file=$PWD/$build/package/$name.zip
(cd "$build/package" && TZ=UTC zip -q -X -r "$zip_file" "$name")
echo "$zip_file"
