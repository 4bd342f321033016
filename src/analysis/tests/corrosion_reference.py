#!/usr/bin/env python3
"""Reference values pinned in CorrosionSimTests.cpp: the VASP polarisation resistance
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
