#!/usr/bin/env python3
"""One start of a Q chain of fits_vs_scipy.py (q10, q20 or q28), scipy's least_squares(method="lm") from it
in two coordinates: the program's (logarithms, a Q's exponent a as (tanh u + 1) / 2, so a within [0, 1]) and
the logarithms of every value (a free to go above 1). Prints each end's chi-square (|Z| weight, as the
program's), its evaluations and time, the lowest chi-square reached after every tenth of the evaluations, and
the exponents it ends at; then the program's Levenberg-Marquardt end from the same start (the bench's line).
Run by hand (needs Debian's python3-scipy):

    /usr/bin/python3 bench/simulation/qchain_scipy_coordinates.py build/bench/fit_convergence_bench q20 0
"""
import os
import re
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fits_vs_scipy as bench  # noqa: E402


def main():
    np.seterr(all="ignore")
    program, name, index = sys.argv[1], sys.argv[2], int(sys.argv[3])
    _, model, truth, first, count, noise, nstarts, _ = next(c for c in bench.CASES if c[0] == name)
    freqs, data = bench.spectrum(model, truth, first, count, noise, 1)
    w, weight = 2 * np.pi * freqs, np.abs(data)
    exponents = list(range(2, len(truth), 3))
    start = np.array(bench.starts(truth, nstarts, exponents)[index])
    coordinates = {
        "program's coordinates": (lambda u: bench.from_fit_space(u, exponents),
                                  bench.to_fit_space(start, exponents)),
        "logarithms": (np.exp, np.log(start)),
    }
    for label, (values_of, u0) in coordinates.items():
        chis = []

        def residuals(u):
            d = (data - model(values_of(u), w)) / weight
            r = np.concatenate([d.real, d.imag])
            chis.append(float(r @ r))
            return r

        t0 = time.perf_counter()
        fit = least_squares(residuals, u0, method="lm")
        elapsed = time.perf_counter() - t0
        lowest = np.fmin.accumulate(np.array(chis))
        marks = [f"{lowest[min(len(lowest) - 1, k * len(lowest) // 10)]:.6g}" for k in range(1, 11)]
        print(f"scipy in the {label}: chi2 {2 * fit.cost:.10g}, {fit.nfev} evaluations, {elapsed:.1f} s; lowest "
              f"after each tenth: {' '.join(marks)}")
        print(f"  exponents: {' '.join(f'{a:.4g}' for a in values_of(fit.x)[exponents])}")
    out = subprocess.run([program, name], capture_output=True, text=True, check=True).stdout
    line = re.search(rf"zfit-{name} start {index}: .*", out)
    print(f"the program: {line.group(0) if line else 'no line'}")


if __name__ == "__main__":
    main()
