#!/usr/bin/env python3
"""Reference values pinned in CorrosionAppTests.cpp (TafelFitOfACyclicScanTakesTheSweepThroughTheMinimum): a
cyclic scan every 3 mV from 0 up to 498 mV, down to -498 mV and up again to 0 (665 points), its rising sweeps
a Butler-Volmer curve (Ecorr 200.7 mV, Icorr 2 uA, beta a 80, beta c 120 mV), its falling sweep another one
(Ecorr 330.9 mV, Icorr 50 uA, beta a 80, beta c 60 mV). The smallest |I| lies on the first sweep (201 mV, point 67);
the graphical Tafel construction over the ranges 80 to 200 mV from it on that sweep (points 1..41 and 93..133):
a least-squares line of log10|I| (mA) on Ewe (V) through each, their intersection. The readings are stored as
32-bit floats, as the file holds them."""
import numpy as np

mv = [3.0 * k for k in range(167)] + [495 - 3.0 * k for k in range(332)] + [-495 + 3.0 * k for k in range(166)]
assert len(mv) == 665 and mv[-1] == 0


def law(e, ecorr, icorr, bc):
    return icorr * (10 ** ((e - ecorr) / 80) - 10 ** (-(e - ecorr) / bc))


ua = [law(e, 330.9, 50, 60) if 167 <= k < 499 else law(e, 200.7, 2, 120) for k, e in enumerate(mv)]
e = np.array([np.float32(x / 1000) for x in mv], dtype=np.float64)
i = np.array([np.float32(x / 1000) for x in ua], dtype=np.float64)
log_i = np.log10(np.abs(i))
pos = int(np.argmin(log_i))
print("smallest |I| at point", pos, "Ewe", mv[pos], "mV")
c = slice(1, 42)
a = slice(93, 134)
s1, o1 = np.polyfit(e[c], log_i[c], 1)
s2, o2 = np.polyfit(e[a], log_i[a], 1)
x = (o2 - o1) / (s1 - s2)
y = o1 + s1 * x
print("Ecorr", repr(x * 1000), "Icorr", repr(10 ** y * 1000), "Ba", repr(abs(1000 / s2)), "Bc", repr(abs(1000 / s1)))
