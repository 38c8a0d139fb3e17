#!/usr/bin/python3
"""Brute-force check of tarnwick-cli's powers.

Every study is simulated control by control: n controls drawn from the (bivariate) normal
population, the patient from the same population shifted to the expected scores, the test run
on that sample's summary statistics with its p from the t distribution (or, for the Bayesian
tests, from posterior draws), and the rejections counted. Nothing here uses the project's
sufficient-statistic draws, its variates or its algebra of the statistics; the tests are
written from their definitions. The project's figures come from one `tarnwick-cli --batch` run
per section. Each cell's difference is given in units of the combined Monte Carlo error
sqrt(se_project^2 + se_brute^2) (an exact figure has no error of its own).

    /usr/bin/python3 bench/brute_force_power.py --cli build/cli/tarnwick-cli            # everything
    /usr/bin/python3 bench/brute_force_power.py --cli ... --only rsdt --studies 200000

Exit status 1 when a cell's exact test (below) lies more than --limit normal deviates away
(4.5 by default: of some 2500 independent normal deviates one lies beyond 4.5 about once in
60 runs).
"""

import argparse
import csv
import io
import math
import subprocess
import sys
import time

import numpy as np
from scipy import stats

Z_DCCS = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0]
SIZES = list(range(4, 25))
ALPHAS = [0.05, 0.10]
SIDES = ["greater", "two-sided"]  # one-tailed for a positive Z_DCC: A above B


def text(x):
    """A number as the batch file gets it: shortest round-trip decimal."""
    s = repr(float(x))
    return s[:-2] if s.endswith(".0") else s


def run_batch(cli, header, rows, jobs):
    """The table of one batch run, as dicts of the result columns."""
    body = io.StringIO()
    writer = csv.writer(body, lineterminator="\n")
    writer.writerow(header)
    writer.writerows(rows)
    cmd = [cli, "--batch", "-"] + (["--jobs", str(jobs)] if jobs else [])
    start = time.monotonic()
    done = subprocess.run(cmd, input=body.getvalue(), capture_output=True, text=True, check=False)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit(f"tarnwick-cli --batch failed ({done.returncode}): {done.stderr}")
    table = list(csv.DictReader(io.StringIO(done.stdout)))
    if len(table) != len(rows):
        sys.exit(f"tarnwick-cli gave {len(table)} rows for {len(rows)}")
    for row in table:
        if row.get("error"):
            sys.exit("tarnwick-cli: " + row["error"])
    return table, seconds


def controls_and_patient(rng, studies, n, r, za, zb):
    """Control samples (studies x n x 2) and patients (studies x 2), in population SD units."""
    root = math.sqrt(1 - r * r)
    g = rng.standard_normal((studies, n + 1, 2))
    x = np.empty_like(g)
    x[..., 0] = g[..., 0]
    x[..., 1] = r * g[..., 0] + root * g[..., 1]
    patient = x[:, n, :] + np.array([za, zb])
    return x[:, :n, :], patient


def summaries(sample):
    """Sample means, SDs (n - 1 denominator) and correlation of each study."""
    n = sample.shape[1]
    m = sample.mean(axis=1)
    dev = sample - m[:, None, :]
    saa = (dev[..., 0] ** 2).sum(axis=1)
    sbb = (dev[..., 1] ** 2).sum(axis=1)
    sab = (dev[..., 0] * dev[..., 1]).sum(axis=1)
    return m, np.sqrt(saa / (n - 1)), np.sqrt(sbb / (n - 1)), sab / np.sqrt(saa * sbb)


def rsdt_one_tailed_p(n, r, za, zb):
    """The revised standardised difference test: psi, the positive root in psi^2 of
    a psi^4 + b psi^2 + c = 0 (a = (1 + r)(1 - r^2), b = (1 - r)(4(n-1)^2 + 4(1+r)(n-1) +
    (1+r)(5+r)), c = -2 (za - zb)^2 n (n-1)^2 / (n+1)) signed as za - zb, on t with n - 1 df.
    Returns psi and P(T > psi)."""
    d = za - zb
    a = (1 + r) * (1 - r * r)
    b = (1 - r) * (4 * (n - 1) ** 2 + 4 * (1 + r) * (n - 1) + (1 + r) * (5 + r))
    c = -2 * d * d * n * (n - 1) ** 2 / (n + 1)
    with np.errstate(invalid="ignore", divide="ignore"):
        quadratic = (-b + np.sqrt(b * b - 4 * a * c)) / (2 * a)
    # Where a is tiny (r near 1) the quadratic formula cancels: the root is then -c / b.
    psi2 = np.where(a * np.abs(c) < 1e-6 * b * b, -c / b, quadratic)
    psi = np.sign(d) * np.sqrt(psi2)
    return psi, stats.t.sf(psi, n - 1)


def rejects(p_upper, alpha, side):
    """A test on a statistic whose upper tail probability is p_upper rejects on `side`."""
    if side == "greater":
        return p_upper < alpha
    if side == "less":
        return p_upper > 1 - alpha
    return (p_upper < alpha / 2) | (p_upper > 1 - alpha / 2)


class Counts:
    """Rejections of one simulated design, for every alpha and side at once."""

    def __init__(self, sides):
        self.sides = sides
        self.hits = {(a, s): 0 for a in ALPHAS for s in sides}
        self.studies = 0

    def add(self, p_upper):
        for a, s in self.hits:
            self.hits[(a, s)] += int(np.count_nonzero(rejects(p_upper, a, s)))
        self.studies += p_upper.size

    def power(self, alpha, side):
        p = self.hits[(alpha, side)] / self.studies
        return p, self.studies


def brute_difference(rng, studies, n, r, za, zb, test, sd_b=1.0, chunk=50000):
    """Counts of the revised standardised (or, with test 'udt', the unstandardised) difference
    test over `studies` simulated studies. Task B's population SD is sd_b (task A's 1)."""
    counts = Counts(SIDES + ["less"])
    left = studies
    while left > 0:
        k = min(chunk, left)
        left -= k
        sample, patient = controls_and_patient(rng, k, n, r, za, zb)
        sample[..., 1] *= sd_b
        patient[:, 1] *= sd_b
        m, sa, sb, rs = summaries(sample)
        if test == "rsdt":
            _, p = rsdt_one_tailed_p(n, rs, (patient[:, 0] - m[:, 0]) / sa, (patient[:, 1] - m[:, 1]) / sb)
        else:
            diff = (patient[:, 0] - m[:, 0]) - (patient[:, 1] - m[:, 1])
            t = diff / np.sqrt((sa * sa + sb * sb - 2 * rs * sa * sb) * (n + 1) / n)
            p = stats.t.sf(t, n - 1)
        counts.add(p)
    return counts


def difference_row(z_dcc, r, n, alpha, side, test, sims, sd_b=1.0, prior=None):
    """A batch row whose patient has standardised difference z_dcc: task B at its mean,
    task A at z_dcc sqrt(2 - 2r) SDs above its mean."""
    row = ["0", "1", text(z_dcc * math.sqrt(2 - 2 * r)), "0", text(sd_b), "0", text(r), str(n), text(alpha), side, test]
    row += [prior or "", str(sims) if sims else ""]
    return row


DIFFERENCE_HEADER = ["mean_a", "sd_a", "expected_score_a", "mean_b", "sd_b", "expected_score_b", "r", "n", "alpha",
                     "alternative", "test", "prior", "simulations"]


class Report:
    def __init__(self, name):
        self.name = name
        self.worst = (0.0, "")
        self.worst_exact = (0.0, "")
        self.signed = []

    def compare(self, label, a, studies_a, b, studies_b):
        """Power a from studies_a simulated studies against b from studies_b (0: exact). Each
        error is sqrt(p (1 - p) / K) at the common p under agreement: the exact one, else the
        pooled proportion (so that a cell where one side saw no rejection still has an error).
        Where rejections are few that normal scale overstates a difference, so each cell also
        gets an exact test's mid-p (the smaller tail) as a normal deviate: the count against
        Bin(K, exact power), or one count given their sum against the hypergeometric law."""
        if studies_b == 0:
            p = b
        else:
            p = (a * studies_a + b * studies_b) / (studies_a + studies_b)
        var = p * (1 - p) * (1 / studies_a + (1 / studies_b if studies_b else 0))
        signed = (a - b) / math.sqrt(var) if var > 0 else (0.0 if a == b else math.inf)
        self.signed.append(signed)
        count = round(a * studies_a)
        if studies_b == 0:
            law = stats.binom(studies_a, b)
        else:
            law = stats.hypergeom(studies_a + studies_b, studies_a, count + round(b * studies_b))
        tail = min(law.sf(count), law.cdf(count - 1)) + 0.5 * law.pmf(count)
        exact = -stats.norm.ppf(min(tail, 0.5))
        text = f"{label}: {a:.7f} ({studies_a} studies) vs {b:.7f} ({studies_b or 'exact'})"
        if abs(signed) >= self.worst[0]:
            self.worst = (abs(signed), text)
        if exact >= self.worst_exact[0]:
            self.worst_exact = (exact, text)

    def show(self):
        # A fault shifts many cells one way: the mean of the signed differences shows it where
        # no single cell stands out; their RMS should be near 1.
        d = np.array(self.signed)
        print(f"{self.name}: {d.size} cells; largest |difference| {self.worst[0]:.2f} combined MC errors"
              f" ({self.worst[1]}); by the exact test {self.worst_exact[0]:.2f} ({self.worst_exact[1]});"
              f" signed differences' mean {d.mean():+.3f}, RMS {math.sqrt((d * d).mean()):.3f}", flush=True)
        return self.worst_exact[0]


def check_rsdt(args, rng):
    """The revised test on the grid Z_DCC x n x alpha x side x r: the project's at
    --project-simulations against control-by-control studies."""
    # `less` too: the side away from the patient's difference, whose few rejections test the
    # lower tail.
    cells = [(z, r, n, a, s) for r in (0.0, 0.5) for z in Z_DCCS for n in SIZES for a in ALPHAS
             for s in SIDES + ["less"]]
    rows = [difference_row(z, r, n, a, s, "rsdt", args.project_simulations) for z, r, n, a, s in cells]
    table, seconds = run_batch(args.cli, DIFFERENCE_HEADER, rows, args.jobs)
    print(f"rsdt: tarnwick-cli ran {len(rows)} cells of {args.project_simulations} studies in {seconds:.1f} s", flush=True)
    start = time.monotonic()
    brute = {}
    for r in (0.0, 0.5):
        for z in Z_DCCS:
            for n in SIZES:
                brute[(z, r, n)] = brute_difference(rng, args.studies, n, r, z * math.sqrt(2 - 2 * r), 0.0, "rsdt")
    print(f"rsdt: brute force {len(brute)} designs of {args.studies} studies in {time.monotonic() - start:.0f} s")
    table_cells, away = Report("rsdt, greater and two-sided"), Report("rsdt, less")
    for (z, r, n, a, s), row in zip(cells, table):
        b, studies_b = brute[(z, r, n)].power(a, s)
        (away if s == "less" else table_cells).compare(f"Z_DCC {z} r {r} n {n} alpha {a} {s}", float(row["power"]),
                                                       int(row["simulations"]), b, studies_b)
    return max(table_cells.show(), away.show())


def check_udt(args, rng):
    """The unstandardised test, exact against its simulation both ways (the project's own and
    control by control), with task B on another SD."""
    cells = [(z, r, n, a, s) for r in (0.0, 0.5) for z in (0.5, 2.0, 4.0) for n in (4, 7, 12, 24) for a in ALPHAS
             for s in SIDES + ["less"]]
    sd_b = 1.5
    exact_rows, sim_rows = [], []
    for z, r, n, a, s in cells:
        exact_rows.append(difference_row(z, r, n, a, s, "udt", None, sd_b))
        sim_rows.append(difference_row(z, r, n, a, s, "udt", args.project_simulations, sd_b))
    exact, _ = run_batch(args.cli, DIFFERENCE_HEADER, exact_rows, args.jobs)
    simulated, _ = run_batch(args.cli, DIFFERENCE_HEADER, sim_rows, args.jobs)
    brute = {}
    for z, r, n, _, _ in cells:
        if (z, r, n) not in brute:
            brute[(z, r, n)] = brute_difference(rng, args.studies, n, r, z * math.sqrt(2 - 2 * r), 0.0, "udt", sd_b)
    simulated_vs_exact = Report("udt simulated (tarnwick) vs exact")
    brute_vs_exact = Report("udt brute force vs exact")
    for (z, r, n, a, s), e, m in zip(cells, exact, simulated):
        b, studies_b = brute[(z, r, n)].power(a, s)
        label = f"z_A {z} sqrt(2-2r) r {r} n {n} alpha {a} {s}"
        simulated_vs_exact.compare(label, float(m["power"]), int(m["simulations"]), float(e["power"]), 0)
        brute_vs_exact.compare(label, b, studies_b, float(e["power"]), 0)
    return max(simulated_vs_exact.show(), brute_vs_exact.show())


def bayesian_difference_p(rng, n, m, sa, sb, rs, xa, xb, prior, draws):
    """The Bayesian standardised difference test's P for each of a few samples (arrays over
    samples): the mean over posterior draws of Phi(z_dcc), z_dcc = ((xa - mu_a)/sigma_a -
    (xb - mu_b)/sigma_b) / sqrt(2 - 2 rho). Sigma is inverse-Wishart with df n and scale
    (n - 1) S (standard prior), or df n - 2 and scale (n - 2) S with each draw weighted by
    sqrt(1 - rho^2) (the calibrated prior's acceptance probability, as an importance weight);
    mu | Sigma ~ N(m, Sigma / n)."""
    cov = np.empty((len(sa), 2, 2))
    cov[:, 0, 0], cov[:, 1, 1] = sa * sa, sb * sb
    cov[:, 0, 1] = cov[:, 1, 0] = rs * sa * sb
    df, scale = (n, (n - 1) * cov) if prior == "standard" else (n - 2, (n - 2) * cov)
    # Sigma^-1 ~ Wishart(df, scale^-1) = L B B' L' (L L' = scale^-1; B lower triangular, its
    # diagonal the roots of chi-squares on df and df - 1, below it a standard normal).
    lw = np.linalg.cholesky(np.linalg.inv(scale))  # samples x 2 x 2
    shape = (len(sa), draws)
    b = np.zeros(shape + (2, 2))
    b[..., 0, 0] = np.sqrt(rng.chisquare(df, shape))
    b[..., 1, 1] = np.sqrt(rng.chisquare(df - 1, shape))
    b[..., 1, 0] = rng.standard_normal(shape)
    lb = np.einsum("sab,skbc->skac", lw, b)
    sigma = np.linalg.inv(np.einsum("skac,skbc->skab", lb, lb))
    va, vb, cab = sigma[..., 0, 0], sigma[..., 1, 1], sigma[..., 0, 1]
    rho = cab / np.sqrt(va * vb)
    mu = m[:, None, :] + np.einsum("skab,skb->ska", np.linalg.cholesky(sigma),
                                   rng.standard_normal((len(sa), draws, 2))) / math.sqrt(n)
    z = ((xa[:, None] - mu[..., 0]) / np.sqrt(va) - (xb[:, None] - mu[..., 1]) / np.sqrt(vb)) / np.sqrt(2 - 2 * rho)
    phi = stats.norm.cdf(z)
    if prior == "standard":
        return phi.mean(axis=1)
    weight = np.sqrt(1 - rho * rho)
    return (weight * phi).sum(axis=1) / weight.sum(axis=1)


def check_bayesian_difference(args, rng):
    """The Bayesian standardised difference test, both priors, a few cells."""
    cells = [(2.0, 0.5, 8, 0.05, "greater"), (3.0, 0.0, 5, 0.10, "two-sided"), (1.0, 0.5, 16, 0.05, "two-sided"),
             (2.5, 0.5, 12, 0.10, "greater")]
    worst = 0.0
    for prior in ("standard", "calibrated"):
        rows = [difference_row(z, r, n, a, s, "bayesian", args.bayesian_project_simulations, prior=prior)
                for z, r, n, a, s in cells]
        table, seconds = run_batch(args.cli, DIFFERENCE_HEADER, rows, args.jobs)
        report = Report(f"bayesian difference, {prior} prior")
        start = time.monotonic()
        for (z, r, n, a, s), row in zip(cells, table):
            sample, patient = controls_and_patient(rng, args.bayesian_studies, n, r, z * math.sqrt(2 - 2 * r), 0.0)
            m, sa, sb, rs = summaries(sample)
            p = np.concatenate([bayesian_difference_p(rng, n, m[i:i + 20], sa[i:i + 20], sb[i:i + 20], rs[i:i + 20],
                                                      patient[i:i + 20, 0], patient[i:i + 20, 1], prior,
                                                      args.posterior_draws)
                                for i in range(0, args.bayesian_studies, 20)])
            hits = int(np.count_nonzero(rejects(1 - p, a, s)))  # P is the mass below: 1 - P above
            b = hits / args.bayesian_studies
            report.compare(f"Z_DCC {z} r {r} n {n} alpha {a} {s}", float(row["power"]), int(row["simulations"]), b,
                           args.bayesian_studies)
        print(f"  (tarnwick {seconds:.1f} s, brute force {time.monotonic() - start:.0f} s)")
        worst = max(worst, report.show())
    return worst


def check_deficit(args, rng):
    """The deficit tests: classical exact against the Bayesian test's simulation (the
    project's) and against control-by-control studies of both tests (the Bayesian one by
    posterior draws in a few cells)."""
    header = ["mean", "sd", "expected_score", "n", "alpha", "alternative", "test", "simulations"]
    cells = [(z, n, a, s) for z in (-0.5, -1.0, -2.0, -3.0) for n in (4, 8, 16, 24) for a in ALPHAS
             for s in ("less", "greater", "two-sided")]
    mean, sd = 100.0, 15.0
    exact_rows = [[text(mean), text(sd), text(mean + z * sd), str(n), text(a), s, "classical", ""] for z, n, a, s in cells]
    sim_rows = [[text(mean), text(sd), text(mean + z * sd), str(n), text(a), s, "bayesian", str(args.project_simulations)]
                for z, n, a, s in cells]
    exact, _ = run_batch(args.cli, header, exact_rows, args.jobs)
    bayesian, _ = run_batch(args.cli, header, sim_rows, args.jobs)
    classical_brute = {}
    for z, n, _, _ in cells:
        if (z, n) in classical_brute:
            continue
        counts = Counts(["less", "greater", "two-sided"])
        g = rng.standard_normal((args.studies, n + 1))
        controls, x = g[:, :n], g[:, n] + z
        t = (x - controls.mean(axis=1)) / (controls.std(axis=1, ddof=1) * math.sqrt((n + 1) / n))
        counts.add(stats.t.sf(t, n - 1))
        classical_brute[(z, n)] = counts
    bayesian_vs_exact = Report("deficit bayesian simulated (tarnwick) vs classical exact")
    brute_vs_exact = Report("deficit classical brute force vs exact")
    for (z, n, a, s), e, b in zip(cells, exact, bayesian):
        label = f"z {z} n {n} alpha {a} {s}"
        bayesian_vs_exact.compare(label, float(b["power"]), int(b["simulations"]), float(e["power"]), 0)
        power, studies_b = classical_brute[(z, n)].power(a, s)
        brute_vs_exact.compare(label, power, studies_b, float(e["power"]), 0)
    worst = max(bayesian_vs_exact.show(), brute_vs_exact.show())

    # The Bayesian test itself: P = mean of Phi((x - mu) / sigma) over sigma^2 = (n - 1) s^2 /
    # chi-square(n - 1), mu ~ N(m, sigma^2 / n).
    posterior = Report("deficit bayesian brute force (posterior draws) vs tarnwick simulated")
    index = {c: i for i, c in enumerate(cells)}
    for z, n, a, s in [(-2.0, 8, 0.05, "less"), (-1.0, 4, 0.10, "two-sided"), (-3.0, 16, 0.05, "less")]:
        studies = args.bayesian_studies * 4
        g = rng.standard_normal((studies, n + 1))
        m, sd_s, x = g[:, :n].mean(axis=1), g[:, :n].std(axis=1, ddof=1), g[:, n] + z
        hits = 0
        for i in range(studies):
            var = (n - 1) * sd_s[i] ** 2 / rng.chisquare(n - 1, args.posterior_draws)
            mu = m[i] + np.sqrt(var / n) * rng.standard_normal(args.posterior_draws)
            p_below = stats.norm.cdf((x[i] - mu) / np.sqrt(var)).mean()
            hits += bool(rejects(1 - p_below, a, s))
        b = hits / studies
        row = bayesian[index[(z, n, a, s)]]
        posterior.compare(f"z {z} n {n} alpha {a} {s}", float(row["power"]), int(row["simulations"]), b, studies)
    return max(worst, posterior.show())


def write_table(path):
    """The revised test's power table as one batch file: a row a cell, Z_DCC x r x n x alpha
    x side at 10^6 studies."""
    rows = [difference_row(z, r, n, a, s, "rsdt", 1000000) for r in (0.5, 0.0) for z in Z_DCCS for n in SIZES
            for a in ALPHAS for s in SIDES]
    with open(path, "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(DIFFERENCE_HEADER)
        writer.writerows(rows)
    print(f"{path}: {len(rows)} rows")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", help="the tarnwick-cli to check")
    parser.add_argument("--write-table", metavar="FILE", help="only write the revised test's table as a batch file")
    parser.add_argument("--only", choices=["rsdt", "udt", "bayesian", "deficit"], action="append")
    parser.add_argument("--studies", type=int, default=200000, help="brute-force studies a cell")
    parser.add_argument("--project-simulations", type=int, default=1000000)
    parser.add_argument("--bayesian-studies", type=int, default=4000, help="brute-force studies of a Bayesian cell")
    parser.add_argument("--bayesian-project-simulations", type=int, default=40000)
    parser.add_argument("--posterior-draws", type=int, default=10000, help="posterior draws a brute-force study")
    parser.add_argument("--jobs", type=int, default=0, help="tarnwick-cli's batch threads (0: one per core)")
    parser.add_argument("--seed", type=int, default=20270102)
    parser.add_argument("--limit", type=float, default=4.5)
    args = parser.parse_args()
    if args.write_table:
        write_table(args.write_table)
        return 0
    if not args.cli:
        parser.error("--cli is required")
    rng = np.random.default_rng(args.seed)
    checks = {"rsdt": check_rsdt, "udt": check_udt, "bayesian": check_bayesian_difference, "deficit": check_deficit}
    worst = max(checks[name](args, rng) for name in (args.only or list(checks)))
    print(f"largest exact-test deviate {worst:.2f} (limit {args.limit})")
    return 0 if worst <= args.limit else 1


if __name__ == "__main__":
    sys.exit(main())
