#!/usr/bin/env python3
"""The peer of bench/PowerBench.cpp: the same simulated powers by the same simulation, vectorised
with NumPy (and SciPy's Student t quantile), to compare figures and simulated studies per second.

Usage: peer_power_numpy.py [STUDIES] [N]    (defaults 1000000 and 16)
The case is the benchmark's: task A's expected score 2 SDs below the controls' mean, task B's
0.2 SDs below, r = 0.6, alpha 0.05, alternative less; the covariate case has one covariate with
r = 0.5 to the task and the patient 1.5 SDs above its mean (and the task's expected score 2 SDs
below its mean). Prints one line a test:
"<test> power <p> mc_se <se> studies_per_second <rate>".

Each study, as the program draws it (in units of each variable's population SD):
  deficit:    c ~ chi2(n - 1), e ~ N(0, 1); t = (z sqrt(n / (n + 1)) + e) / sqrt(c / (n - 1))
  difference: c1 ~ chi2(n - 1), c2 ~ chi2(n - 2), z0 ~ N(0, 1) (Bartlett factor of the sample's
              sums of squares), e1, e2 ~ N(0, 1) (the patient's deviation from the sample's means,
              with covariance (1 + 1/n) Sigma); then the unstandardised t or the revised psi
  covariate:  the Bartlett factor of the p x p Wishart on n - 1 df (row by row), the sample's
              means, the patient; the patient's t about the sample's regression on n - m - 1 df
and rejects where the statistic lies below the Student t quantile at alpha.
"""
import sys
import time

import numpy as np
from scipy import stats

STUDIES = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
N = int(sys.argv[2]) if len(sys.argv) > 2 else 16
ALPHA = 0.05
ZA, ZB, RHO = -2.0, -0.2, 0.6
SDA, SDB = 15.0, 10.0
CHUNK = 1000000
rng = np.random.default_rng(20270102)


def deficit(k):
    df = N - 1.0
    c = rng.chisquare(df, k)
    e = rng.standard_normal(k)
    t = (ZA * np.sqrt(N / (N + 1.0)) + e) / np.sqrt(c / df)
    return t < stats.t.ppf(ALPHA, df)


def difference_sample(k):
    c1 = rng.chisquare(N - 1.0, k)
    c2 = rng.chisquare(N - 2.0, k)
    z0 = rng.standard_normal(k)
    e1 = rng.standard_normal(k)
    e2 = rng.standard_normal(k)
    root = np.sqrt((1 - RHO) * (1 + RHO))
    y = RHO * np.sqrt(c1) + root * z0
    w22 = y * y + root * root * c2
    sa = np.sqrt(c1 / (N - 1.0))
    sb = np.sqrt(w22 / (N - 1.0))
    r = y / np.sqrt(w22)
    q = np.sqrt(1 + 1.0 / N)
    da = ZA + q * e1
    db = ZB + q * (RHO * e1 + root * e2)
    return sa, sb, r, da, db


def udt(k):
    sa, sb, r, da, db = difference_sample(k)
    ratio = SDB / SDA  # task B's SD in task A's
    sb = ratio * sb
    var = (sa - sb) ** 2 + 2 * (1 - r) * sa * sb
    t = (da - ratio * db) / np.sqrt(var * (N + 1.0) / N)
    return t < stats.t.ppf(ALPHA, N - 1.0)


def rsdt(k):
    sa, sb, r, da, db = difference_sample(k)
    d = da / sa - db / sb
    n = float(N)
    a = (1 + r) * (1 + r) * (1 - r)
    b = (1 - r) * (4 * (n - 1) ** 2 + 4 * (1 + r) * (n - 1) + (1 + r) * (5 + r))
    c = -2 * d * d * n * (n - 1) ** 2 / (n + 1)
    psi = np.copysign(np.sqrt(-2 * c / (b + np.sqrt(b * b - 4 * a * c))), d)
    return psi < stats.t.ppf(ALPHA, N - 1.0)


def covariate(k):
    # Task then one covariate; the patient's covariate 1.5 SDs above its mean.
    p, m = 2, 1
    r_yx, v = 0.5, 1.5
    R = np.array([[1.0, r_yx], [r_yx, 1.0]])
    L = np.linalg.cholesky(R)
    B = np.zeros((k, p, p))
    for i in range(p):
        for j in range(i):
            B[:, i, j] = rng.standard_normal(k)
        B[:, i, i] = np.sqrt(rng.chisquare(N - 1.0 - i, k))
    LB = np.einsum("ij,kjl->kil", L, B)
    W = np.einsum("kil,kjl->kij", LB, LB)
    g = rng.standard_normal((k, p))
    mean = g @ L.T / np.sqrt(N)
    e = rng.standard_normal(k)
    cond_sd = np.sqrt(1 - r_yx * r_yx)
    expected = ZA  # the expected score 2 SDs below the task's mean
    y = expected + cond_sd * e
    u = v - mean[:, 1]
    wxx, wxy, wyy = W[:, 1, 1], W[:, 1, 0], W[:, 0, 0]
    resid = y - mean[:, 0] - wxy / wxx * u
    E = wyy - wxy * wxy / wxx
    h = 1.0 / N + u * u / wxx
    df = N - m - 1.0
    t = resid / np.sqrt(E * (1 + h) / df)
    return t < stats.t.ppf(ALPHA, df)


for name, test in (("deficit", deficit), ("udt", udt), ("rsdt", rsdt), ("covariate_deficit", covariate)):
    start = time.perf_counter()
    rejected = 0
    done = 0
    while done < STUDIES:
        k = min(CHUNK, STUDIES - done)
        rejected += int(np.count_nonzero(test(k)))
        done += k
    seconds = time.perf_counter() - start
    power = rejected / STUDIES
    se = np.sqrt(power * (1 - power) / STUDIES)
    print(f"{name} power {power:.7f} mc_se {se:.7f} studies_per_second {STUDIES / seconds:.0f}")
