#!/usr/bin/env python3
"""Reference values of ZFitMinimizeTests.cpp (run once by hand with Debian's python3-scipy; the test keeps
the numbers). The spectrum: R1+C2/R2+C3/R3 (10 Ohm, 10 uF, 100 Ohm, 1 mF, 1 kOhm) at 71 frequencies from
100 kHz to 10 mHz (10 a decade, rounded to 32 bits), Re and Im each multiplied by 1 + 0.03 (2u - 1), u from
the program's generator seeded with 1, |Z| weight. Prints scipy's minimum chi-square, the values and their
standard errors as curve_fit gives them (the inverse weighted normal matrix scaled by chi-square over the
residual count minus the parameters, Re and Im being two residuals of a point); then the deepest minima of
two more spectra (deeper_minima).
"""
import numpy as np
from scipy.optimize import curve_fit, least_squares

TRUTH = np.array([10.0, 1e-5, 100.0, 1e-3, 1000.0])


def impedance(p, f):
    r1, c2, r2, c3, r3 = p
    w = 2 * np.pi * f
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / r3)


def main():
    state = 1

    def uniform():
        nonlocal state
        state = (state * 134775813 + 1) % 2**32
        return state / 4294967296.0

    freqs, data = [], []
    for i in range(71):
        f = float(np.float32(1e5 * 10.0 ** (-i / 10.0)))
        z = impedance(TRUTH, np.array([f]))[0]
        re = z.real * (1 + 0.03 * (2 * uniform() - 1))
        im = z.imag * (1 + 0.03 * (2 * uniform() - 1))
        freqs.append(f)
        data.append(complex(re, im))
    freqs, data = np.array(freqs), np.array(data)
    weight = np.abs(data)

    def residuals(u):
        d = (data - impedance(np.exp(u), freqs)) / weight
        return np.concatenate([d.real, d.imag])

    fit = least_squares(residuals, np.log(TRUTH), method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
    best = np.exp(fit.x)

    def stacked(f2, *p):
        z = impedance(np.array(p), f2[: len(f2) // 2])
        return np.concatenate([z.real, z.imag])

    popt, pcov = curve_fit(stacked, np.concatenate([freqs, freqs]), np.concatenate([data.real, data.imag]),
                           p0=best, sigma=np.concatenate([weight, weight]), xtol=1e-15, ftol=1e-15,
                           gtol=1e-15)
    chi = float(np.sum(residuals(np.log(popt)) ** 2))
    print(f"chi2 {chi:.12g}")
    print("values", ", ".join(f"{v:.12g}" for v in popt))
    print("standard errors", ", ".join(f"{v:.12g}" for v in np.sqrt(np.diag(pcov))))
    deeper_minima()
    three_rc_draws()


def warburg(p, w):
    r1, c2, r2, c3, r3, s3 = p
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / (r3 + s3 * (1 - 1j) / np.sqrt(w)))


def three_rc(p, w):
    r1, c2, r2, c3, r3, c4, r4 = p
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / r3) + 1 / (1j * w * c4 + 1 / r4)


def deeper_minima():
    """The deepest chi-square of more spectra with noise drawn as above, scipy's lowest from the truth and
    from 30 starts each value within a factor 10 of it (log-uniform, the generator seeded with 2):
    R1+C2/R2+C3/(R3+W3) (10 Ohm, 1 uF, 50 Ohm, 100 uF, 200 Ohm, 30 Ohm.s^-1/2) at 81 frequencies from
    1 MHz with 3 % and with 10 % noise, and with 3 % drawn from the generator seeded with 5 (where the
    exchanged minimum is the deeper), and R1+C2/R2+C3/R3+C4/R4 (10 Ohm, 1 uF, 50 Ohm, 100 uF, 200 Ohm,
    10 mF, 1 kOhm) at 71 from 100 kHz with 2 %. For the first, also the other minimum where the two parallel
    blocks exchange their time constants, from the truth with the blocks' R and C exchanged."""
    np.seterr(all="ignore")
    cases = [("warburg", warburg, [10.0, 1e-6, 50.0, 1e-4, 200.0, 30.0], 1e6, 81, 0.03, 1),
             ("warburg 10 %", warburg, [10.0, 1e-6, 50.0, 1e-4, 200.0, 30.0], 1e6, 81, 0.10, 1),
             ("warburg noise 5", warburg, [10.0, 1e-6, 50.0, 1e-4, 200.0, 30.0], 1e6, 81, 0.03, 5),
             ("3rc", three_rc, [10.0, 1e-6, 50.0, 1e-4, 200.0, 1e-2, 1000.0], 1e5, 71, 0.02, 1)]
    for name, model, truth, first, count, noise, seed in cases:
        state = [seed]

        def uniform():
            state[0] = (state[0] * 134775813 + 1) % 2**32
            return state[0] / 4294967296.0

        freqs, data = [], []
        for i in range(count):
            f = float(np.float32(first * 10.0 ** (-i / 10.0)))
            z = model(np.array(truth), 2 * np.pi * f)
            re = z.real * (1 + noise * (2 * uniform() - 1))
            im = z.imag * (1 + noise * (2 * uniform() - 1))
            freqs.append(f)
            data.append(complex(re, im))
        w, data = 2 * np.pi * np.array(freqs), np.array(data)
        weight = np.abs(data)

        def residuals(u):
            d = (data - model(np.exp(u), w)) / weight
            return np.concatenate([d.real, d.imag])

        tight = dict(method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
        fits = [least_squares(residuals, np.log(truth), **tight)]
        state[0] = 2
        for _ in range(30):
            start = np.array(truth) * np.array([10.0 ** (2 * uniform() - 1) for _ in truth])
            fits.append(least_squares(residuals, np.log(start), **tight))
        best = min(fits, key=lambda f: f.cost)
        print(f"{name}: chi2 {2 * best.cost:.12g}, values", ", ".join(f"{v:.12g}" for v in np.exp(best.x)))
        if name.startswith("warburg"):
            swapped = [truth[0], truth[3], truth[4], truth[1], truth[2], truth[5]]
            other = least_squares(residuals, np.log(swapped), **tight)
            print(f"{name} exchanged: chi2 {2 * other.cost:.12g}, values",
                  ", ".join(f"{v:.12g}" for v in np.exp(other.x)))


def three_rc_draws():
    """R1+C2/R2+C3/R3+C4/R4 as in deeper_minima with 2 % noise drawn from the generator seeded with 1 to 5:
    the deepest chi-square (scipy's lowest from the truth and from the 30 starts, tight tolerances) and how
    many of the 30 starts scipy's least_squares at its defaults (method "lm", in the logarithms) brings
    within 0.1 % of it."""
    np.seterr(all="ignore")
    truth = [10.0, 1e-6, 50.0, 1e-4, 200.0, 1e-2, 1000.0]
    for seed in range(1, 6):
        state = [seed]

        def uniform():
            state[0] = (state[0] * 134775813 + 1) % 2**32
            return state[0] / 4294967296.0

        freqs, data = [], []
        for i in range(71):
            f = float(np.float32(1e5 * 10.0 ** (-i / 10.0)))
            z = three_rc(np.array(truth), 2 * np.pi * f)
            re = z.real * (1 + 0.02 * (2 * uniform() - 1))
            im = z.imag * (1 + 0.02 * (2 * uniform() - 1))
            freqs.append(f)
            data.append(complex(re, im))
        w, data = 2 * np.pi * np.array(freqs), np.array(data)
        weight = np.abs(data)

        def residuals(u):
            d = (data - three_rc(np.exp(u), w)) / weight
            return np.concatenate([d.real, d.imag])

        tight = dict(method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
        state[0] = 2
        starts = [np.array(truth) * np.array([10.0 ** (2 * uniform() - 1) for _ in truth]) for _ in range(30)]
        deepest = 2 * least_squares(residuals, np.log(truth), **tight).cost
        plain = []
        for start in starts:
            deepest = min(deepest, 2 * least_squares(residuals, np.log(start), **tight).cost)
            plain.append(2 * least_squares(residuals, np.log(start), method="lm").cost)
        reached = sum(c <= deepest * (1 + 1e-3) for c in plain)
        print(f"3rc noise {seed}: deepest chi2 {deepest:.12g}, scipy reaches it from {reached} of 30 starts")


if __name__ == "__main__":
    main()
