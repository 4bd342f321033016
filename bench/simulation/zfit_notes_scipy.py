#!/usr/bin/python3
"""The reference of the Z fit's notes benchmark (zfit_bench) and of ZFitMinimizeTests.cpp
(EndsOnNoiseDrawsLieAtScipysDeepestOrSaySo): scipy's deepest
chi-square of seeded noise draws of the benchmark's spectra, and scipy's time per Levenberg-Marquardt fit.
Needs Debian's python3-numpy and python3-scipy (/usr/bin/python3).

Each spectrum: the circuit's impedance at `count` frequencies, 10 a decade from `first` down (rounded to
32 bits); Re and Im each multiplied by 1 + noise (2u - 1), u from the program's generator seeded with the
draw's number; |Z| weight. The deepest chi-square of a draw: scipy's least_squares (method "lm", tight
tolerances) in the logarithms of the values (an exponent in artanh(2a - 1)), from the truth and from
STARTS starts, each value within a factor 10 of the truth (log-uniform) and each exponent between 0.5 and
1, from the generator seeded with 3.

    /usr/bin/python3 bench/simulation/zfit_notes_scipy.py             # every case, the lines zfit_bench reads
    /usr/bin/python3 bench/simulation/zfit_notes_scipy.py near 900 10 # one case: draws, starts
    /usr/bin/python3 bench/simulation/zfit_notes_scipy.py --pin       # the benchmark's pinned table
    /usr/bin/python3 bench/simulation/zfit_notes_scipy.py --time near 10  # a "scipy-time" (10 draws) a line read

Lines printed: "scipy-deepest <case> <draw> <chi2>", "scipy-time <case> <microseconds per fit>": the
processor time of least_squares at its defaults (method "lm", in the logarithms) from the truth and the benchmark's
own Levenberg-Marquardt starts (each element's first value within a factor 10 of the truth, the generator
seeded with 2, one number an element), averaged over the first 10 draws, and "scipy-reached <case> <k>
<n>": k of those n fits ended within 0.1 % of the draw's deepest.
"""
import sys
import time

import numpy as np
from scipy.optimize import least_squares


class Generator:
    """The program's uniform generator."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 134775813 + 1) % 2**32
        return self.state / 4294967296.0


def near(p, w):
    r1, c2, r2, c3, r3 = p
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / r3)


def warburg_arcs(p, w):
    # R1 + R2/(C2 + W2) + Q3/R3
    r1, r2, c2, s2, q3, a3, r3 = p
    branch = 1 / (1j * w * c2) + s2 * (1 - 1j) / np.sqrt(w)
    return r1 + 1 / (1 / r2 + 1 / branch) + 1 / (q3 * (1j * w) ** a3 + 1 / r3)


def two_kinds(p, w):
    # R1 + Q2/R2 + C3/R3
    r1, q2, a2, r2, c3, r3 = p
    return r1 + 1 / (q2 * (1j * w) ** a2 + 1 / r2) + 1 / (1j * w * c3 + 1 / r3)


def warburg_10(p, w):
    # R1 + C2/R2 + C3/(R3 + W3)
    r1, c2, r2, c3, r3, s3 = p
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / (r3 + s3 * (1 - 1j) / np.sqrt(w)))


# name, model, truth (every parameter), the index of each element's first parameter, the exponents'
# indices, first frequency, points, noise, draws
CASES = {
    "near": (near, [10, 1e-5, 100, 1.5e-5, 120], [0, 1, 2, 3, 4], [], 1e5, 71, 0.02, 60),
    "warburg-arcs": (warburg_arcs, [10, 100, 1.6e-6, 50, 4e-4, 0.9, 500], [0, 1, 2, 3, 4, 6], [5], 1e5, 60,
                     0.02, 30),
    "two-kinds": (two_kinds, [10, 2e-5, 0.9, 100, 1e-4, 200], [0, 1, 3, 4, 5], [2], 1e5, 71, 0.03, 30),
    "warburg-10%": (warburg_10, [10, 1e-6, 50, 1e-4, 200, 30], [0, 1, 2, 3, 4, 5], [], 1e6, 81, 0.10, 30),
    "near-absolute": (near, [10, 1e-5, 100, 1.5e-5, 120], [0, 1, 2, 3, 4], [], 1e5, 71, 0.02, 100),
}
# The cases whose noise is absolute: normal, of the standard deviation noise x |Z| of the middle point, on
# each of Re and Im (two numbers of the generator each: sqrt(-2 ln(1 - u1)) cos(2 pi u2)).
ABSOLUTE = {"near-absolute"}
STARTS = 30
BENCH_STARTS = {"near": 10, "warburg-arcs": 5, "two-kinds": 5, "warburg-10%": 5, "near-absolute": 10}


def spectrum(model, truth, first, count, noise, seed, absolute=False):
    rng = Generator(seed)
    w = np.array([2 * np.pi * float(np.float32(first * 10.0 ** (-i / 10.0))) for i in range(count)])
    z = model(np.array(truth, dtype=float), w)
    sigma = noise * abs(z[count // 2])

    def normal():
        u1 = rng.next()
        u2 = rng.next()
        return np.sqrt(-2 * np.log(1 - u1)) * np.cos(2 * np.pi * u2)

    data = np.empty(count, dtype=complex)
    for i in range(count):
        if absolute:
            re = z[i].real + sigma * normal()
            im = z[i].imag + sigma * normal()
        else:
            re = z[i].real * (1 + noise * (2 * rng.next() - 1))
            im = z[i].imag * (1 + noise * (2 * rng.next() - 1))
        data[i] = complex(re, im)
    return w, data


def coordinates(values, exponents):
    u = np.log(np.abs(np.array(values, dtype=float)))
    for k in exponents:
        a = min(max(values[k], 1e-9), 1 - 1e-9)
        u[k] = np.arctanh(2 * a - 1)
    return u


def values_of(u, exponents):
    v = np.exp(np.minimum(u, 700))
    for k in exponents:
        v[k] = (np.tanh(u[k]) + 1) / 2
    return v


def residuals_of(model, w, data, exponents):
    weight = np.abs(data)

    def residuals(u):
        d = (data - model(values_of(u, exponents), w)) / weight
        r = np.concatenate([d.real, d.imag])
        return np.where(np.isfinite(r), r, 1e10)

    return residuals


TIGHT = dict(method="lm", xtol=1e-14, ftol=1e-14, gtol=1e-14)


def deepest(name, seed, starts=STARTS):
    model, truth, first_of, exponents, first, count, noise, _ = CASES[name]
    w, data = spectrum(model, truth, first, count, noise, seed, name in ABSOLUTE)
    residuals = residuals_of(model, w, data, exponents)
    rng = Generator(3)
    best = 2 * least_squares(residuals, coordinates(truth, exponents), **TIGHT).cost
    for _ in range(starts):
        start = list(truth)
        for k in range(len(start)):
            start[k] = 0.5 + 0.5 * rng.next() if k in exponents else start[k] * 10.0 ** (2 * rng.next() - 1)
        best = min(best, 2 * least_squares(residuals, coordinates(start, exponents), **TIGHT).cost)
    return best


def scipy_time(name, draws):
    """Microseconds per least_squares fit at its defaults from the benchmark's Levenberg-Marquardt starts."""
    model, truth, first_of, exponents, first, count, noise, _ = CASES[name]
    fits, seconds, ends = 0, 0.0, []
    for seed in range(1, draws + 1):
        w, data = spectrum(model, truth, first, count, noise, seed, name in ABSOLUTE)
        residuals = residuals_of(model, w, data, exponents)
        rng = Generator(2)
        starts = [list(truth)]
        for _ in range(BENCH_STARTS[name]):
            start = list(truth)
            for k in first_of:
                start[k] *= 10.0 ** (2 * rng.next() - 1)
            starts.append(start)
        for start in starts:
            u = coordinates(start, exponents)
            t0 = time.process_time()
            fit = least_squares(residuals, u, method="lm")
            seconds += time.process_time() - t0
            fits += 1
            ends.append((seed, 2 * fit.cost))
    return 1e6 * seconds / fits, ends


def main():
    np.seterr(all="ignore")
    args = sys.argv[1:]
    if args and args[0] == "--time":
        # The timing rounds of the benchmark: the fits of its first draws, timed once for each line read
        # ("scipy-time" printed for each), until the input ends.
        print("scipy-ready", flush=True)
        for _ in sys.stdin:
            us, _ = scipy_time(args[1], int(args[2]) if len(args) > 2 else 10)
            print(f"scipy-time {args[1]} {us:.1f}", flush=True)
        return
    if args and args[0] == "--pin":
        print("// Written by bench/simulation/zfit_notes_scipy.py --pin (scipy 1.10, numpy 1.24): scipy's deepest")
        print("// chi-square of each draw of the notes benchmark, and scipy's microseconds per fit.")
        for name, case in CASES.items():
            chis = [deepest(name, seed) for seed in range(1, case[-1] + 1)]
            print(f'{{"{name}", {scipy_time(name, min(case[-1], 10))[0]:.0f}, {{')
            print(",\n".join("    " + ", ".join(f"{c:.12g}" for c in chis[i:i + 4]) for i in range(0, len(chis), 4)))
            print("}},")
        return
    names = [args[0]] if args else list(CASES)
    for name in names:
        draws = int(args[1]) if len(args) > 1 else CASES[name][-1]
        starts = int(args[2]) if len(args) > 2 else STARTS
        us, ends = scipy_time(name, min(draws, 10))
        print(f"scipy-time {name} {us:.1f}", flush=True)
        chis = {}
        for seed in range(1, draws + 1):
            chis[seed] = deepest(name, seed, starts)
            print(f"scipy-deepest {name} {seed} {chis[seed]:.12g}", flush=True)
        reached = sum(chi <= chis[seed] * (1 + 1e-3) for seed, chi in ends)
        print(f"scipy-reached {name} {reached} {len(ends)}", flush=True)


if __name__ == "__main__":
    main()
