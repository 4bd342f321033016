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

    # Windows on 9 samples from 0 to 8 (numpy's symmetric windows; Welch by its formula 1 - x^2).
    x9 = np.linspace(-1, 1, 9)
    print("windows of 9 samples:")
    for name, win in (("bartlett", np.bartlett(9)), ("hanning", np.hanning(9)), ("hamming", np.hamming(9)),
                      ("blackman", np.blackman(9)), ("welch", 1 - x9 ** 2)):
        print("    %s {%s}," % (name, ", ".join("%.9g" % v for v in win)))

    # Fourier sums of the same 64 values at frequencies off the bins, dt = 0.01.
    t = np.arange(64) * 0.01
    print("Fourier sums (cosine, sine, amplitude):")
    for f in (0.3, 7.77, 31.4, 49.99):
        c = np.sum(w * np.cos(2 * np.pi * f * t)) / 64
        s = np.sum(w * np.sin(2 * np.pi * f * t)) / 64
        print("    {%.17g, %.17g, %.17g, %.17g}," % (f, c, s, np.hypot(c, s)))

    # AR(4) amplitude spectrum: sqrt(dt E / |1 + sum a_k e^(-j k w)|^2) with E = r0 + sum a_k r_k.
    e = r[0] + np.dot(a, r[1:p + 1])
    print("AR(4) prediction error %.17g; amplitudes at dt = 0.01:" % e)
    for f in (0.0, 12.5, 25.0, 40.0, 50.0):
        z = 1 + np.sum(a * np.exp(-1j * np.arange(1, p + 1) * 2 * np.pi * f * 0.01))
        print("    {%.17g, %.17g}," % (f, np.sqrt(0.01 * e / abs(z) ** 2)))

    print("erfcx:")
    for xv in (5.0, 7.5, 10.0, 26.0, 100.0, 1000.0, 10000.0):
        print("    {%.17g, %.17g}," % (xv, scipy.special.erfcx(xv)))


if __name__ == "__main__":
    main()
