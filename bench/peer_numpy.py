#!/usr/bin/env python3
"""The single-task Bayesian estimate written in vectorised NumPy/SciPy, the peer the benchmarks
are compared with (bench/compare_with_numpy.sh), in two forms: at NumPy's best, the four limits
selected by np.partition, and the plain form that sorts every probability.

Usage: bench/peer_numpy.py N MEAN SD SCORE [REPEATS] [DRAWS]

For each of DRAWS (100000) draws: a variance from the chi-square with N - 1 degrees of freedom,
v = SD^2 (N - 1) / c; a mean mu = MEAN + z sqrt(v / N) from a standard normal z; the normal
probability of the patient's score under that population, p = Phi((SCORE - mu) / sqrt(v)).
Prints the mean of p and its 2.5th, 97.5th, 5th and 95th percentiles, and the median time of
one whole computation over REPEATS (5) runs of each form, the two run in turn:
"ms_per_computation <ms>" (the best form, selection) and "ms_per_computation_sorted <ms>".
Double precision and NumPy's own random numbers: the figures agree with the program's to
Monte Carlo error only.
"""
import sys
import time

import numpy as np
from scipy.special import ndtr


def probabilities(rng, n, mean, sd, score, draws):
    c = rng.chisquare(n - 1, draws)
    v = sd * sd * (n - 1) / c
    z = rng.standard_normal(draws)
    mu = mean + z * np.sqrt(v / n)
    return ndtr((score - mu) / np.sqrt(v))


def positions(draws):
    return [draws * 25 // 1000, draws * 975 // 1000, draws * 5 // 100, draws * 95 // 100]


def estimate_selected(rng, n, mean, sd, score, draws):
    p = probabilities(rng, n, mean, sd, score, draws)
    at = positions(draws)
    return p.mean(), np.partition(p, at)[at]


def estimate_sorted(rng, n, mean, sd, score, draws):
    p = probabilities(rng, n, mean, sd, score, draws)
    p.sort()
    return p.mean(), p[positions(draws)]


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    n, mean, sd, score = int(argv[1]), float(argv[2]), float(argv[3]), float(argv[4])
    repeats = int(argv[5]) if len(argv) > 5 else 5
    draws = int(argv[6]) if len(argv) > 6 else 100000
    if n < 3 or sd <= 0 or repeats < 1 or draws < 100:
        sys.exit("peer_numpy: need N >= 3, SD > 0, REPEATS >= 1 and DRAWS >= 100")
    rng = np.random.default_rng(1)
    forms = {"selected": estimate_selected, "sorted": estimate_sorted}
    times = {name: [] for name in forms}
    for _ in range(repeats):
        for name, form in forms.items():
            start = time.perf_counter()
            proportion, limits = form(rng, n, mean, sd, score, draws)
            times[name].append((time.perf_counter() - start) * 1000)
    median = {name: sorted(t)[len(t) // 2] for name, t in times.items()}
    print(f"P {proportion:.7f}")
    print("limits_95_two_sided {:.7f} {:.7f}".format(*limits[:2]))
    print("limits_90_two_sided {:.7f} {:.7f}".format(*limits[2:]))
    print(f"ms_per_computation {median['selected']:.3f}")
    print(f"ms_per_computation_sorted {median['sorted']:.3f}")


if __name__ == "__main__":
    main(sys.argv)
