#!/usr/bin/env bash
# The page's stage of scripts/test.sh: makes tarnwick-web.html (scripts/build-web.sh) and opens
# it from file:// in Debian's chromium, headless, driven by puppeteer-core (tests/web/, pinned
# by its package-lock.json; no browser download), against the native tarnwick-cli. Screenshots
# and the saved report go into build-web/page-test/out. Skipped, with a line that says so, when
# emscripten, chromium or npm cannot be installed.
#   bash scripts/test-page.sh [NATIVE_BUILD_DIR]    (default build, as scripts/test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
skip() {
  echo "test-page: SKIPPED: $*"
  exit 0
}
apt_install() {
  [[ $(id -u) -eq 0 ]] && DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@" >/dev/null 2>&1
}
command -v em++ >/dev/null || apt_install emscripten || skip "emscripten cannot be installed here (apt-get install emscripten)"
command -v chromium >/dev/null || apt_install chromium || skip "chromium cannot be installed here (apt-get install chromium)"
command -v npm >/dev/null || apt_install npm || skip "npm cannot be installed here (apt-get install npm)"
cli=$native/cli/tarnwick-cli
[[ -x $cli ]] || { echo "test-page: $cli is missing: build the native tree first" >&2; exit 1; }
bash scripts/build-web.sh build-web/tarnwick-web.html
work=build-web/page-test
mkdir -p "$work"
cp tests/web/package.json tests/web/package-lock.json "$work/"
# The pinned puppeteer-core, once; again when the lock changes.
if ! cmp -s tests/web/package-lock.json "$work/node_modules/.package-lock.installed" 2>/dev/null; then
  (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null 2>npm.log) ||
    { cat "$work/npm.log" >&2; skip "npm could not install puppeteer-core (see above)"; }
  cp tests/web/package-lock.json "$work/node_modules/.package-lock.installed"
fi
rm -rf "$work/out"
NODE_PATH=$PWD/$work/node_modules node tests/web/page_test.js build-web/tarnwick-web.html "$cli" "$work/out"
# The same computation natively on the engine's own test, as scripts/test-web.sh times it.
computation='ReferenceComputationTest.WholeComputationAsPrinted'
if [[ -x $native/tests/engine_tests ]]; then
  native_ms=$("$native/tests/engine_tests" "--gtest_filter=$computation" | sed -n 's/.*OK \] '"$computation"' (\([0-9]*\) ms).*/\1/p')
  echo "== the same computation in the native engine test: ${native_ms} ms"
fi
