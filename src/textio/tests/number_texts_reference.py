#!/usr/bin/env python3
"""Prints printf's texts of the awkward values pinned in TextDataExportTests.cpp (run by hand)."""
import math
import struct


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def single_bits(u):
    return struct.unpack("<f", struct.pack("<I", u))[0]


def next_single(x):
    return single_bits(struct.unpack("<I", struct.pack("<f", x))[0] + 1)


CASES = [
    (single_bits(1), "%.9g"), (-single_bits(1), "%.9g"), (single_bits(0x007FFFFF), "%.9g"),
    (single_bits(0x00800000), "%.9g"), (single_bits(0x7F7FFFFF), "%.9g"),
    (0.0001220703125, "%.9g"), (1234567.125, "%.9g"), (single(0.1), "%.9g"), (single(-2.5e-7), "%.9g"),
    (single(1e-4), "%.9g"), (next_single(single(1e-4)), "%.9g"), (single(1e-5), "%.9g"),
    (single(999999936.0), "%.9g"), (single(1e9), "%.9g"), (single(123456789.0), "%.9g"),
    (9.9999999996, "%.9g"), (0.00009999999996, "%.9g"), (999999999.7, "%.9g"), (999999998.4, "%.9g"),
    (1e-5, "%.17g"), (1e15, "%.17g"), (1e16, "%.17g"), (1e17, "%.17g"),
    (0.125, "%.2f"), (2.675, "%.2f"), (-0.004, "%.2f"), (999.995, "%.2f"), (1e15, "%.2f"),
    (123456789.5, "%.0f"), (0.5, "%.0f"), (1.5, "%.0f"), (2.5, "%.0f"), (4.35, "%.1f"), (1e-5, "%.6f"),
    (1e-5, "%.4f"), (999999.9999999, "%.6f"),
]

for value, form in CASES:
    print(repr(value), form, form % value)
print("nan, inf:", "%.9g" % math.nan, "%.2f" % math.inf, "%.9g" % -math.inf)
