#!/usr/bin/env python3
"""Reference values of CorrosionTafelTests.cpp (TafelFit.MinimizeEndsAtTheMinimumOfItsObjective), run once by
hand with Debian's python3-scipy; the test keeps the numbers. bench/simulation/fits_vs_scipy.py imports it.

The draws: a Butler-Volmer curve (Ecorr -250.3 mV, Icorr 3 uA, beta a 70, beta c 110 mV per decade) every 2 mV
from -500 to 0 mV (Ewe a 32-bit value in V), each current multiplied by 1 + 0.05 (2u - 1) and kept as a
32-bit value in mA, u from the program's generator seeded with draw x 2654435761 (mod 2^32); then the start
of Minimize from the same generator: Ecorr + 30 (2u - 1) mV, Icorr, beta a and beta c each times
10^(0.3 (2u - 1)), as 32-bit values.

The objective is the chi-square that Minimize shows, over the four values: the sum of
((Imeas - Icalc) / (max(|Imeas|, floor) + 1e-9))^2 over the readings, floor the reading at the first tenth
of the |Imeas| ranked from the smallest (uA). Prints for each draw scipy's minimum (least_squares in Ecorr
and the logarithms of Icorr and the coefficients, tight tolerances, from the draw's start and from the
truth, the lower kept): chi-square, Ecorr, Icorr, beta a, beta c; then the same for the first draw over
the points that the two ranges of Calculate span (their automatic choice around the smallest |I|: the
points within 200 mV of it on either side), which Minimize fits in the analysis window (CorrosionAppTests.cpp,
AppTest.TafelMinimizeEndsAtTheMinimumOfItsChiSquare).
"""
import numpy as np
from scipy.optimize import least_squares

TRUTH = (-250.3, 3.0, 70.0, 110.0)  # Ecorr (mV), Icorr (uA), beta a, beta c (mV per decade)
NOISE = 0.05
SEED_STEP = 2654435761


class Generator:
    """The program's uniform generator."""

    def __init__(self, seed):
        self.state = seed % 2**32

    def next(self):
        self.state = (self.state * 134775813 + 1) % 2**32
        return self.state / 4294967296.0


def draw(number):
    """The readings (Ewe in mV as read from 32-bit volts, I in uA from 32-bit milliamperes) and the start."""
    rng = Generator(number * SEED_STEP)
    ecorr, icorr, ba, bc = TRUTH
    e_mv, i_ua = [], []
    for k in range(251):
        e = float(np.float32((-500 + 2 * k) / 1000))
        eta = e * 1000 - ecorr
        i = icorr * (10 ** (eta / ba) - 10 ** (-eta / bc)) * (1 + NOISE * (2 * rng.next() - 1))
        e_mv.append(e * 1000)
        i_ua.append(float(np.float32(i / 1000)) * 1000)
    start = (float(np.float32(ecorr + 30 * (2 * rng.next() - 1))),
             float(np.float32(icorr * 10 ** (0.3 * (2 * rng.next() - 1)))),
             float(np.float32(ba * 10 ** (0.3 * (2 * rng.next() - 1)))),
             float(np.float32(bc * 10 ** (0.3 * (2 * rng.next() - 1)))))
    return np.array(e_mv), np.array(i_ua), start


def residuals_of(e_mv, i_ua):
    """The residuals of the chi-square at (Ecorr, ln Icorr, ln beta a, ln beta c)."""
    floor = np.sort(np.abs(i_ua))[len(i_ua) // 10]
    scale = np.maximum(np.abs(i_ua), floor) + 1e-9

    def residuals(x):
        eta = e_mv - x[0]
        return (i_ua - np.exp(x[1]) * (10 ** (eta / np.exp(x[2])) - 10 ** (-eta / np.exp(x[3])))) / scale

    return residuals


def coordinates(values):
    """Ecorr, Icorr, beta a, beta c as the fit's coordinates."""
    return [values[0], np.log(values[1]), np.log(values[2]), np.log(values[3])]


def values_of(x):
    return (x[0], np.exp(x[1]), np.exp(x[2]), np.exp(x[3]))


TIGHT = dict(method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)


def span(e_mv, i_ua):
    """The first and last point of the two ranges that Calculate chooses: around the smallest |I|, the points
    within 0.08 and 0.2 V of its potential on each side (when the two differ by more than 4 points), in volts
    as the file holds them."""
    e_v = [float(np.float32(e / 1000)) for e in e_mv]
    pos = int(np.argmin(np.abs(i_ua)))
    count = len(e_v)
    c200 = min(i for i in range(pos + 1) if abs(e_v[i] - e_v[pos]) <= 0.2)
    c80 = min(i for i in range(pos + 1) if abs(e_v[i] - e_v[pos]) <= 0.08)
    a80 = max(i for i in range(pos, count) if abs(e_v[i] - e_v[pos]) <= 0.08)
    a200 = max(i for i in range(pos, count) if abs(e_v[i] - e_v[pos]) <= 0.2)
    assert c200 != c80 and c80 - c200 > 4 and a80 != a200 and a200 - a80 > 4
    return c200, a200


def minimum(number, whole=True):
    e_mv, i_ua, start = draw(number)
    if not whole:
        first, last = span(e_mv, i_ua)
        e_mv, i_ua = e_mv[first:last + 1], i_ua[first:last + 1]
    residuals = residuals_of(e_mv, i_ua)
    best = min((least_squares(residuals, coordinates(s), **TIGHT) for s in (start, TRUTH)), key=lambda f: f.cost)
    return 2 * best.cost, values_of(best.x), start


if __name__ == "__main__":
    np.seterr(all="ignore")  # trials far off overflow
    for n in (1, 2, 3, 4, 5, 6):
        chi, values, start = minimum(n)
        print(f"draw {n}: start {', '.join(f'{v:.9g}' for v in start)}; chi2 {chi:.12g}, Ecorr, Icorr, ba, bc "
              f"{', '.join(f'{v:.12g}' for v in values)}")
    e_mv, i_ua, _ = draw(1)
    chi, values, start = minimum(1, whole=False)
    print(f"draw 1 over points {span(e_mv, i_ua)}: chi2 {chi:.12g}, Ecorr, Icorr, ba, bc "
          f"{', '.join(f'{v:.12g}' for v in values)}")
