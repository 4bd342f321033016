#!/usr/bin/env python3
"""Compares the Z fit's Levenberg-Marquardt with scipy.optimize.least_squares (run by hand; needs Debian's
python3-scipy). Both fit R1+C2/(R2+W2) to the same 81-point spectrum (1 MHz to 10 mHz, 10 points a decade,
1 % noise from the program's generator seeded with 1, |Z| weight) from values 30 % off.

    python3 bench/simulation/zfit_vs_scipy.py build/bench/zfit_bench
"""
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

TRUTH = [100.0, 1e-5, 1000.0, 100.0]


def spectrum():
    state = 1
    freqs, data = [], []

    def uniform():
        nonlocal state
        state = (state * 134775813 + 1) % 2**32
        return state / 4294967296.0

    for i in range(81):
        f = float(np.float32(1e6 * 10.0 ** (-i / 10.0)))
        z = impedance(TRUTH, np.array([f]))[0]
        re = z.real * (1 + 0.01 * (2 * uniform() - 1))
        im = z.imag * (1 + 0.01 * (2 * uniform() - 1))
        freqs.append(f)
        data.append(complex(re, im))
    return np.array(freqs), np.array(data)


def impedance(p, f):
    r1, c2, r2, s2 = p
    w = 2 * np.pi * f
    zw = s2 * (1 - 1j) / np.sqrt(w)
    zc = 1 / (1j * w * c2)
    zb = r2 + zw
    return r1 + zc * zb / (zc + zb)


def main():
    freqs, data = spectrum()
    weight = np.abs(data)
    start = [TRUTH[0] * 1.3, TRUTH[1] * 0.7, TRUTH[2] * 1.3, TRUTH[3] * 0.7]

    def residuals(p):
        d = (data - impedance(p, freqs)) / weight
        return np.concatenate([d.real, d.imag])

    fit = least_squares(residuals, start, method="lm", x_scale="jac")
    # The median of five rounds of 200 fits, as the benchmark does.
    runs, rounds = 200, []
    for _ in range(5):
        t0 = time.perf_counter()
        for _ in range(runs):
            least_squares(residuals, start, method="lm", x_scale="jac")
        rounds.append((time.perf_counter() - t0) / runs * 1e6)
    scipy_us = sorted(rounds)[2]
    scipy_chi = float(np.sum(fit.fun**2))
    print(f"scipy: {scipy_us:.1f} us per fit, chi2 {scipy_chi:.10g}, values {fit.x}")

    if len(sys.argv) > 1:
        out = subprocess.run([sys.argv[1], "--benchmark_filter=^$"], capture_output=True, text=True).stdout
        line = next(l for l in out.splitlines() if l.startswith("zfit-lm-81:"))
        ours_us = float(line.split()[1])
        ours_chi = float(line.split("chi2 ")[1].split(",")[0])
        print(line)
        print(f"time ratio ours/scipy: {ours_us / scipy_us:.4f} (goal <= 0.1)")
        print(f"chi2 relative difference: {(ours_chi - scipy_chi) / scipy_chi:+.2e} (goal within 1e-3)")


if __name__ == "__main__":
    main()
