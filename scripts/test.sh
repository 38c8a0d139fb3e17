#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole suite, the Qt-free
# suites again with the software extended type, then the engine and command-line tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer (Clang) and under ThreadSanitizer (GCC),
# then each libFuzzer target for a fixed time (scripts/fuzz.sh), the Debian package
# (scripts/test-package.sh), the Windows build under Wine (scripts/test-windows.sh; skipped with
# a line saying so where Wine cannot be installed), the engine and analysis tests built for
# WebAssembly under node (scripts/test-web.sh; likewise), and last the page tarnwick-web.html in
# headless chromium against tarnwick-cli (scripts/test-page.sh; likewise).
# Each stage's time is printed as it ends, and all of them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
times=''
# The processor seconds of the finished child processes so far (user and system; on a shared
# machine a truer measure of a stage's work than the wall clock).
cpu_seconds() {
  local fields
  read -ra fields </proc/$$/stat
  echo $(((fields[15] + fields[16]) / $(getconf CLK_TCK)))
}
# stage NAME COMMAND...: runs the command and notes how long it took.
stage() {
  local name=$1 begun=$SECONDS cpu_begun
  cpu_begun=$(cpu_seconds)
  shift
  "$@"
  local took="$((SECONDS - begun)) s (CPU $(($(cpu_seconds) - cpu_begun)) s)"
  times+=" $name $took;"
  echo "== test.sh: stage $name took $took"
}
bash scripts/setup.sh
jobs=$(nproc)
# The compiler cache where it is installed (setup.sh --windows installs it), its paths taken
# relative to this checkout so that a clone anywhere reuses the objects.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD
fi

release() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_GUI=ON -DTARNWICK_TESTS=ON -DTARNWICK_BENCH=ON \
        "${launcher[@]}" >/dev/null
  cmake --build build -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
}

# The software extended type (common/SoftExtended.h) in place of the x87's long double: the
# Qt-free programs and every test of theirs, the exactness tests included, must give the same
# bits as the release tree, as they will where long double is not the x87 type.
soft() {
  cmake -S . -B build-soft -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_SOFT_EXTENDED=ON -DTARNWICK_GUI=OFF \
        -DTARNWICK_TESTS=ON -DTARNWICK_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build build-soft -j "$jobs"
  ctest --test-dir build-soft --output-on-failure -j "$jobs" -L 'engine|cli|analysis|matrix'
}

# The sanitizer trees hold only the Qt-free code and its tests, at -O1 with line tables. The
# AddressSanitizer and UBSan tree is Clang's with libFuzzer's coverage, so that scripts/fuzz.sh
# fuzzes from the same objects.
# The fast-versus-extended table (286 whole computations on both paths) runs in the Release
# suite only: under the sanitizers it takes minutes and walks no code the other tests miss.
slow='FastPrecisionTableTest.PrintsWhatExtendedPrintsAndLeavesTheSameStream'
sanitize() {
  bash scripts/fuzz.sh --build-only
  cmake --build build-sanitize -j "$jobs" --target engine_tests cli_tests analysis_tests matrix_tests
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -L 'engine|cli|analysis' -E "$slow"
}

# ThreadSanitizer: the test programs of the code that runs threads (the estimator and all that
# computes with it); the correlation-matrix code runs none, its tests run in the other trees.
tsan() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
        -DTARNWICK_TSAN=ON -DTARNWICK_GUI=OFF -DTARNWICK_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build build-tsan -j "$jobs" --target engine_tests cli_tests analysis_tests
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L 'engine|cli|analysis' -E "$slow"
}

stage release release
stage soft soft
stage sanitize sanitize
stage tsan tsan
stage fuzz bash scripts/fuzz.sh
stage package bash scripts/test-package.sh
stage windows bash scripts/test-windows.sh build
stage web bash scripts/test-web.sh build
stage page bash scripts/test-page.sh build

echo "test.sh: stage times:${times} total $((SECONDS - started)) s (CPU $(cpu_seconds) s)"
