#!/usr/bin/env python3
"""Checks the Z fit's ends of two builds of the program (a newer and an older one) start by start against each
other and against scipy, without timing them (run by hand; needs Debian's python3-scipy).

Both builds fit every start once through build/bench/zfit_levmar_driver (Levenberg-Marquardt at the page's
defaults; with `rs` Randomize + Simplex as fit_convergence_bench runs it, which needs a driver that runs it
when ZFIT_DRIVER_RS is set); scipy's least_squares fits the same starts with method "lm" and "trf" in the
program's coordinates (logarithms, artanh(2a - 1) for a Q's exponent a), and once from the truth with tight
tolerances. The deepest end of a draw is the lowest of all of these. Counts per build: the starts within
0.1 % of the deepest; the ends above it with an empty note; the ends measurably above it (by more than the
noise lets two minima differ: the deepest times the count of values over the residuals less that count)
whose note does not say that the end may lie above; and the starts whose end is higher or lower than the
older build's by more than that margin. Each "another minimum" a note of the newer build names is checked as
lm_two_builds_ends.py does (scipy goes on from the printed values and stays). Each program end's chi-square
is recomputed with the script's own model (the largest relative difference is printed: a check of the
model).

    OMP_NUM_THREADS=1 /usr/bin/python3 bench/simulation/lm_two_builds_check.py <newer driver> <older driver> \
        <case> <noise seeds, e.g. 201-260> [start seed, 2] [starts, 30] [lm | rs] [bench | decade]

Cases: those of lm_two_builds_vs_scipy.py and `qwrc` (R1+Q2/(R2+W2)+C3/R3, 2 %), `q3noisy` (R1 and three
arcs Q/R, 1 %), `gerischer` (R1+C2/(R2+G2)+Q3/R3, 2 %), `wd` (R1+Q2/(R2+Wd2)+C3/R3, 2 %), `m`
(R1+Q2/(R2+M2)+C3/R3, 2 %), `nearabs` (the two close time constants of `near` with absolute noise, 2 % of the
middle point's |Z|, which the |Z| weight does not follow). Starts `bench`:
each value within a factor 10 of the truth, log-uniform (a Q's exponent within 0.08); `decade`: each value
10 times above or below the truth, the side drawn (a Q's exponent 0.08 off).
"""
import os
import sys

import numpy as np
from scipy.optimize import least_squares

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "src", "simulation", "tests"))
from lm_two_builds_vs_scipy import CASES, EXACT_FLOOR, SAYS_ABOVE, SUCCESS, noise_draw, parse_seeds  # noqa: E402
from lm_two_builds_vs_scipy import run_driver, weighted_fit  # noqa: E402
from lm_two_builds_ends import OTHER_MINIMUM, other_minimum_check  # noqa: E402
from zfit_reference import Generator, parallel  # noqa: E402
from fits_vs_scipy import from_fit_space, q_chain, q_chain_truth, starts as bench_starts, to_fit_space  # noqa: E402
from fits_vs_scipy import two_tau  # noqa: E402


def q_w_rc(p, w):
    """R1+Q2/(R2+W2)+C3/R3."""
    r1, q2, a2, r2, s2, c3, r3 = p
    return (r1 + parallel(1 / (q2 * (1j * w) ** a2), r2 + s2 * (1 - 1j) / np.sqrt(w)) +
            parallel(1 / (1j * w * c3), r3))


def gerischer(p, w):
    """R1+C2/(R2+G2)+Q3/R3: G = RG / sqrt(1 + j w tG), tG taken by its size as the program does (a tG below 0
    has no physical meaning, and the note says so)."""
    r1, c2, r2, rg, tg, q3, a3, r3 = p
    return (r1 + parallel(1 / (1j * w * c2), r2 + rg / np.sqrt(1 + 1j * w * np.abs(tg))) +
            parallel(1 / (q3 * (1j * w) ** a3), r3))


def finite_warburg(p, w):
    """R1+Q2/(R2+Wd2)+C3/R3: Wd = Rd tanh(sqrt(j w td)) / sqrt(j w td), td taken by its size as the program
    does."""
    r1, q2, a2, r2, rd, td, c3, r3 = p
    s = np.sqrt(1j * w * np.abs(td))
    return (r1 + parallel(1 / (q2 * (1j * w) ** a2), r2 + rd * np.tanh(s) / s) +
            parallel(1 / (1j * w * c3), r3))


def reflective(p, w):
    """R1+Q2/(R2+M2)+C3/R3: M = Rd coth(sqrt(j w td)) / sqrt(j w td), td taken by its size as the program does."""
    r1, q2, a2, r2, rd, td, c3, r3 = p
    s = np.sqrt(1j * w * np.abs(td))
    return (r1 + parallel(1 / (q2 * (1j * w) ** a2), r2 + rd / (np.tanh(s) * s)) +
            parallel(1 / (1j * w * c3), r3))


EXTRA = {
    "qwrc": ("R1+Q2/(R2+W2)+C3/R3", q_w_rc, [10.0, 5e-4, 0.85, 200.0, 100.0, 1e-6, 50.0], 1e5, 71, 0.02, (2,)),
    "q3noisy": ("R1+Q2/R2+Q3/R3+Q4/R4", q_chain, q_chain_truth(3), 1e6, 91, 0.01, (2, 5, 8)),
    "gerischer": ("R1+C2/(R2+G2)+Q3/R3", gerischer, [10.0, 1e-5, 50.0, 200.0, 1e-2, 1e-4, 0.85, 500.0], 1e5, 71,
                  0.02, (6,)),
    # Absolute noise (ABSOLUTE_NOISE draws it), fitted with the |Z| weight, which does not follow it.
    "nearabs": ("R1+C2/R2+C3/R3", two_tau, [10.0, 1e-5, 100.0, 1.5e-5, 120.0], 1e5, 71, 0.02, ()),
    "wd": ("R1+Q2/(R2+Wd2)+C3/R3", finite_warburg, [10.0, 1e-5, 0.9, 100.0, 300.0, 1.0, 1e-7, 40.0], 1e5, 71,
           0.02, (2,)),
    "m": ("R1+Q2/(R2+M2)+C3/R3", reflective, [10.0, 1e-5, 0.9, 100.0, 300.0, 1.0, 1e-7, 40.0], 1e5, 71, 0.02, (2,)),
}


ABSOLUTE_NOISE = {"nearabs"}


def absolute_noise_draw(model, truth, first, points, noise, exponents, seed):
    """As noise_draw, with absolute noise as the simulation tests' near-absolute case draws it: Re and Im each
    plus noise |Z| of the middle point times g, g = sqrt(-2 ln(1 - u1)) cos(2 pi u2) (u1 then u2 from the
    program's generator seeded with the draw); the residuals under the |Z| weight."""
    freqs = np.array([float(np.float32(first * 10.0 ** (-i / 10.0))) for i in range(points)])
    w = 2 * np.pi * freqs
    sigma = noise * abs(model(np.array(truth), w[points // 2]))
    rng = Generator(seed)
    data = []
    for z in model(np.array(truth), w):
        g = [np.sqrt(-2 * np.log(1 - rng.next())) * np.cos(2 * np.pi * rng.next()) for _ in range(2)]
        data.append(complex(z.real + sigma * g[0], z.imag + sigma * g[1]))
    data = np.array(data)
    return (w, data) + weighted_fit(model, w, data, exponents)


def decade_starts(truth, count, exponents, seed):
    rng = Generator(seed)
    out = []
    for _ in range(count):
        start = []
        for k, v in enumerate(truth):
            side = 1 if rng.next() < 0.5 else -1
            start.append(v + 0.08 * side if k in exponents else v * 10.0**side)
        out.append(np.array(start))
    return out


def main():
    np.seterr(all="ignore")
    newer, older, name, seeds = sys.argv[1], sys.argv[2], sys.argv[3], parse_seeds(sys.argv[4])
    start_seed = int(sys.argv[5]) if len(sys.argv) > 5 else 2
    count = int(sys.argv[6]) if len(sys.argv) > 6 else 30
    method = sys.argv[7] if len(sys.argv) > 7 else "lm"
    mode = sys.argv[8] if len(sys.argv) > 8 else "bench"
    if method == "rs":
        os.environ["ZFIT_DRIVER_RS"] = "1"
    circuit, model, truth, first, points, noise, exponents = {**CASES, **EXTRA}[name]
    nv = len(truth)
    starts = (decade_starts if mode == "decade" else bench_starts)(truth, count, exponents, start_seed)
    keys = ("runs", "new_hit", "old_hit", "lm_hit", "trf_hit", "worse", "better", "new_silent", "new_unsaid",
            "old_silent", "old_unsaid", "named", "named_false", "unchecked", "errors")
    t = dict.fromkeys(keys, 0)
    mismatch_all = 0.0
    for seed in seeds:
        draw = absolute_noise_draw if name in ABSOLUTE_NOISE else noise_draw
        w, data, residuals, chi2 = draw(model, truth, first, points, noise, exponents, seed)
        weight = np.abs(data)

        new = run_driver(newer, circuit, w / (2 * np.pi), data, starts)
        old = run_driver(older, circuit, w / (2 * np.pi), data, starts)
        scipy = {}
        for m in ("lm", "trf"):
            chis = []
            for s in starts:
                try:
                    fit = least_squares(residuals, to_fit_space(s, exponents), method=m)
                    c = chi2(from_fit_space(fit.x, exponents))
                except ValueError:
                    c = np.inf
                chis.append(c if np.isfinite(c) else np.inf)
            scipy[m] = chis
        tight = least_squares(residuals, to_fit_space(truth, exponents), method="lm", xtol=1e-15, ftol=1e-15,
                              gtol=1e-15)
        finite = [e for e in new + old if np.isfinite(e["chi"])]
        mismatch = max([abs(chi2(e["values"]) - e["chi"]) / max(e["chi"], EXACT_FLOOR) for e in finite] + [0])
        mismatch_all = max(mismatch_all, mismatch)
        deepest = min([chi2(from_fit_space(tight.x, exponents))] + scipy["lm"] + scipy["trf"] +
                      [e["chi"] for e in new + old])
        margin = deepest * nv / (2 * points - nv) + EXACT_FLOOR

        def at(c):
            return c <= deepest * (1 + SUCCESS) + EXACT_FLOOR

        def over(c):
            return (c - deepest) / (deepest + EXACT_FLOOR) * 100

        tag = f"[{name} {method} noise {seed} starts {start_seed}{' decade' if mode == 'decade' else ''}]"
        checked = set()
        hits = dict(new=0, old=0, lm=0, trf=0)
        for k, (n, o) in enumerate(zip(new, old)):
            t["runs"] += 1
            t["errors"] += n["note"].startswith("error") + o["note"].startswith("error")
            flags = []
            for label, e in (("new", n), ("old", o)):
                said = any(s in e["note"] for s in SAYS_ABOVE)
                silent = not at(e["chi"]) and not e["note"]
                unsaid = e["chi"] > deepest + margin and not said
                t[label + "_hit"] += at(e["chi"])
                hits[label] += at(e["chi"])
                t[label + "_silent"] += silent
                t[label + "_unsaid"] += unsaid
                if label == "new" and silent:
                    flags.append("SILENT above")
                if label == "new" and unsaid:
                    flags.append("UNSAID measurably above")
            for m in ("lm", "trf"):
                t[m + "_hit"] += at(scipy[m][k])
                hits[m] += at(scipy[m][k])
            if n["chi"] > o["chi"] + margin:
                t["worse"] += 1
                flags.append("WORSE than old")
            if n["chi"] < o["chi"] - margin:
                t["better"] += 1
                flags.append("better than old")
            if flags:
                print(f"{tag} start {k}: {' '.join(flags)}: new {over(n['chi']):+.4f} % ({n['it']} it), old "
                      f"{over(o['chi']):+.4f} % ({o['it']} it), scipy lm {over(scipy['lm'][k]):+.4f} %, trf "
                      f"{over(scipy['trf'][k]):+.4f} % over the deepest {deepest:.10g} (margin "
                      f"{margin / deepest * 100:.3f} %); new note: \"{n['note']}\"; old note: \"{o['note']}\"; "
                      f"start {' '.join(f'{v:.6g}' for v in starts[k])}")
            key = OTHER_MINIMUM.search(n["note"])
            if key and (key.group(0), n["chi"]) not in checked:
                checked.add((key.group(0), n["chi"]))
                figure, at_values, went, moved = other_minimum_check(n["note"], n["chi"], model, exponents, w, data,
                                                                     weight)
                t["named"] += 1
                false = went < at_values - 1 or moved > 0.05
                t["named_false"] += false
                t["unchecked"] += np.isnan(went)
                if false or np.isnan(went):
                    print(f"{tag} start {k}: another minimum named at +{figure} %: the printed values give "
                          f"{at_values:+.2f} %, scipy from them ends at {went:+.2f} % (moved {moved:.2g})"
                          + ("; NOT A MINIMUM" if false else ""))
        print(f"{tag} deepest {deepest:.10g} (margin {margin / deepest * 100:.3f} %), chi2 recomputed: "
              f"{mismatch:.1e}; at the deepest: new {hits['new']}, old {hits['old']}, scipy lm {hits['lm']}, "
              f"trf {hits['trf']} of {count}")
    print(f"[{name} {method}] noise draws {sys.argv[4]}, starts seed {start_seed} ({mode}): of {t['runs']} starts at "
          f"the deepest (0.1 %): new {t['new_hit']}, old {t['old_hit']}, scipy lm {t['lm_hit']}, trf {t['trf_hit']}; "
          f"new worse than old by more than the margin {t['worse']}, better {t['better']}; new: above with an "
          f"empty note {t['new_silent']}, measurably above unsaid {t['new_unsaid']}; old: {t['old_silent']} and "
          f"{t['old_unsaid']}; other minima named (new) {t['named']}, not a minimum {t['named_false']}, not "
          f"checked {t['unchecked']}; errors {t['errors']}; chi2 recomputed, largest relative difference "
          f"{mismatch_all:.1e}")


if __name__ == "__main__":
    main()
