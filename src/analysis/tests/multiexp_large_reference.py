#!/usr/bin/python3
"""Reference minima of the multi-exponential fit test
MultiExp.AFitWhoseSimplexGivesUpEndsItsPassesAndReachesTheMinimum (ModelFitTests.cpp), run once by hand with
Debian's python3-scipy; the test keeps the numbers (draws 15, 30 and 35, whose passes never ended before).

The draws: 800 exp(-t / 0.3) + 500 exp(-t / 4) (a decay in uA; the values as 32-bit floats) at 500 points
from 0 to 10 s (the step a 32-bit float, t = i step), plus 13 (u - 0.5), u from the program's generator
seeded with draw x 2654435761 (mod 2^32). The model of the fit with N = 2 and x0 = 0: a t + b +
c1 exp(-k1 t) + c2 exp(-k2 t). Prints for each draw scipy's minimum of the sum of squares (curve_fit from the
truth, either order of the terms, tight tolerances, the lower kept). With --write FOLDER, also writes each
draw's points (t and y, one point a line) to FOLDER/drawN.txt.
"""
import sys

import numpy as np
from scipy.optimize import curve_fit

DRAWS = range(1, 41)
f32 = np.float32


def readings(draw):
    step = float(f32(f32(10.0) - f32(0.0)) / f32(499))
    t = np.array([float(f32(i * step)) for i in range(500)])
    c1, c2 = float(f32(800)), float(f32(500))
    k1, k2 = float(f32(1) / f32(0.3)), float(f32(0.25))
    state = (draw * 2654435761) % 2**32
    y = []
    for x in t:
        state = (state * 134775813 + 1) % 2**32
        y.append(c1 * np.exp(-k1 * x) + c2 * np.exp(-k2 * x) + float(f32(13)) * (state / 4294967296.0 - 0.5))
    return t, np.array(y)


def model(t, a, b, c1, k1, c2, k2):
    return a * t + b + c1 * np.exp(-k1 * t) + c2 * np.exp(-k2 * t)


def minimum(t, y):
    best = None
    for p0 in ([0, 0, 800, 3.33, 500, 0.25], [0, 0, 500, 0.25, 800, 3.33]):
        p, _ = curve_fit(model, t, y, p0=p0, xtol=1e-15, ftol=1e-15, gtol=1e-15, maxfev=100000)
        chi = float(np.sum((y - model(t, *p)) ** 2))
        if best is None or chi < best[0]:
            best = (chi, p)
    return best


folder = sys.argv[2] if len(sys.argv) > 2 and sys.argv[1] == "--write" else None
for draw in DRAWS:
    t, y = readings(draw)
    if folder:
        np.savetxt(f"{folder}/draw{draw}.txt", np.column_stack([t, y]), fmt="%.17g")
    chi, p = minimum(t, y)
    print(f"draw {draw}: chi2 {chi:.10g}; a {p[0]:.6g}, b {p[1]:.6g}, c {p[2]:.6g} {p[4]:.6g}, k {p[3]:.6g} {p[5]:.6g}")
t, y = readings(15)
chi, p = minimum(t, y.astype(np.float32).astype(float))
print(f"draw 15 as 32-bit readings (CorrosionAppTests.cpp): chi2 {chi:.10g}; k {p[3]:.6g} {p[5]:.6g}")
