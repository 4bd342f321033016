#!/usr/bin/env python3
"""Reference values of the unit normalisation of stored parameters (StoredParamBlockTests.cpp).

Every step is a single: the value and each product by 1000 are rounded to single precision (struct 'f'),
the three-decimal texts are "%.3f" of the single widened to double. Prints one table row per case:
value in, unit in, limit, value out (as the single's shortest text), unit out.
"""
import struct


def single(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def round3(x):
    return float('%.3f' % x)


def normalize(value, unit, limit):
    v = single(value)
    if v == 0:
        return v, unit
    if v > 0:
        while v < 0.001 and unit < limit:
            v = single(v * 1000.0)
            unit += 1
    else:
        while v > -0.001 and unit < limit:
            v = single(v * 1000.0)
            unit += 1
    if unit < limit:
        a = round3(v)
        e1 = abs(v - a)
        c = single(v * 1000.0)
        d = round3(c)
        e2 = abs(v - 0.001 * d)
        if e2 < e1 and v * 1e-7 < abs(a - 0.001 * d):
            v = c
            unit += 1
    return v, unit


for value, unit, limit in [(-150.3, 1, 4), (-33.3, 1, 4), (965.3269, 1, 4), (0.0025, 1, 4), (-0.0025, 1, 4),
                           (31.7, 1, 4), (-31.7, 1, 4)]:
    out, u = normalize(value, unit, limit)
    print('{%r, %d, %d, %rf, %d},' % (value, unit, limit, float('%.9g' % out), u))
