#!/usr/bin/env python3
"""Reference values of ZFitMinimizeTests.cpp (run once by hand with Debian's python3-scipy; the test keeps
the numbers). The spectrum: R1+C2/R2+C3/R3 (10 Ohm, 10 uF, 100 Ohm, 1 mF, 1 kOhm) at 71 frequencies from
100 kHz to 10 mHz (10 a decade, rounded to 32 bits), Re and Im each multiplied by 1 + 0.03 (2u - 1), u from
the program's generator seeded with 1, |Z| weight. Prints scipy's minimum chi-square, the values and their
standard errors as curve_fit gives them (the inverse weighted normal matrix scaled by chi-square over the
residual count minus the parameters, Re and Im being two residuals of a point); then the deepest minima of
two more spectra (deeper_minima), the two close time constants of near_draws, and the arcs of two element
kinds of two_kind_arcs, and the deepest minima above the noise's expectation within its spread of
near_within_the_spread, the one arc of one_arc_measurably_above, the normal noise of near_normal_noise, the
absolute noise of near_absolute_noise, the two Warburg blocks and a constant phase element of
warburg_blocks_draws, the end of either sign of warburg_blocks_either_sign, the chain of ten arcs of
q_chain_deepest, and the Gerischer block of gerischer_draw.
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
    near_draws()
    two_kind_arcs()
    near_within_the_spread()
    one_arc_measurably_above()
    near_normal_noise()
    near_absolute_noise()
    warburg_blocks_draws()
    warburg_blocks_either_sign()
    q_chain_deepest()
    gerischer_draw()


def warburg(p, w):
    r1, c2, r2, c3, r3, s3 = p
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / (r3 + s3 * (1 - 1j) / np.sqrt(w)))


def three_rc(p, w):
    r1, c2, r2, c3, r3, c4, r4 = p
    return r1 + 1 / (1j * w * c2 + 1 / r2) + 1 / (1j * w * c3 + 1 / r3) + 1 / (1j * w * c4 + 1 / r4)


class Generator:
    """The program's uniform generator."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 134775813 + 1) % 2**32
        return self.state / 4294967296.0


def noisy_spectrum(model, truth, first, count, noise, rng):
    """The model's impedance at `count` frequencies, 10 a decade from `first` down (rounded to 32 bits), Re
    and Im each multiplied by 1 + noise (2u - 1), u from rng: the angular frequencies and the data."""
    freqs, data = [], []
    for i in range(count):
        f = float(np.float32(first * 10.0 ** (-i / 10.0)))
        z = model(np.array(truth), 2 * np.pi * f)
        re = z.real * (1 + noise * (2 * rng.next() - 1))
        im = z.imag * (1 + noise * (2 * rng.next() - 1))
        freqs.append(f)
        data.append(complex(re, im))
    return 2 * np.pi * np.array(freqs), np.array(data)


def fit_from(model, w, data, start, **options):
    """scipy's least_squares of the model in the logarithms of its values from start, |Z| weight."""
    weight = np.abs(data)

    def residuals(u):
        d = (data - model(np.exp(u), w)) / weight
        return np.concatenate([d.real, d.imag])

    return least_squares(residuals, np.log(start), **options)


TIGHT = dict(method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)


def deepest_fit(model, truth, w, data):
    """scipy's lowest end, tight tolerances, from the truth and from 30 starts each value within a factor 10
    of it (log-uniform, the generator seeded with 2)."""
    fits = [fit_from(model, w, data, truth, **TIGHT)]
    rng = Generator(2)
    for _ in range(30):
        start = np.array(truth) * np.array([10.0 ** (2 * rng.next() - 1) for _ in truth])
        fits.append(fit_from(model, w, data, start, **TIGHT))
    return min(fits, key=lambda f: f.cost)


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
        w, data = noisy_spectrum(model, truth, first, count, noise, Generator(seed))
        best = deepest_fit(model, truth, w, data)
        print(f"{name}: chi2 {2 * best.cost:.12g}, values", ", ".join(f"{v:.12g}" for v in np.exp(best.x)))
        if name.startswith("warburg"):
            swapped = [truth[0], truth[3], truth[4], truth[1], truth[2], truth[5]]
            other = fit_from(model, w, data, swapped, **TIGHT)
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
        w, data = noisy_spectrum(three_rc, truth, 1e5, 71, 0.02, Generator(seed))
        rng = Generator(2)
        starts = [np.array(truth) * np.array([10.0 ** (2 * rng.next() - 1) for _ in truth]) for _ in range(30)]
        deepest = 2 * fit_from(three_rc, w, data, truth, **TIGHT).cost
        plain = []
        for start in starts:
            deepest = min(deepest, 2 * fit_from(three_rc, w, data, start, **TIGHT).cost)
            plain.append(2 * fit_from(three_rc, w, data, start, method="lm").cost)
        reached = sum(c <= deepest * (1 + 1e-3) for c in plain)
        print(f"3rc noise {seed}: deepest chi2 {deepest:.12g}, scipy reaches it from {reached} of 30 starts")


def noise_ratio(r, count, free):
    """The chi-square of the residuals r (Re of every point, then Im) over what the noise explains: the
    variance of one residual from the second differences of the Re and of the Im residuals in the order of
    the points (each of variance 6 s^2), times the residuals left free."""
    d2 = 0.0
    for part in (r[:count], r[count:]):
        d2 += float(np.sum((part[:-2] - 2 * part[1:-1] + part[2:]) ** 2))
    variance = d2 / (6 * 2 * (count - 2))
    return float(np.sum(r**2)) / ((2 * count - free) * variance)


def one_rc(p, w):
    r1, c2, r2 = p
    return r1 + 1 / (1j * w * c2 + 1 / r2)


def near_draws():
    """R1+C2/R2+C3/R3 with two close time constants (10 Ohm, 10 uF, 100 Ohm, 15 uF, 120 Ohm) at 71 frequencies
    from 100 kHz, 2 % noise drawn as above from the generator seeded with 1, 2, 35, 226 and 570: the deepest
    chi-square (scipy from the truth and from the 30 starts within a factor 10, tight tolerances) and its
    ratio to what the noise explains (noise_ratio, 5 values free); then, on the draw of seed 2, the one time
    constant of R1+C2/R2 (scipy from 10 Ohm, 10 uF, 200 Ohm and from the truth's R1, C3, R2 + R3): its
    deepest chi-square and ratio (3 values free)."""
    np.seterr(all="ignore")
    truth = [10.0, 1e-5, 100.0, 1.5e-5, 120.0]

    def two_tau(p, w):
        return impedance(p, w / (2 * np.pi))

    for seed in (1, 2, 35, 226, 570):
        w, data = noisy_spectrum(two_tau, truth, 1e5, 71, 0.02, Generator(seed))
        best = deepest_fit(two_tau, truth, w, data)
        print(f"near noise {seed}: chi2 {2 * best.cost:.12g}, noise ratio {noise_ratio(best.fun, 71, 5):.12g}, "
              "values", ", ".join(f"{v:.12g}" for v in np.exp(best.x)))
        if seed == 2:
            one = min((fit_from(one_rc, w, data, s, **TIGHT) for s in ([10.0, 1e-5, 200.0], [10.0, 1.5e-5, 220.0])),
                      key=lambda f: f.cost)
            print(f"near noise 2, R1+C2/R2: chi2 {2 * one.cost:.12g}, noise ratio {noise_ratio(one.fun, 71, 3):.12g}, "
                  "values", ", ".join(f"{v:.12g}" for v in np.exp(one.x)))


def q_arc(p, w):
    r1, q2, a2, r2, c3, r3 = p
    return r1 + 1 / (q2 * (1j * w) ** a2 + 1 / r2) + 1 / (1j * w * c3 + 1 / r3)


def two_kind_arcs():
    """R1+Q2/R2+C3/R3 (10 Ohm, 20 uF.s^(a-1), a 0.85, 100 Ohm, 100 uF, 200 Ohm) at 71 frequencies from 100 kHz,
    3 % noise drawn as above from the generator seeded with 1, 2 and 3: the deepest chi-square (scipy from the
    truth, tight tolerances), and the minimum with the two arcs swapped (from the truth with Q2/R2 given C3/R3's
    resistance and time constant, (R Q)^(1/a) = R C, and C3/R3 given Q2/R2's)."""
    np.seterr(all="ignore")
    truth = [10.0, 2e-5, 0.85, 100.0, 1e-4, 200.0]
    tau2, tau3 = (truth[3] * truth[1]) ** (1 / truth[2]), truth[4] * truth[5]
    swapped = [truth[0], tau3 ** truth[2] / truth[5], truth[2], truth[5], tau2 / truth[3], truth[3]]
    for seed in (1, 2, 3):
        w, data = noisy_spectrum(q_arc, truth, 1e5, 71, 0.03, Generator(seed))
        best = fit_from(q_arc, w, data, truth, **TIGHT)
        other = fit_from(q_arc, w, data, swapped, **TIGHT)
        print(f"two kinds noise {seed}: chi2 {2 * best.cost:.15g}, swapped chi2 {2 * other.cost:.12g}")


def near_within_the_spread():
    """The two close time constants of near_draws on the noise drawn from the generator seeded with 307, 313
    and 329: the deepest chi-square and its ratio to what the noise explains (1.07 to 1.21: above 1, within
    what the scatter of the noise's estimate allows)."""
    np.seterr(all="ignore")
    truth = [10.0, 1e-5, 100.0, 1.5e-5, 120.0]

    def two_tau(p, w):
        return impedance(p, w / (2 * np.pi))

    for seed in (307, 313, 329):
        w, data = noisy_spectrum(two_tau, truth, 1e5, 71, 0.02, Generator(seed))
        best = deepest_fit(two_tau, truth, w, data)
        print(f"near noise {seed}: chi2 {2 * best.cost:.12g}, noise ratio {noise_ratio(best.fun, 71, 5):.12g}")


def one_arc_measurably_above():
    """The one time constant of R1+C2/R2 on the two close time constants of near_draws, noise drawn from the
    generator seeded with 353 and 364: its deepest chi-square (scipy from 10 Ohm, 10 uF, 200 Ohm) and the
    ratio to what the noise explains (3 values free): 1.5 to 1.6, measurably above the noise."""
    np.seterr(all="ignore")
    truth = [10.0, 1e-5, 100.0, 1.5e-5, 120.0]

    def two_tau(p, w):
        return impedance(p, w / (2 * np.pi))

    for seed in (353, 364):
        w, data = noisy_spectrum(two_tau, truth, 1e5, 71, 0.02, Generator(seed))
        one = fit_from(one_rc, w, data, [10.0, 1e-5, 200.0], **TIGHT)
        print(f"near noise {seed}, R1+C2/R2: chi2 {2 * one.cost:.12g}, noise ratio "
              f"{noise_ratio(one.fun, 71, 3):.12g}")


def near_normal_noise():
    """The two close time constants of near_draws with normal noise, g = sqrt(-2 ln u1) cos(2 pi u2) (u1 then
    u2 from the program's generator): on |Z| (Re and Im each plus 0.02 |Z| g, noise seeded with 5 and 188)
    and on |Z| and the phase (|Z| times 1 + 0.02 g, the phase plus 0.02 g, seeded with 135). The deepest
    chi-square (scipy from the truth and the 30 starts within a factor 10, tight tolerances) and the start of
    the fit (each value of the truth times 10^(s (2u - 1)), five draws a start from the generator seeded with
    2 + 7919 x the noise's seed; the third start within s = 2 decades for 5, the fifth within 2 for 188, the
    fifth within 1 for 135)."""
    np.seterr(all="ignore")
    truth = [10.0, 1e-5, 100.0, 1.5e-5, 120.0]

    def two_tau(p, w):
        return impedance(p, w / (2 * np.pi))

    def normal(rng):
        u1, u2 = max(rng.next(), 1e-300), rng.next()
        return np.sqrt(-2 * np.log(u1)) * np.cos(2 * np.pi * u2)

    for seed, on_phase, start_number, spread in ((5, False, 2, 2), (188, False, 4, 2), (135, True, 4, 1)):
        rng = Generator(seed)
        freqs, data = [], []
        for i in range(71):
            f = float(np.float32(1e5 * 10.0 ** (-i / 10.0)))
            z = two_tau(np.array(truth), 2 * np.pi * f)
            if on_phase:
                size = abs(z) * (1 + 0.02 * normal(rng))
                phase = np.angle(z) + 0.02 * normal(rng)
                z = size * np.exp(1j * phase)
            else:
                re = z.real + abs(z) * 0.02 * normal(rng)
                z = complex(re, z.imag + abs(z) * 0.02 * normal(rng))
            freqs.append(f)
            data.append(z)
        w, data = 2 * np.pi * np.array(freqs), np.array(data)
        best = deepest_fit(two_tau, truth, w, data)
        starts = Generator(2 + 7919 * seed)
        for _ in range(start_number + 1):
            start = [v * 10.0 ** (spread * (2 * starts.next() - 1)) for v in truth]
        print(f"near normal noise {seed}: chi2 {2 * best.cost:.12g}, start", ", ".join(f"{v:.12g}" for v in start))


def near_absolute_noise():
    """The two close time constants of near_draws with absolute noise, as the Z fit bench's near-absolute
    case draws it: Re and Im each plus 0.02 |Z(f_35)| g, g = sqrt(-2 ln(1 - u1)) cos(2 pi u2) (u1 then u2
    from the program's generator seeded with the draw), fitted with the |Z| weight, which does not follow
    it. The deepest chi-square of draws 1, 27 and 97 (scipy from the truth and the 30 starts within a factor
    10, tight tolerances)."""
    np.seterr(all="ignore")
    truth = [10.0, 1e-5, 100.0, 1.5e-5, 120.0]

    def two_tau(p, w):
        return impedance(p, w / (2 * np.pi))

    freqs = [float(np.float32(1e5 * 10.0 ** (-i / 10.0))) for i in range(71)]
    sigma = 0.02 * abs(two_tau(np.array(truth), 2 * np.pi * freqs[35]))
    for seed in (1, 27, 97):
        rng = Generator(seed)
        data = []
        for f in freqs:
            z = two_tau(np.array(truth), 2 * np.pi * f)
            g = [np.sqrt(-2 * np.log(1 - rng.next())) * np.cos(2 * np.pi * rng.next()) for _ in range(2)]
            data.append(complex(z.real + sigma * g[0], z.imag + sigma * g[1]))
        best = deepest_fit(two_tau, truth, 2 * np.pi * np.array(freqs), np.array(data))
        print(f"near absolute noise {seed}: chi2 {2 * best.cost:.12g}, values", ", ".join(f"{v:.6g}" for v in np.exp(best.x)))



def parallel(a, b):
    return 1 / (1 / a + 1 / b)


def warburg_blocks(p, w):
    """R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4."""
    r1, r2, c2, s2, r3, c3, s3, q4, a4, r4 = p
    wz = (1 - 1j) / np.sqrt(w)
    return (r1 + parallel(r2, 1 / (1j * w * c2) + s2 * wz) + parallel(r3, 1 / (1j * w * c3) + s3 * wz) +
            parallel(r4, 1 / (q4 * (1j * w) ** a4)))


def randles_blocks(p, w):
    """R1+C2/(R2+W2)+C3/(R3+W3)+Q4/R4."""
    r1, c2, r2, s2, c3, r3, s3, q4, a4, r4 = p
    wz = (1 - 1j) / np.sqrt(w)
    return (r1 + parallel(1 / (1j * w * c2), r2 + s2 * wz) + parallel(1 / (1j * w * c3), r3 + s3 * wz) +
            parallel(r4, 1 / (q4 * (1j * w) ** a4)))


def warburg_blocks_draws():
    """Two blocks holding a Warburg element and an arc of a constant phase element (R1 10 Ohm; R2 100 Ohm, C2
    1 uF, s2 50; R3 200 Ohm, C3 15 uF, s3 100; Q4 1.57e-4 with a4 0.85, R4 500 Ohm), each block kind in turn
    (R2/(C2+W2) and C2/(R2+W2)), at 40 frequencies from 10 kHz, 2 % noise drawn as above from the generator
    seeded with the draw: the deepest chi-square (scipy from the truth and the 30 starts within a factor 10,
    tight tolerances); then that of two draws with the values rounded to 32 bits, as a data file holds
    them."""
    np.seterr(all="ignore")
    cases = ((warburg_blocks, [10, 100, 1e-6, 50, 200, 1.5e-5, 100, 1.57e-4, 0.85, 500], (14, 31, 38, 45, 47, 60, 161)),
             (randles_blocks, [10, 1e-6, 100, 50, 1.5e-5, 200, 100, 1.57e-4, 0.85, 500], (3,)))
    for model, truth, seeds in cases:
        for seed in seeds:
            w, data = noisy_spectrum(model, truth, 1e4, 40, 0.02, Generator(seed))
            best = deepest_fit(model, truth, w, data)
            print(f"{model.__name__} noise {seed}: chi2 {2 * best.cost:.12g}")
    # As a data file holds them (Re and -Im as 32-bit values), for the app's tests: draws 14 and 31.
    model, truth, _ = cases[0]
    for seed in (14, 31):
        w, data = noisy_spectrum(model, truth, 1e4, 40, 0.02, Generator(seed))
        data = np.array([complex(np.float32(z.real), -np.float32(-z.imag)) for z in data])
        best = deepest_fit(model, truth, w, data)
        print(f"{model.__name__} noise {seed}, 32-bit values: chi2 {2 * best.cost:.12g}")


def gerischer(p, w):
    """R1+C2/(R2+G2)+Q3/R3, G = RG / sqrt(1 + j w tG)."""
    r1, c2, r2, rg, tg, q3, a3, r3 = p
    return (r1 + parallel(1 / (1j * w * c2), r2 + rg / np.sqrt(1 + 1j * w * tg)) +
            parallel(r3, 1 / (q3 * (1j * w) ** a3)))


def gerischer_draw():
    """A block holding a Gerischer element beside an arc of a constant phase element (R1 10 Ohm; C2 10 uF, R2
    50 Ohm, RG 200 Ohm, tG 10 ms; Q3 1e-4 with a3 0.85, R3 500 Ohm) at 71 frequencies from 100 kHz, 2 % noise
    drawn as above from the generator seeded with 8, 1 and 33: the deepest chi-square (deepest_fit)."""
    np.seterr(all="ignore")
    truth = [10, 1e-5, 50, 200, 1e-2, 1e-4, 0.85, 500]
    for seed in (8, 1, 33):
        w, data = noisy_spectrum(gerischer, truth, 1e5, 71, 0.02, Generator(seed))
        best = deepest_fit(gerischer, truth, w, data)
        print(f"gerischer noise {seed}: chi2 {2 * best.cost:.12g}")
    # As a data file holds them (Re and -Im as 32-bit values), for the app's tests: draw 1.
    w, data = noisy_spectrum(gerischer, truth, 1e5, 71, 0.02, Generator(1))
    data = np.array([complex(np.float32(z.real), -np.float32(-z.imag)) for z in data])
    best = deepest_fit(gerischer, truth, w, data)
    print(f"gerischer noise 1, 32-bit values: chi2 {2 * best.cost:.12g}")
    print("values", ", ".join(f"{v:.12g}" for v in np.exp(best.x)))


def warburg_blocks_either_sign():
    """The two Warburg blocks of warburg_blocks_draws, noise draws 29 and 5, the values rounded to 32 bits as a
    data file holds them: scipy's deepest end with every value of either sign (the fit in the values
    themselves, the exponent a4 through tanh within [0, 1]; the page's sign "+/-"), from the truth and the 30
    starts of deepest_fit, tight tolerances: its chi-square and values."""
    for seed in (29, 5):
        warburg_blocks_either_sign_draw(seed)


def warburg_blocks_either_sign_draw(seed):
    np.seterr(all="ignore")
    truth = np.array([10, 100, 1e-6, 50, 200, 1.5e-5, 100, 1.57e-4, 0.85, 500])
    w, data = noisy_spectrum(warburg_blocks, truth, 1e4, 40, 0.02, Generator(seed))
    data = np.array([complex(np.float32(z.real), -np.float32(-z.imag)) for z in data])
    weight = np.abs(data)

    def values(u):
        p = np.array(u, dtype=float)
        p[8] = (np.tanh(u[8]) + 1) / 2
        return p

    def residuals(u):
        d = (data - warburg_blocks(values(u), w)) / weight
        return np.concatenate([d.real, d.imag])

    rng = Generator(2)
    starts = [truth] + [truth * np.array([10.0 ** (2 * rng.next() - 1) for _ in truth]) for _ in range(30)]
    fits = []
    for start in starts:
        u = np.array(start, dtype=float)
        u[8] = np.arctanh(2 * min(start[8], 0.99) - 1)
        try:
            fits.append(least_squares(residuals, u, max_nfev=20000, **TIGHT))
        except ValueError:
            pass
    best = min(fits, key=lambda f: f.cost)
    print(f"warburg_blocks noise {seed}, either sign: chi2 {2 * best.cost:.12g}")
    print("values", ", ".join(f"{v:.12g}" for v in values(best.x)))


def q_chain_deepest():
    """R1 and ten arcs Q/R (the Z fit bench's q10: time constants from 10 us to 1 s, 50, 100 and 150 Ohm,
    exponents 0.9, 0.85 and 0.8 in turn) at 91 frequencies from 1 MHz with 1 % noise (the generator seeded
    with 1): scipy's deepest chi-square from the truth and from the bench's ten starts (each value within a
    factor 10, an exponent within 0.08, the generator seeded with 2), tight tolerances, in the logarithms."""
    np.seterr(all="ignore")
    truth = [10.0]
    for i in range(10):
        tau, r, a = 10.0 ** (-5 + 5.0 * i / 9), 50.0 * (1 + i % 3), 0.9 - 0.05 * (i % 3)
        truth += [tau**a / r, a, r]

    def chain(p, w):
        z = p[0] + 0j
        for k in range(1, len(p), 3):
            z = z + 1 / (p[k] * (1j * w) ** p[k + 1] + 1 / p[k + 2])
        return z

    w, data = noisy_spectrum(chain, truth, 1e6, 91, 0.01, Generator(1))
    rng = Generator(2)
    starts = [truth]
    for _ in range(10):
        start = []
        for k, v in enumerate(truth):
            u = 2 * rng.next() - 1
            start.append(v + 0.08 * u if k % 3 == 2 else v * 10.0**u)
        starts.append(start)
    best = min((fit_from(chain, w, data, s, **TIGHT) for s in starts), key=lambda f: f.cost)
    print(f"q10 noise 1: chi2 {2 * best.cost:.12g}")


if __name__ == "__main__":
    main()
