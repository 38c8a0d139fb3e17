#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang, AddressSanitizer and UBSan) in build-sanitize (the tree
# in which scripts/test.sh also runs the tests under those sanitizers), then for each
# fuzz/fuzz_<name>.cpp replays fuzz/regressions/fuzz_<name>/ (every input must pass) and fuzzes
# for a fixed time from a copy of fuzz/corpus/fuzz_<name>/. New inputs stay in the copy; a
# failing input is left in build-sanitize/failures/ to be added to the regressions folder.
#   FUZZ_SECONDS  total fuzzing time, shared evenly by the targets (default 60)
#   FUZZ_SEED     libFuzzer's seed (default 1, so that a run and its findings repeat; 0: random)
#   FUZZ_TIMEOUT  seconds one input may take before it counts as a hang (default 10: one two-task
#                 row's whole computation takes about 1.5 s under the sanitizers on an idle
#                 machine, and the machine may be shared)
#   --build-only  configure and build the targets, run nothing
set -euo pipefail
cd "$(dirname "$0")/.."
total=${FUZZ_SECONDS:-60}
seed=${FUZZ_SEED:-1}
timeout=${FUZZ_TIMEOUT:-10}
jobs=$(nproc)

# The newest Clang installed (clang++-N), else plain clang++.
compiler=$(compgen -c clang++- | sed -n 's/^clang++-\([0-9][0-9]*\)$/\1/p' | sort -n | tail -n 1)
compiler=$(if [[ -n $compiler ]]; then command -v "clang++-$compiler"; else command -v clang++; fi) || {
  echo "fuzz.sh: no clang++ found (scripts/setup.sh installs it)" >&2
  exit 1
}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
build=build-sanitize
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
      -DCMAKE_CXX_COMPILER="$compiler" -DTARNWICK_FUZZ=ON -DTARNWICK_GUI=OFF -DTARNWICK_BENCH=OFF \
      "${launcher[@]}" >/dev/null

targets=()
for source in fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
[[ ${1:-} == --build-only ]] && exit 0

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
seconds=$(( total / ${#targets[@]} ))
(( seconds > 0 )) || seconds=1
for target in "${targets[@]}"; do
  binary=$build/fuzz/$target
  regressions=fuzz/regressions/$target
  if compgen -G "$regressions/*" >/dev/null; then
    inputs=()
    for input in "$regressions"/*; do
      [[ $(basename "$input") == .gitkeep ]] || inputs+=("$input")
    done
    if (( ${#inputs[@]} )); then
      echo "== $target: replaying ${#inputs[@]} regression input(s)"
      "$binary" -timeout="$timeout" -rss_limit_mb=2048 "${inputs[@]}"
    fi
  fi
  work=$build/corpus/$target
  failures=$build/failures/$target
  rm -rf "$work"
  mkdir -p "$work" "$failures"
  cp -R fuzz/corpus/"$target"/. "$work"/ 2>/dev/null || true
  echo "== $target: fuzzing for ${seconds} s"
  log=$build/$target.log
  if ! "$binary" -seed="$seed" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=4096 \
                 -artifact_prefix="$failures/" -print_final_stats=1 "$work" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "$target failed; the input is in $failures/ (add it to $regressions/ once fixed)" >&2
    exit 1
  fi
  grep -E '^(Done|stat::(number_of_executed_units|new_units_added|slowest_unit_time_sec|peak_rss_mb))' "$log"
done
