#!/usr/bin/env python3
"""Compares the Z fit's convergence from poor starts with scipy.optimize.least_squares (run by hand; needs
Debian's python3-scipy), on the spectra of fit_convergence_bench (FitConvergenceBench.cpp says which),
each on noise draws of its own (NOISE_DRAWS: the program's generator seeded with 1 and more seeds), the same
30 starts (each value within a factor 10 of the truth, log-uniform, the generator seeded with 2), |Z| weight;
scipy in the program's fit coordinates (the logarithms of the values, the exponent a of a Q as (tanh u + 1) / 2,
so that both fit the same model: a Q's exponent lies between 0 and 1), the program at the page's defaults (Randomize + Simplex, and
Levenberg-Marquardt, every sign "+/-"). Prints per spectrum and noise draw how many starts reach the deepest
minimum within 0.1 % (the lowest of scipy's fits, of a scipy fit from the truth and of the program's fits), the
chi-square ratios, how many misses have a note in their result, how many runs end above the deepest minimum with an
empty note (goal 0) and how many measurably above it (by more than the noise lets two minima differ) with a note
that does not say so (goal 0), and the time ratio per fit (elapsed and processor time, measured in the same run)
and per start that reaches the deepest minimum (processor time); then the sums over the draws, and the CV fit on
noiseless and noisy (1 %) voltammograms from starts with k0 10 and 0.1 times off; then the CV fit from the far
start (E0 100 mV high, k0 10^4 times too low) on wide scans with noise draws of its own: how many runs end above
the deepest minimum of their data with an empty note (goal 0), and the standard errors it gives for E0 and k0
against the spread of the values over the noise draws (numpy); then Tafel's Minimize on the bench's 30 noisy curves
(src/analysis/tests/tafel_minimum_reference.py draws them and holds the objective): how far each end lies above
scipy's minimum from it (goal below 1e-4) and the time of the whole run over scipy's from the same start (goal at
most 2), measured in the same run.

    /usr/bin/python3 bench/simulation/fits_vs_scipy.py build/bench/fit_convergence_bench [spectrum | tafel]
"""
import os
import re
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

# The circuits of the tests' reference script, written once; the Tafel draws of the analysis tests' one.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "src", "simulation", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "src", "analysis", "tests"))
from zfit_reference import Generator, noisy_spectrum, three_rc, warburg, warburg_blocks  # noqa: E402
import tafel_minimum_reference as tafel  # noqa: E402

STARTS = 30
SUCCESS = 1e-3


def two_tau(p, w):
    r1, c2, r2, c3, r3 = p
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / r3)


def q_chain(p, w):
    """R1 followed by arcs Q/R in series: p holds R1, then Q, a, R of each arc."""
    z = p[0] + 0j
    for k in range(1, len(p), 3):
        q, a, r = p[k], p[k + 1], p[k + 2]
        z = z + 1 / (q * (1j * w) ** a + 1 / r)
    return z


def q_chain_truth(n):
    """As the benchmark's: time constants from 10 us to 1 s, 50, 100, 150 Ohm and exponents 0.9, 0.85, 0.8."""
    truth = [10.0]
    for i in range(n):
        tau, r, a = 10.0 ** (-5 + (5.0 * i / (n - 1) if n > 1 else 0)), 50.0 * (1 + i % 3), 0.9 - 0.05 * (i % 3)
        truth += [tau**a / r, a, r]
    return truth


# name, model, truth, first frequency, points, noise, starts, timing rounds
CASES = [
    ("2tau", two_tau, [10.0, 1e-5, 100.0, 1e-3, 400.0], 1e5, 71, 0.03, STARTS, 3),
    ("warburg", warburg, [10.0, 1e-6, 50.0, 1e-4, 200.0, 30.0], 1e6, 81, 0.03, STARTS, 3),
    ("3rc", three_rc, [10.0, 1e-6, 50.0, 1e-4, 200.0, 1e-2, 1000.0], 1e5, 71, 0.02, STARTS, 3),
    ("near", two_tau, [10.0, 1e-5, 100.0, 1.5e-5, 120.0], 1e5, 71, 0.02, STARTS, 3),
    ("wblocks", warburg_blocks, [10.0, 100.0, 1e-6, 50.0, 200.0, 1.5e-5, 100.0, 1.57e-4, 0.85, 500.0], 1e4, 40, 0.02,
     STARTS, 3),
    ("q3exact", q_chain, q_chain_truth(3), 1e6, 91, 0.0, STARTS, 3),
    ("q10", q_chain, q_chain_truth(10), 1e6, 91, 0.01, 10, 1),
    ("q20", q_chain, q_chain_truth(20), 1e6, 91, 0.01, 5, 1),
    ("q28", q_chain, q_chain_truth(28), 1e6, 91, 0.01, 3, 1),
]
# A chi-square this small is the rounding of exact data: every end below it reaches the deepest.
EXACT_FLOOR = 1e-20


# The noise draws of each spectrum (the generator's seeds): the first is the benchmark's own.
NOISE_DRAWS = {"2tau": [1, 2, 3], "warburg": list(range(1, 11)), "3rc": [1, 2, 3, 4, 5], "near": list(range(1, 11)),
               "wblocks": list(range(1, 11)), "q3exact": [1], "q10": [1, 2], "q20": [1], "q28": [1]}
# The values that are exponents of a Q (started within 0.08 of the truth, as the bench starts them).
EXPONENTS = {"wblocks": (8,)}


def spectrum(model, truth, first, count, noise, seed=1):
    w, data = noisy_spectrum(model, truth, first, count, noise, Generator(seed))
    return w / (2 * np.pi), data


def starts(truth, count=STARTS, exponents=(), seed=2):
    """Each value within a factor 10 of the truth (log-uniform); the values at `exponents` (a Q's exponent)
    within 0.08 of it; the generator seeded with `seed` (the bench's is 2)."""
    rng = Generator(seed)
    out = []
    for _ in range(count):
        start = []
        for k, v in enumerate(truth):
            u = 2 * rng.next() - 1
            start.append(v + 0.08 * u if k in exponents else v * 10.0**u)
        out.append(np.array(start))
    return out


# The program's limit of artanh(2a - 1) for a Q's exponent a, and of exp (a larger coordinate is infinity).
TANH_LIMIT = 0.9999999999999999
EXP_CEILING = 709.0


def to_fit_space(values, exponents):
    """The program's fit coordinates of the values: logarithms, artanh(2a - 1) for the exponents."""
    u = np.log(np.abs(np.array(values, dtype=float)))
    for k in exponents:
        u[k] = np.arctanh(np.clip(2 * values[k] - 1, -TANH_LIMIT, TANH_LIMIT))
    return u


def from_fit_space(u, exponents):
    values = np.exp(np.minimum(u, EXP_CEILING))
    for k in exponents:
        values[k] = (np.tanh(u[k]) + 1) / 2
    return values


def compare_draw(case, bench, seed, totals):
    """One noise draw of a spectrum: scipy's fits, then the program's from the same starts."""
    name, model, truth, first, count, noise, nstarts, rounds = case
    freqs, data = spectrum(model, truth, first, count, noise, seed)
    w = 2 * np.pi * freqs
    weight = np.abs(data)
    exponents = list(range(2, len(truth), 3) if model is q_chain else EXPONENTS.get(name, ()))
    fit_starts = starts(truth, nstarts, exponents)

    # In the logarithms of every value scipy took a Q's exponent above 1 (up to 2 on 20 arcs), a model the
    # program does not fit: its ends lay a third below any end of exponents within [0, 1].
    def residuals(u):
        d = (data - model(from_fit_space(u, exponents), w)) / weight
        return np.concatenate([d.real, d.imag])

    # The median of the rounds over the starts, as the bench times its own fits.
    walls, cpus = [], []
    for _ in range(rounds):
        scipy_chi = []
        t0, c0 = time.perf_counter(), time.process_time()
        for start in fit_starts:
            fit = least_squares(residuals, to_fit_space(start, exponents), method="lm")
            scipy_chi.append(float(np.sum(fit.fun**2)))
        walls.append((time.perf_counter() - t0) / nstarts * 1e6)
        cpus.append((time.process_time() - c0) / nstarts * 1e6)
    scipy_us, scipy_cpu = float(np.median(walls)), float(np.median(cpus))
    from_truth = least_squares(residuals, to_fit_space(truth, exponents), method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
    tag = f"[{name} noise {seed}]"

    def reached(chi, best):
        return chi <= best * (1 + SUCCESS) + EXACT_FLOOR

    def ratios(chi, best):
        chi = np.maximum(np.array(chi), EXACT_FLOOR)
        best = max(best, EXACT_FLOOR)
        return f"chi2 / best: best {chi.min() / best:.6g}, median {np.median(chi) / best:.6g}, worst {chi.max() / best:.6g}"

    if not bench:
        best = min(min(scipy_chi), float(np.sum(from_truth.fun**2)))
        scipy_ok = sum(reached(c, best) for c in scipy_chi)
        print(f"{tag} scipy: best chi2 {best:.10g}, {scipy_ok} of {nstarts} starts within 0.1 %, "
              f"{ratios(scipy_chi, best)}; {scipy_us:.1f} us per fit ({scipy_cpu:.1f} us processor time)")
        return
    out = subprocess.run([bench, name], capture_output=True, text=True, check=True,
                         env=dict(os.environ, ZFIT_BENCH_NOISE=str(seed))).stdout
    rows = [l for l in out.splitlines() if l.startswith(f"zfit-{name} start")]
    methods = [("rs", "Randomize + Simplex (page default: 10000 draws, 5000 evaluations)"),
               ("lm", "Levenberg-Marquardt (page default: 5000 iterations)")]
    if name == "2tau":
        methods.append(("simplex-rel", "Simplex, relative error 0.001"))
    # A circuit of more than 26 values has no Simplex: the bench prints no "rs" there.
    methods = [(key, label) for key, label in methods if all(re.search(r"\b" + key + r" ", l) for l in rows)]
    cells = {key: [re.search(r"\b" + key + r" (\S+) \(([^)]*)\)", l) for l in rows] for key, _ in methods}
    # The deepest minimum: the lowest of scipy's fits, of a scipy fit from the truth and of the program's.
    best = min([min(scipy_chi), float(np.sum(from_truth.fun**2))] +
               [float(c.group(1)) for key, _ in methods for c in cells[key]])
    scipy_ok = sum(reached(c, best) for c in scipy_chi)
    print(f"{tag} scipy: best chi2 {best:.10g}, {scipy_ok} of {nstarts} starts within 0.1 %, "
          f"{ratios(scipy_chi, best)}; {scipy_us:.1f} us per fit ({scipy_cpu:.1f} us processor time)")
    totals.setdefault("scipy", [0, 0])
    totals["scipy"][0] += scipy_ok
    totals["scipy"][1] += nstarts
    for key, label in methods:
        chi = np.array([float(c.group(1)) for c in cells[key]])
        hit = np.array([reached(c, best) for c in chi])
        told = sum("told" in c.group(2) for c, h in zip(cells[key], hit) if not h)
        told_hits = sum("told" in c.group(2) for c, h in zip(cells[key], hit) if h)
        silent = int(np.sum(~hit)) - told
        # Measurably above: beyond what the noise lets two minima differ by (the variance of one residual
        # times the values; on exact data beyond the floor of rounding), where the note must say that the end
        # may lie above the deepest or the noise.
        margin = best * len(truth) / (2 * count - len(truth)) + EXACT_FLOOR
        unsaid = sum(c > best + margin and "says above" not in cell.group(2) for c, cell in zip(chi, cells[key]))
        print(f"{tag} {label}: {int(np.sum(hit))} of {nstarts} starts within 0.1 % of the best chi2; "
              f"{told} of {int(np.sum(~hit))} misses have a note ({told_hits} hits too); above the deepest "
              f"minimum with an empty note: {silent} (goal 0); measurably above it without saying so: {unsaid} "
              f"(goal 0); {ratios(chi, best)}")
        t = totals.setdefault(key, [0, 0, 0, 0])
        t[0] += int(np.sum(hit))
        t[1] += nstarts
        t[2] += silent
        t[3] += unsaid
    for key, _ in methods:
        m = re.search(rf"zfit-{name}-{key}: (\S+) us per fit, (\S+) us processor time", out)
        if not m:
            continue
        ratio = (float(m.group(1)) / scipy_us, float(m.group(2)) / scipy_cpu)
        totals.setdefault(key + "-time", []).append(ratio)
        # The processor time per start that reaches the deepest minimum, of both, summed over the draws.
        hits = int(sum(reached(c, best) for c in (float(c.group(1)) for c in cells[key])))
        spent = totals.setdefault(key + "-deepest", [0.0, 0, 0.0, 0])
        spent[0] += float(m.group(2)) * nstarts
        spent[1] += hits
        spent[2] += scipy_cpu * nstarts
        spent[3] += scipy_ok
        print(f"{tag} time ratio ours/scipy per fit, {key} at the page defaults: elapsed {ratio[0]:.4f}, "
              f"processor {ratio[1]:.4f}; per start that reaches the deepest minimum: "
              f"{per_deepest(float(m.group(2)) * nstarts, hits, scipy_cpu * nstarts, scipy_ok)}")


def per_deepest(ours, hits, theirs, their_hits):
    """Processor time over the starts that reach the deepest minimum, ours over scipy's (a scientist runs
    more starts where fewer reach it)."""
    if hits == 0:
        return "ours reach it from none of the starts"
    if their_hits == 0:
        return f"scipy reaches it from none of the starts ({hits} of ours do)"
    return f"{(ours / hits) / (theirs / their_hits):.4f}"


def compare(case, bench):
    name = case[0]
    totals = {}
    for seed in NOISE_DRAWS[name]:
        compare_draw(case, bench, seed, totals)
    if not bench:
        return
    draws = len(NOISE_DRAWS[name])
    print(f"[{name}] over {draws} noise draws: scipy {totals['scipy'][0]} of {totals['scipy'][1]} starts within "
          f"0.1 % of the deepest minimum")
    for key in ("rs", "lm", "simplex-rel"):
        if key not in totals:
            continue
        hits, runs, silent, unsaid = totals[key]
        print(f"[{name}] over {draws} noise draws, {key}: {hits} of {runs} within 0.1 % of the deepest minimum; "
              f"{silent} end above it with an empty note (goal 0), {unsaid} measurably above it without saying so "
              f"(goal 0)")
    for key in ("rs", "lm"):
        if key + "-time" not in totals:
            continue
        ratios = np.array(totals[key + "-time"])
        print(f"[{name}] over {draws} noise draws, time ratio ours/scipy, {key}: elapsed "
              f"{ratios[:, 0].min():.4f} to {ratios[:, 0].max():.4f} (median {np.median(ratios[:, 0]):.4f}), "
              f"processor {ratios[:, 1].min():.4f} to {ratios[:, 1].max():.4f} "
              f"(median {np.median(ratios[:, 1]):.4f}); processor time per start that reaches the deepest "
              f"minimum over all draws: {per_deepest(*totals[key + '-deepest'])}")


def compare_cv_far(bench):
    out = subprocess.run([bench, "cvfar"], capture_output=True, text=True, check=True).stdout
    print(re.search(r"cvfit far: .*", out).group(0))
    # Per scan and noise level: the spread of the values fitted from the truth over the noise draws against
    # the root mean square of their standard errors.
    rows = re.findall(r"cvfar Ei (\S+) noise (\S+) seed \d+: truth-start E0 (\S+) \(dev (\S+)\) k0 (\S+) "
                      r"\(dev (\S+)\)", out)
    groups = {}
    for ei, level, e0, e0_dev, k0, k0_dev in rows:
        groups.setdefault((ei, level), []).append([float(v) for v in (e0, e0_dev, k0, k0_dev)])
    for (ei, level), values in groups.items():
        v = np.array(values)
        e0_spread, k0_spread = np.std(v[:, 0], ddof=1), np.std(np.log(v[:, 2]), ddof=1)
        e0_dev = np.sqrt(np.mean(v[:, 1] ** 2))
        k0_dev = np.sqrt(np.mean((v[:, 3] / v[:, 2]) ** 2))
        print(f"[cv Ei {ei} V, noise {level}] over {len(v)} draws: E0 spread {e0_spread * 1e3:.4g} mV, "
              f"standard error {e0_dev * 1e3:.4g} mV (ratio {e0_spread / e0_dev:.3f}); k0 spread "
              f"{k0_spread * 100:.4g} %, standard error {k0_dev * 100:.4g} % (ratio {k0_spread / k0_dev:.3f})")


def compare_tafel(bench):
    """Tafel's Minimize on the bench's draws against scipy on the chi-square it shows (least_squares in Ecorr
    and the logarithms of Icorr and the coefficients): from the program's end, how far the program stopped
    short of the minimum and how far its values lie from scipy's; from the same start (method "lm", its
    defaults), the time of the program's whole run over scipy's, measured in the same run."""
    out = subprocess.run([bench, "tafel"], capture_output=True, text=True, check=True).stdout
    rows = re.findall(r"tafel draw (\d+): start (\S+) (\S+) (\S+) (\S+); end (\S+) (\S+) (\S+) (\S+); chi2 (\S+), "
                      r"(\d+) evaluations, (\S+) us per fit, (\S+) us processor time", out)
    above, away, walls, cpus, same = [], [], [], [], 0
    for row in rows:
        n = int(row[0])
        end = [float(v) for v in row[5:9]]
        chi = float(row[9])
        e_mv, i_ua, start = tafel.draw(n)
        residuals = tafel.residuals_of(e_mv, i_ua)
        polished = least_squares(residuals, tafel.coordinates(end), **tafel.TIGHT)
        lowest = 2 * polished.cost
        above.append(chi / lowest - 1)
        values = tafel.values_of(polished.x)
        away.append([abs(end[0] - values[0])] + [abs(end[k] / values[k] - 1) for k in (1, 2, 3)])
        wall, cpu = [], []
        for _ in range(5):
            t0, c0 = time.perf_counter(), time.process_time()
            fit = least_squares(residuals, tafel.coordinates(start), method="lm")
            wall.append((time.perf_counter() - t0) * 1e6)
            cpu.append((time.process_time() - c0) * 1e6)
        same += abs(2 * fit.cost / lowest - 1) < 1e-4
        walls.append(float(row[11]) / float(np.median(wall)))
        cpus.append(float(row[12]) / float(np.median(cpu)))
        print(f"[tafel draw {n}] chi2 {chi:.10g}, scipy from its end {lowest:.10g} (relative {above[-1]:+.2e}); "
              f"away from scipy's: Ecorr {away[-1][0]:.2e} mV, Icorr {away[-1][1]:.2e}, ba {away[-1][2]:.2e}, bc "
              f"{away[-1][3]:.2e} (relative); {row[10]} evaluations; time ratio ours/scipy from the same start: "
              f"elapsed {walls[-1]:.3f}, processor {cpus[-1]:.3f}")
    above, away = np.array(above), np.array(away)
    print(f"[tafel] over {len(rows)} draws: the end lies above scipy's minimum from it by median "
          f"{np.median(above):.2e}, max {above.max():.2e} (relative; goal below 1e-4), {int(np.sum(above > 1e-4))} "
          f"above 1e-4; away from scipy's at most: Ecorr {away[:, 0].max():.2e} mV, Icorr {away[:, 1].max():.2e}, "
          f"ba {away[:, 2].max():.2e}, bc {away[:, 3].max():.2e} (relative); scipy from the same start ends there in "
          f"{same} of {len(rows)}")
    print(f"[tafel] over {len(rows)} draws, time ratio ours/scipy from the same start (goal at most 2): elapsed "
          f"median {np.median(walls):.3f}, max {max(walls):.3f}; processor median {np.median(cpus):.3f}, max "
          f"{max(cpus):.3f}")


def main():
    # Starts far off send some trials to overflow: they count as failed trials, as in the program.
    np.seterr(all="ignore")
    bench = sys.argv[1] if len(sys.argv) > 1 else None
    only = sys.argv[2] if len(sys.argv) > 2 else None
    if only == "tafel":
        compare_tafel(bench)
        return
    for case in CASES:
        if only is None or only == case[0]:
            compare(case, bench)
    if bench and only is None:
        out = subprocess.run([bench, "cv"], capture_output=True, text=True, check=True).stdout
        print(re.search(r"cvfit noisy: .*", out).group(0))
        compare_cv_far(bench)
        compare_tafel(bench)


if __name__ == "__main__":
    main()
