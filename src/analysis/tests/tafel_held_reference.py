#!/usr/bin/env python3
"""Reference values pinned in CorrosionTafelTests.cpp (ReadingsHeldAtTheRangeLimitAreNoMeasurements): the
graphical Tafel construction on a Butler-Volmer curve (Ecorr -200 mV, Icorr 2 uA, beta a 80, beta c 120 mV)
every 2 mV from -450 to +50 mV, its readings held at +/-100 uA, over the ranges that leave the held readings
out (points 25..86 and 164..192) and over those the ends of the curve reach with them left out (24..86 and
164..192): a least-squares line of log10|I| (mA) on Ewe (V) through each, their intersection."""
import numpy as np

e = np.array([(-450 + 2.0 * k) / 1000 for k in range(251)])
ua = 2 * (10 ** ((e * 1000 + 200) / 80) - 10 ** (-(e * 1000 + 200) / 120))
i = np.clip(ua, -100, 100) / 1000
with np.errstate(divide="ignore"):  # the reading of 0 at Ecorr lies in no range
    log_i = np.log10(np.abs(i))
for cathodic, anodic in (((25, 86), (164, 192)), ((24, 86), (164, 192))):
    c = slice(cathodic[0], cathodic[1] + 1)
    a = slice(anodic[0], anodic[1] + 1)
    s1, o1 = np.polyfit(e[c], log_i[c], 1)
    s2, o2 = np.polyfit(e[a], log_i[a], 1)
    x = (o2 - o1) / (s1 - s2)
    y = o1 + s1 * x
    print(cathodic, anodic, "Ecorr", repr(x * 1000), "Icorr", repr(10 ** y * 1000), "Ba", repr(abs(1000 / s2)),
          "Bc", repr(abs(1000 / s1)))
