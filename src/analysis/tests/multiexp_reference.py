#!/usr/bin/python3
"""Reference minima of the multi-exponential fit tests (ModelFitTests.cpp, MultiExp.EveryEndIsTriedAgainFrom
TheEstimateAndTheDeeperKept, and CorrosionAppTests.cpp, AppTest.MultiExpFitFromTheDefaultStartEndsAtTheMinimum),
run once by hand with Debian's python3-scipy; the tests keep the numbers.

The draws: 0.8 exp(-t / 0.3) + 0.5 exp(-t / 4) (the values as 32-bit floats) at 200 points from 0 to 20 s
(the step a 32-bit float, t = i step), plus 0.013 (u - 0.5), u from the program's generator seeded with
draw x 2654435761 (mod 2^32). The model of the fit with N = 2 and x0 = 0: a t + b + c1 exp(-k1 t) +
c2 exp(-k2 t). Prints for each draw scipy's minimum of the sum of squares (curve_fit from the truth, either
order of the terms, tight tolerances, the lower kept), then the same for draw 16 with its readings kept as
32-bit values (as a data file holds them).

Then the same for a decay recorded in uA (ModelFitTests.cpp, MultiExp.AFitWhoseSimplexGivesUpEndsItsPasses
AndReachesTheMinimum, and CorrosionAppTests.cpp, MultiExpDecayApp.MultiExpFitOfADecayInMicroampsEndsByItself
AtTheMinimum): 800 exp(-t / 0.3) + 500 exp(-t / 4) at 500 points from 0 to 10 s with the noise 13 (u - 0.5),
draws 15, 30 and 35 (whose passes never ended before), and draw 15 as 32-bit readings.
"""
import numpy as np
from scipy.optimize import curve_fit

DRAWS = [1, 2, 3, 16, 41, 50, 60, 96]
f32 = np.float32


def readings(draw, amplitudes=(0.8, 0.5), level=0.013, count=200, span=20.0):
    step = float(f32(f32(span) - f32(0.0)) / f32(count - 1))
    t = np.array([float(f32(i * step)) for i in range(count)])
    c1, c2 = float(f32(amplitudes[0])), float(f32(amplitudes[1]))
    k1, k2 = float(f32(1) / f32(0.3)), float(f32(0.25))
    state = (draw * 2654435761) % 2**32
    y = []
    for x in t:
        state = (state * 134775813 + 1) % 2**32
        y.append(c1 * np.exp(-k1 * x) + c2 * np.exp(-k2 * x) + float(f32(level)) * (state / 4294967296.0 - 0.5))
    return t, np.array(y)


def model(t, a, b, c1, k1, c2, k2):
    return a * t + b + c1 * np.exp(-k1 * t) + c2 * np.exp(-k2 * t)


def minimum(t, y, amplitudes=(0.8, 0.5)):
    best = None
    c1, c2 = amplitudes
    for p0 in ([0, 0, c1, 3.33, c2, 0.25], [0, 0, c2, 0.25, c1, 3.33]):
        p, _ = curve_fit(model, t, y, p0=p0, xtol=1e-15, ftol=1e-15, gtol=1e-15, maxfev=100000)
        chi = float(np.sum((y - model(t, *p)) ** 2))
        if best is None or chi < best[0]:
            best = (chi, p)
    return best


for draw in DRAWS:
    chi, p = minimum(*readings(draw))
    print(f"draw {draw}: chi2 {chi:.10g}; a {p[0]:.6g}, b {p[1]:.6g}, c {p[2]:.6g} {p[4]:.6g}, k {p[3]:.6g} {p[5]:.6g}")
t, y = readings(16)
chi, p = minimum(t, y.astype(np.float32).astype(float))
print(f"draw 16 as 32-bit readings: chi2 {chi:.10g}; k {p[3]:.6g} {p[5]:.6g}")

MICROAMPS = dict(amplitudes=(800, 500), level=13, count=500, span=10.0)
for draw in (15, 30, 35):
    chi, p = minimum(*readings(draw, **MICROAMPS), amplitudes=(800, 500))
    print(f"uA draw {draw}: chi2 {chi:.10g}; a {p[0]:.6g}, b {p[1]:.6g}, c {p[2]:.6g} {p[4]:.6g}, k {p[3]:.6g} {p[5]:.6g}")
t, y = readings(15, **MICROAMPS)
chi, p = minimum(t, y.astype(np.float32).astype(float), amplitudes=(800, 500))
print(f"uA draw 15 as 32-bit readings: chi2 {chi:.10g}; k {p[3]:.6g} {p[5]:.6g}")
