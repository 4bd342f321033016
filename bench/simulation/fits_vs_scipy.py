#!/usr/bin/env python3
"""Compares the Z fit's convergence from poor starts with scipy.optimize.least_squares (run by hand; needs
Debian's python3-scipy). Both fit R1+C2/R2+C3/R3 (10 Ohm, 10 uF, 100 Ohm, 1 mF, 1 kOhm) to the same 71-point
spectrum (100 kHz to 10 mHz, 10 points a decade, 3 % noise from the program's generator seeded with 1,
|Z| weight) in the logarithms of the values, from the same 30 starts (each value within a factor 10 of the
truth, log-uniform, the generator seeded with 2). Prints how many starts reach scipy's best chi-square
within 0.1 %, the chi-square ratios and the time ratio per fit.

    /usr/bin/python3 bench/simulation/fits_vs_scipy.py build/bench/fit_convergence_bench
"""
import re
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

TRUTH = np.array([10.0, 1e-5, 100.0, 1e-3, 1000.0])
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
    ours = {key: [float(re.search(key + r" (\S+)", l).group(1)) for l in rows]
            for key in ("lm", "lm-rel", "simplex-rel")}
    ours_us = float(re.search(r"zfit-2tau-lm: (\S+) us", out).group(1))
    for key, label in (("lm", "LM, 5000 iterations (page default)"), ("lm-rel", "LM, relative error 0.001"),
                       ("simplex-rel", "Simplex, relative error 0.001")):
        chi = np.array(ours[key])
        ok = int(np.sum(chi <= best * (1 + SUCCESS)))
        print(f"{label}: {ok} of {STARTS} starts within 0.1 % of scipy's chi2; chi2 / scipy's: best "
              f"{chi.min() / best:.6g}, median {np.median(chi) / best:.6g}, worst {chi.max() / best:.6g}")
    print(f"time ratio ours/scipy per LM fit at the page default: {ours_us / scipy_us:.4f} (goal <= 0.1)")


if __name__ == "__main__":
    main()
