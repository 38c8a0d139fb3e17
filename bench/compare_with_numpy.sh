#!/usr/bin/env bash
# Runs the estimator and batch benchmarks and the NumPy/SciPy program of the same estimate
# in one go, alternately, and prints the medians and the ratios the speed targets speak of.
# Usage: bench/compare_with_numpy.sh [BUILD_DIR] [ROUNDS]   (needs python3-numpy, python3-scipy)
# The peer is bench/peer_numpy.py; PEER_NUMPY names another program of the same interface to
# compare with (the peer is run as: PROGRAM 20 100 15 70 20, and prints "ms_per_computation MS").
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
peer=${PEER_NUMPY:-$(dirname "$0")/peer_numpy.py}
[[ -f $peer ]] || { echo "compare_with_numpy: no peer program $peer" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((r = 0; r < rounds; r++)); do
  # OpenBLAS kernel overrides of this machine slow a current NumPy: unset for this command only.
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$peer" 20 100 15 70 20 |
    awk '/ms_per_computation/ {print $2}' >>"$out/numpy.txt"
  "$build/bench/tarnwick_bench" --benchmark_filter='BM_BayesianAbnormality|BM_Batch64|BM_Batch200SharedN|BM_BayesianDissociation' \
    --benchmark_format=json >"$out/bench$r.json" 2>/dev/null
done
/usr/bin/python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
numpy = [float(l) for l in open(f"{out}/numpy.txt")]
runs = {}
for r in range(rounds):
    for b in json.load(open(f"{out}/bench{r}.json"))["benchmarks"]:
        runs.setdefault(b["name"], []).append(b)
med = lambda xs: statistics.median(xs)
np_ms = med(numpy)
print(f"NumPy/SciPy peer: {np_ms:.2f} ms per computation (median of {len(numpy)}; runs {', '.join(f'{x:.1f}' for x in numpy)})")
for name, bs in runs.items():
    ms = med([b["real_time"] for b in bs])
    line = f"{name}: {ms:.2f} ms (median of {len(bs)})"
    if name.startswith("BM_BayesianAbnormality"):
        line += f", {ms / np_ms:.2f} of the peer"
    if "rows_per_second" in bs[0]:
        rows = med([b["rows_per_second"] for b in bs])
        line += f", {rows:.1f} rows/s, {rows * np_ms / 1000:.2f} times the peer's {1000 / np_ms:.1f} rows/s"
    print(line)
PY
