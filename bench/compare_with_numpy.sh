#!/usr/bin/env bash
# Times what the programs compute on 1, 2 and every usable thread next to the NumPy/SciPy
# program of the same single-case estimate, in interleaved rounds (the peer, the benchmarks on
# every processor the process may use, the benchmarks held to two processors by taskset), and
# prints for each benchmark: threads, time, speed-up over one thread, efficiency (speed-up per
# thread) and the ratio to NumPy's best form measured in the same round; medians over the
# rounds, with their spread (lowest to highest), and the load average at each round's start.
# Usage: bench/compare_with_numpy.sh [BUILD_DIR] [ROUNDS]   (at least 5 rounds; python3-numpy, python3-scipy)
# The peer is bench/peer_numpy.py; PEER_NUMPY names another program of the same interface
# (run as: PROGRAM 20 100 15 70 20, printing "ms_per_computation MS" for its best form and
# "ms_per_computation_sorted MS" for the form that sorts). TWO_CPUS (default 0,1) are the
# processors of the two-core figures; FILTER the benchmarks, BATCHES the batteries (rows per
# second, against the peer's computations per second).
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
peer=${PEER_NUMPY:-$(dirname "$0")/peer_numpy.py}
two=${TWO_CPUS:-0,1}
filter=${FILTER:-'BM_OneCase|BM_OneCaseExtended|BM_StandardDifference|BM_Battery20'}
# Batteries of rows through the streaming batch, on every usable processor: rows per second.
batches=${BATCHES:-'BM_Batch64|BM_Batch200SharedN/'}
bench=$build/bench/tarnwick_bench
[[ -f $peer ]] || { echo "compare_with_numpy: no peer program $peer" >&2; exit 1; }
[[ -x $bench ]] || { echo "compare_with_numpy: no $bench (configure with -DTARNWICK_BENCH=ON)" >&2; exit 1; }
((rounds >= 5)) || { echo "compare_with_numpy: at least 5 rounds" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((r = 0; r < rounds; r++)); do
  cut -d' ' -f1 /proc/loadavg >"$out/load$r.txt"
  # OpenBLAS kernel overrides of this machine slow a current NumPy: unset for this command only.
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 "$peer" 20 100 15 70 20 >"$out/numpy$r.txt"
  "$bench" --benchmark_filter="$filter" --benchmark_format=json >"$out/all$r.json" 2>/dev/null
  "$bench" --benchmark_filter="$batches" --benchmark_format=json >"$out/batch$r.json" 2>/dev/null
  taskset -c "$two" "$bench" --benchmark_filter="($filter)/threads:0/" --benchmark_format=json >"$out/two$r.json" 2>/dev/null
done
cpus=$(nproc)
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
/usr/bin/python3 - "$out" "$rounds" "$cpus" "$model" "$two" <<'PY'
import json, re, statistics, sys
out, rounds, cpus, model, two = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
two_count = sum(len(range(int(a), int(b or a) + 1)) for a, b in re.findall(r"(\d+)(?:-(\d+))?", two))

def peer(r, key):
    for line in open(f"{out}/numpy{r}.txt"):
        name, value = line.split()[:2]
        if name == key:
            return float(value)
    raise SystemExit(f"compare_with_numpy: the peer printed no {key}")

best = [peer(r, "ms_per_computation") for r in range(rounds)]
sorted_ = [peer(r, "ms_per_computation_sorted") for r in range(rounds)]
loads = [float(open(f"{out}/load{r}.txt").read()) for r in range(rounds)]
# times[(family, threads)][round] in ms
def benchmarks(path):
    text = open(path).read()
    return json.loads(text)["benchmarks"] if text.strip() else []  # none matched the filter

times = {}
for r in range(rounds):
    for kind in ("all", "two"):
        for b in benchmarks(f"{out}/{kind}{r}.json"):
            m = re.match(r"(\w+)/threads:(\d+)", b["name"])
            if not m:
                continue
            threads = int(m.group(2)) or (cpus if kind == "all" else two_count)
            label = f"{threads}" + (f" (taskset {two})" if kind == "two" else "")
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b.get("time_unit", "ns")]
            times.setdefault((m.group(1), threads, label), [None] * rounds)[r] = b["real_time"] * scale

def spread(xs, digits):
    return f"{statistics.median(xs):.{digits}f} [{min(xs):.{digits}f}-{max(xs):.{digits}f}]"

print(f"processor: {model}; usable processors: {cpus}; rounds: {rounds}")
print(f"load average (1 min) at each round: {', '.join(f'{l:.1f}' for l in loads)}")
print(f"NumPy/SciPy peer, one core: best form (np.partition) {spread(best, 2)} ms, full sort {spread(sorted_, 2)} ms")
print("medians [lowest-highest] over the rounds; each ratio taken within its round")
print(f"{'benchmark':<24}{'threads':<20}{'time ms':<24}{'speed-up':<20}{'efficiency':<20}{'x NumPy best':<20}")
for (family, threads, label), ts in sorted(times.items(), key=lambda kv: (kv[0][0], kv[0][1], kv[0][2])):
    one = times.get((family, 1, "1"))
    if None in ts or one is None or None in one:
        continue
    speedup = [one[r] / ts[r] for r in range(rounds)]
    efficiency = [s / threads for s in speedup]
    ratio = [ts[r] / best[r] for r in range(rounds)]
    print(f"{family:<24}{label:<20}{spread(ts, 2):<24}{spread(speedup, 2):<20}{spread(efficiency, 2):<20}{spread(ratio, 2):<20}")
rows = {}
for r in range(rounds):
    for b in benchmarks(f"{out}/batch{r}.json"):
        if "rows_per_second" in b:
            rows.setdefault(b["name"].split("/")[0], [None] * rounds)[r] = b["rows_per_second"]
for name, rs in sorted(rows.items()):
    if None in rs:
        continue
    times_the_peer = [rs[r] * best[r] / 1000 for r in range(rounds)]
    print(f"{name:<24}{cpus:<20}{spread(rs, 1) + ' rows/s':<24}{'':<40}{spread(times_the_peer, 2) + ' x its rows/s'}")
PY
