#!/usr/bin/python3
"""Reference values pinned in the numeric library's tests, computed once with numpy/scipy.

The inputs come from the program's pseudo-random generator (state := state * 134775813 + 1 mod 2^32,
u = state / 2^32), rounded to 32-bit floats exactly as the tests build them. Run: python3 reference_values.py
"""
import numpy as np
import scipy.linalg
import scipy.special


class Lcg:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 134775813 + 1) % 2**32
        return self.state / 2**32


def parabola_points():
    # 200 points: x = -50 + 100 u, y = 7 - 0.3 x + 0.02 x^2 + 4 (u - 0.5), as 32-bit floats.
    g = Lcg(2024)
    xs, ys = [], []
    for _ in range(200):
        x = np.float32(-50 + 100 * g.next())
        y = np.float32(7 - 0.3 * float(x) + 0.02 * float(x) ** 2 + 4 * (g.next() - 0.5))
        xs.append(x)
        ys.append(y)
    return np.array(xs, dtype=np.float64), np.array(ys, dtype=np.float64)


def random_vector(seed, n):
    # n values 2 u - 1 as 32-bit floats.
    g = Lcg(seed)
    return np.array([np.float32(2 * g.next() - 1) for _ in range(n)], dtype=np.float64)


def main():
    x, y = parabola_points()
    c2, c1, c0 = np.polyfit(x, y, 2)
    print("polyfit degree 2: c2 %.17g c1 %.17g c0 %.17g" % (c2, c1, c0))

    v = random_vector(77, 17)  # n = 17 -> L = 16
    spectrum = np.fft.fft(v[:16]) / 16
    print("fft(v[:16]) / 16, bins 0..8 (re, im):")
    for k in range(9):
        print("    {%.17g, %.17g}," % (spectrum[k].real, spectrum[k].imag))

    # AR(4) on 64 values: unbiased autocorrelations r[k] = sum v[i+k] v[i] / (n - k).
    w = random_vector(99, 64)
    n, p = len(w), 4
    r = np.array([np.dot(w[k:], w[:n - k]) / (n - k) for k in range(p + 1)])
    a = scipy.linalg.solve_toeplitz(r[:p], -r[1:p + 1])
    print("solve_toeplitz AR(4):", ", ".join("%.17g" % c for c in a))

    print("erfcx:")
    for xv in (5.0, 7.5, 10.0, 26.0, 100.0, 1000.0, 10000.0):
        print("    {%.17g, %.17g}," % (xv, scipy.special.erfcx(xv)))


if __name__ == "__main__":
    main()
