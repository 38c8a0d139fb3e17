#!/usr/bin/env bash
# Runs the simulated-power benchmarks and the NumPy/SciPy peer of the same simulations
# alternately, and prints the medians of studies per second (on every core and on one thread),
# the ratio on every core, both programs' powers with their Monte Carlo errors (the same case:
# bench/PowerBench.cpp, bench/peer_power_numpy.py) and the load average at the start of each round.
# Usage: bench/compare_power_with_numpy.sh [BUILD_DIR] [ROUNDS]   (needs python3-numpy, python3-scipy)
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
peer=$(dirname "$0")/peer_power_numpy.py
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((r = 0; r < rounds; r++)); do
  cut -d' ' -f1-3 /proc/loadavg >"$out/load$r.txt"
  # OpenBLAS kernel overrides of this machine slow a current NumPy: unset for this command only.
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$peer" >"$out/numpy$r.txt"
  "$build/bench/tarnwick_bench" --benchmark_filter='BM_BayesianDeficitPower|BM_DifferencePower/udt_rsdt_bayesian:[01]/|BM_CovariateDeficitPower' \
    --benchmark_format=json >"$out/bench$r.json" 2>/dev/null
done
"$build/bench/tarnwick_bench" --benchmark_filter='BM_ExactDeficitPower|BM_BayesianDifferenceSampleSize|BM_DifferencePower/udt_rsdt_bayesian:2/threads:0' \
  --benchmark_format=json >"$out/exact.json" 2>/dev/null
/usr/bin/python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
names = {"deficit": "BM_BayesianDeficitPower/threads:{}/real_time",
         "udt": "BM_DifferencePower/udt_rsdt_bayesian:0/threads:{}/real_time",
         "rsdt": "BM_DifferencePower/udt_rsdt_bayesian:1/threads:{}/real_time",
         "covariate_deficit": "BM_CovariateDeficitPower/threads:{}/real_time"}
peer, ours = {}, {}
for r in range(rounds):
    for line in open(f"{out}/numpy{r}.txt"):
        f = line.split()
        peer.setdefault(f[0], []).append((float(f[2]), float(f[4]), float(f[6])))
    for b in json.load(open(f"{out}/bench{r}.json"))["benchmarks"]:
        ours.setdefault(b["name"], []).append(b["items_per_second"])
print("load averages (1, 5, 15 min) at each round:", "; ".join(open(f"{out}/load{r}.txt").read().strip() for r in range(rounds)))
for test, name in names.items():
    rate = statistics.median(x[2] for x in peer[test])
    mine = statistics.median(ours[name.format(0)])
    one = statistics.median(ours[name.format(1)])
    p, se = peer[test][0][0], peer[test][0][1]
    print(f"{test}: {mine / 1e6:.2f} M studies/s against the peer's {rate / 1e6:.2f} M/s: {mine / rate:.1f} times"
          f" (one thread {one / 1e6:.2f} M/s, {1e9 / one:.0f} ns a study; peer's power {p:.7f} +- {se:.7f})")
for b in json.load(open(f"{out}/exact.json"))["benchmarks"]:
    rate = f" ({b['items_per_second']:.0f} studies/s)" if b.get("items_per_second") else ""
    print(f"{b['name']}: {b['real_time']:.1f} {b['time_unit']}{rate}")
PY
