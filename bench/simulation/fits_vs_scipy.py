#!/usr/bin/env python3
"""Compares the Z fit's convergence from poor starts with scipy.optimize.least_squares (run by hand; needs
Debian's python3-scipy). Both fit R1+C2/R2+C3/R3 (10 Ohm, 10 uF, 100 Ohm, 1 mF, 400 Ohm: two time constants
that can swap, R2 and R3 a factor 4 apart) to the same 71-point spectrum (100 kHz to 10 mHz, 10 points a
decade, 3 % noise from the program's generator seeded with 1, |Z| weight), from the same 30 starts (each
value within a factor 10 of the truth, log-uniform, the generator seeded with 2); scipy in the logarithms of
the values, the program at the page's defaults (Randomize + Simplex, and Levenberg-Marquardt with the sign
"+/-"). Prints how many starts reach scipy's best chi-square within 0.1 %, the chi-square ratios, how many
results say they ended at a limit or a value of no physical meaning, and the time ratio per fit; then the CV
fit on noiseless and noisy (1 %) voltammograms from starts with k0 10 and 0.1 times off: how many converge
and reach the best sum of squares of their data.

    /usr/bin/python3 bench/simulation/fits_vs_scipy.py build/bench/fit_convergence_bench
"""
import re
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

TRUTH = np.array([10.0, 1e-5, 100.0, 1e-3, 400.0])
STARTS = 30
SUCCESS = 1e-3


class Generator:
    """The program's uniform generator."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 134775813 + 1) % 2**32
        return self.state / 4294967296.0


def impedance(p, f):
    r1, c2, r2, c3, r3 = p
    w = 2 * np.pi * f
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / r3)


def spectrum():
    rng = Generator(1)
    freqs, data = [], []
    for i in range(71):
        f = float(np.float32(1e5 * 10.0 ** (-i / 10.0)))
        z = impedance(TRUTH, np.array([f]))[0]
        re = z.real * (1 + 0.03 * (2 * rng.next() - 1))
        im = z.imag * (1 + 0.03 * (2 * rng.next() - 1))
        freqs.append(f)
        data.append(complex(re, im))
    return np.array(freqs), np.array(data)


def starts():
    rng = Generator(2)
    return [TRUTH * np.array([10.0 ** (2 * rng.next() - 1) for _ in TRUTH]) for _ in range(STARTS)]


def main():
    # Starts far off send some trials to overflow: they count as failed trials, as in the program.
    np.seterr(all="ignore")
    freqs, data = spectrum()
    weight = np.abs(data)

    def residuals(u):
        d = (data - impedance(np.exp(u), freqs)) / weight
        return np.concatenate([d.real, d.imag])

    scipy_chi = []
    t0 = time.perf_counter()
    for start in starts():
        fit = least_squares(residuals, np.log(start), method="lm")
        scipy_chi.append(float(np.sum(fit.fun**2)))
    scipy_us = (time.perf_counter() - t0) / STARTS * 1e6
    best = min(scipy_chi)
    scipy_ok = sum(c <= best * (1 + SUCCESS) for c in scipy_chi)
    print(f"scipy: best chi2 {best:.10g}, {scipy_ok} of {STARTS} starts within 0.1 %, {scipy_us:.1f} us per fit")

    if len(sys.argv) < 2:
        return
    out = subprocess.run([sys.argv[1]], capture_output=True, text=True, check=True).stdout
    print(out, end="")
    rows = [l for l in out.splitlines() if l.startswith("zfit-2tau start")]
    for key, label in (("rs", "Randomize + Simplex (page default: 10000 draws, 5000 evaluations)"),
                       ("lm", "Levenberg-Marquardt, sign +/- (page default: 5000 iterations)"),
                       ("simplex-rel", "Simplex, relative error 0.001")):
        cells = [re.search(r"\b" + key + r" (\S+) \(([^)]*)\)", l) for l in rows]
        chi = np.array([float(c.group(1)) for c in cells])
        told = sum("told" in c.group(2) for c in cells)
        ok = int(np.sum(chi <= best * (1 + SUCCESS)))
        print(f"{label}: {ok} of {STARTS} starts within 0.1 % of scipy's chi2 ({told} say they ended at a limit "
              f"or a value of no physical meaning); chi2 / scipy's: best {chi.min() / best:.6g}, median "
              f"{np.median(chi) / best:.6g}, worst {chi.max() / best:.6g}")
    for key in ("rs", "lm"):
        ours_us = float(re.search(r"zfit-2tau-" + key + r": (\S+) us", out).group(1))
        print(f"time ratio ours/scipy per fit, {key} at the page defaults: {ours_us / scipy_us:.4f}")
    print(re.search(r"cvfit noisy: .*", out).group(0))


if __name__ == "__main__":
    main()
