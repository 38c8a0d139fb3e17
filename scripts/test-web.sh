#!/usr/bin/env bash
# The WebAssembly stage of scripts/test.sh: builds the engine and analysis test programs with
# Debian's emscripten (cmake/emscripten-wasm.cmake: the software extended type, no threads, C++
# exceptions as WebAssembly exceptions) and runs them under node, leaving out the tests that
# need processes, pipes, FIFOs or threads (WebAssembly opened from a file has none). Then one
# 100000-draw computation's time under node beside the native build's. Skipped, with a line
# that says so, when emscripten cannot be installed.
#   bash scripts/test-web.sh [NATIVE_BUILD_DIR]    (default build, as scripts/test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
build=build-web-tests
if ! command -v em++ >/dev/null; then
  if [[ $(id -u) -ne 0 ]] || ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q emscripten >/dev/null 2>&1; then
    echo "test-web: SKIPPED: emscripten cannot be installed here (apt-get install emscripten)"
    exit 0
  fi
fi
# Debian's emscripten runs its JavaScript tools with the system's node and Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-wasm.cmake -DCMAKE_BUILD_TYPE=Release \
      -DTARNWICK_GUI=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_TESTS=ON -DTARNWICK_USE_SLEEF=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target engine_tests analysis_tests
# Files read from the real file system (-sNODERAWFS); emscripten 3.1.6 would fetch() the module
# where node has fetch.
node_flags=()
node --no-experimental-fetch -e '' 2>/dev/null && node_flags=(--no-experimental-fetch)
# What WebAssembly without processes, pipes and threads cannot do.
left_out='FileOutputTest.WritesIntoAFifoWithoutReplacingIt:FileOutputTest.WritesInPlaceToThePipeOrSocketBehindADescriptorName'
left_out+=':FileOutputTest.ANewWriteRemovesWhatAKilledWriteLeftOfItsOwnNamesOnly'
left_out+=':MonteCarloDriverTest.ThreadsThatRanTheDriverEndCleanly:WorkerPoolTest.*'
# node's file system gives its own error for a folder in a file's place ("File exists", not
# "Not a directory"): the store's message quotes the system's words.
left_out+=':ControlDataStoreTest.SavingMakesTheConfigurationFolderOrSaysWhyNot'
# The fast-versus-extended table (286 whole computations on both paths) takes most of the time
# here and walks the same code with the same software type as the soft stage of scripts/test.sh.
left_out+=':Part/FastPrecisionTableTest.*'
# Likewise the two longest simulations (70 s and 42 s under node): a Bayesian difference power's
# decisions against the test's own, and every thread count's draws, where the page has one thread.
left_out+=':PowerTest.TheBayesianDifferenceTestsDecisionIsTheTestsOwn'
left_out+=':BayesianDifferenceThreadsTest.EveryThreadCountGivesThePlainSequenceBitForBit'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "test-web: $*" >&2
  exit 1
}
# Side by side: the engine tests and the analysis tests, each program whole: the module sees
# none of node's environment (no GoogleTest shards), and every process has the process id 42
# under emscripten, so two runs of one program would share the temporary names made from it.
runs=(tests/engine_tests tests/analysis/analysis_tests)
pids=()
for suite in "${runs[@]}"; do
  (cd "$build/$(dirname "$suite")" &&
      node "${node_flags[@]}" "$(basename "$suite").js" --gtest_brief=1 "--gtest_filter=-$left_out") \
    >"$work/$(basename "$suite").log" 2>&1 &
  pids+=($!)
done
for i in "${!runs[@]}"; do
  suite=${runs[$i]}
  log=$work/$(basename "$suite").log
  if ! wait "${pids[$i]}"; then
    tail -n 60 "$log"
    fail "$(basename "$suite") failed under node"
  fi
  echo "== $(basename "$suite") under node: $(grep -E '^\[  PASSED  \]' "$log")"
done
# One whole computation (100000 draws, n = 20) as its test times it, under node and natively.
computation='ReferenceComputationTest.WholeComputationAsPrinted'
took() { sed -n 's/.*OK \] '"$computation"' (\([0-9]*\) ms).*/\1/p'; }
wasm_ms=$(cd "$build/tests" && node "${node_flags[@]}" engine_tests.js "--gtest_filter=$computation" | took)
native_ms=n/a
[[ -x $native/tests/engine_tests ]] && native_ms=$("$native/tests/engine_tests" "--gtest_filter=$computation" | took)
echo "== one 100000-draw computation: ${wasm_ms} ms under node (one thread, software extended type), ${native_ms} ms native"
