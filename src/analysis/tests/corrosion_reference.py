#!/usr/bin/env python3
"""Reference values pinned in CorrosionTafelTests.cpp: the VASP polarisation resistance
Va / (2 Icorr (I1(ka Va) + I1(kc Va))) with I1 summed to convergence in exact fractions
(scipy.special.iv(1, x) gives the same to 1e-15), and the corrosion rates of the Tafel page."""
import math


def bessel_i1(x, terms=60):
    total = 0.0
    for k in range(terms):
        total += (x / 2) ** (2 * k + 1) / (math.factorial(k) * math.factorial(k + 1))
    return total


ka, kc, icorr = math.log(10) / 80, math.log(10) / 190, 34e-3  # per mV, mA
for va in (5, 60):
    print(va, repr(va / (2 * icorr * (bessel_i1(ka * va) + bessel_i1(kc * va)))))
print("stern-geary", repr(80 * 190 / (math.log(10) * icorr * 270)))
print("mmpy", repr(27.92 * 34e-6 * 3272 / 7.87), "mpy", repr(27.92 * 34e-6 * 128800 / 7.87))

# The linear scan (LP) and the sinusoidal scan (CASP) of the Corr. Sim defaults without noise, with numpy:
# E = (Ecorr - dE) + (2 dE / (N - 1)) i with both terms and E as 32-bit floats, I in µA as a 32-bit float;
# CASP in 64-bit floats, t = i 10 / (fs (N - 1)).
import numpy as np

f32 = np.float32
start, step = f32(f32(120) - f32(500)), f32(f32(2) * f32(500) / f32(999))
for name, ka, kc in (("beta", math.log(10) / 80, math.log(10) / 190), ("b 20, 10", 20e-3, 10e-3)):
    for i in (0, 1, 380, 999):
        e = f32(start + f32(step * f32(i)))
        eta = float(e) - 120.0
        cur = f32(34 * (np.exp(eta * ka) - np.exp(-eta * kc)))
        print("LP", name, i, repr(float(e) * 0.001), repr(float(cur) * 0.001))
ka, kc = math.log(10) / 80, math.log(10) / 190
for i in (0, 25, 250, 777):
    t = i * (10 / (1.0 * 999))
    e = 10.0 * np.sin(2 * np.pi * 1.0 * t)
    print("CASP", i, repr(t), repr(34 * (np.exp(e * ka) - np.exp(-e * kc)) * 0.001), repr((e + 120) * 0.001))
