#!/usr/bin/env python3
"""Compares the Z fit's Levenberg-Marquardt ends of two builds of the program start by start, and checks each
"another minimum" that a note of the newer build names (run by hand; needs Debian's python3-scipy).

The spectra and starts are those of lm_two_builds_vs_scipy.py (the convergence bench's circuits, truths and
noise, the bench's starts or another seed of them). Both builds fit every start once through
build/bench/zfit_levmar_driver; no time is measured, so many draws run in seconds. Prints each start whose
chi-square differs between the builds (by more than 1e-9 relative) with both notes, each start whose
chi-square is the same but whose note differs, and per draw the counts (chi-square, iterations, notes,
values). Where a note of the newer build names another minimum within the noise (its chi-square over the
end's and its values with four digits), the script recomputes that chi-square at the printed values with
its own model and lets scipy (trf, every value of either sign, the exponents bounded to [0, 1]) go on from
there: a minimum stays (its chi-square and values hardly move); once per note and draw.

    OMP_NUM_THREADS=1 /usr/bin/python3 bench/simulation/lm_two_builds_ends.py <newer driver> <older driver> \
        <case> <noise seeds, e.g. 41-100> [start seed, 2] [starts, 30]

Cases: those of lm_two_builds_vs_scipy.py.
"""
import os
import re
import sys

import numpy as np
from scipy.optimize import least_squares

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "src", "simulation", "tests"))
from lm_two_builds_vs_scipy import CASES, arguments, run_driver  # noqa: E402
from zfit_reference import Generator, noisy_spectrum  # noqa: E402
from fits_vs_scipy import starts as bench_starts  # noqa: E402

SAME_CHI = 1e-9
OTHER_MINIMUM = re.compile(r"another minimum within the noise \(chi-square \+([\d.]+) %\): ([^;]*)")


def other_minimum_check(note, chi, model, exponents, w, data, weight):
    """The chi-square at the values the note prints, over the end's, and where scipy goes from them."""
    m = OTHER_MINIMUM.search(note)
    if not m:
        return None
    values = np.array([float(p.split()[1]) for p in m.group(2).split(", ")])

    def residuals(v):
        d = (data - model(v, w)) / weight
        return np.concatenate([d.real, d.imag])

    def chi2(v):
        return float(np.sum(residuals(v) ** 2))

    low = np.full(len(values), -np.inf)
    high = np.full(len(values), np.inf)
    for k in exponents:
        low[k], high[k] = 0.0, 1.0
    # trf wants a start strictly inside its bounds.
    x0 = np.clip(values, low + 1e-9, high - 1e-9)
    try:
        fit = least_squares(residuals, x0, method="trf", bounds=(low, high),
                            x_scale=np.maximum(np.abs(x0), 1e-30), xtol=1e-14, ftol=1e-14, gtol=1e-14,
                            max_nfev=20000)
    except ValueError:
        # Values at the ends of the floating-point range (a C of 8e+307) give a curve scipy cannot go on from.
        return float(m.group(1)), (chi2(values) / chi - 1) * 100, float("nan"), float("nan")
    # A value that has faded (a Warburg's 1e-320) moves by any factor without changing the curve: the
    # move is measured on the values that shape it.
    shaping = np.abs(x0) > 1e-9 * np.max(np.abs(x0))
    moved = float(np.max(np.abs(fit.x - x0)[shaping] / np.abs(x0)[shaping]))
    return float(m.group(1)), (chi2(values) / chi - 1) * 100, (chi2(fit.x) / chi - 1) * 100, moved


def compare_ends(label, n, o, detail, totals):
    """Prints the start label names where the two builds' chi-squares (n and o) differ, with both notes, or
    where only their notes do; counts the chi-squares that differ, those lower now and the notes that differ."""
    same = n["chi"] == o["chi"] or abs(n["chi"] - o["chi"]) <= SAME_CHI * abs(o["chi"])
    if not same:
        totals["chi"] += 1
        totals["lower"] += n["chi"] < o["chi"]
        print(f"{label}: chi2 new {n['chi']:.12g} old {o['chi']:.12g} ({detail}); new note: \"{n['note']}\"; "
              f"old note: \"{o['note']}\"")
    elif n["note"] != o["note"]:
        print(f"{label}: the same chi2 {n['chi']:.12g}, new note: \"{n['note']}\"; old note: \"{o['note']}\"")
    totals["notes"] += n["note"] != o["note"]


def main():
    np.seterr(all="ignore")
    newer, older, name, seeds, start_seed, count, _ = arguments(sys.argv)
    circuit, model, truth, first, points, noise, exponents = CASES[name]
    starts = bench_starts(truth, count, exponents, start_seed)
    totals = dict(runs=0, chi=0, lower=0, iterations=0, notes=0, values=0, named=0, named_false=0, unchecked=0)
    for seed in seeds:
        w, data = noisy_spectrum(model, truth, first, points, noise, Generator(seed))
        weight = np.abs(data)
        new = run_driver(newer, circuit, w / (2 * np.pi), data, starts)
        old = run_driver(older, circuit, w / (2 * np.pi), data, starts)
        tag = f"[{name} noise {seed} starts {start_seed}]"
        checked = set()
        for k, (n, o) in enumerate(zip(new, old)):
            totals["runs"] += 1
            compare_ends(f"{tag} start {k}", n, o, f"{n['it']} / {o['it']} it", totals)
            totals["iterations"] += n["it"] != o["it"]
            totals["values"] += not np.allclose(n["values"], o["values"], rtol=1e-6, atol=0)
            key = OTHER_MINIMUM.search(n["note"])
            if key and (key.group(0), n["chi"]) not in checked:
                checked.add((key.group(0), n["chi"]))
                figure, at, went, moved = other_minimum_check(n["note"], n["chi"], model, exponents, w, data, weight)
                totals["named"] += 1
                # The printed values hold four digits: their chi-square lies near the note's figure, and a
                # minimum keeps scipy within a hundredth of the end's chi-square of where it started.
                false = went < at - 1 or moved > 0.05
                totals["named_false"] += false
                totals["unchecked"] += np.isnan(went)
                print(f"{tag} start {k}: another minimum named at +{figure} %: the printed values give {at:+.2f} %, "
                      + (f"scipy from them ends at {went:+.2f} % (values moved by up to {moved:.2g})"
                         if not np.isnan(went) else "scipy cannot go on from them (a curve not finite)")
                      + ("; NOT A MINIMUM" if false else ""))
    t = totals
    print(f"[{name}] noise draws {sys.argv[4]}, starts seed {start_seed}: of {t['runs']} starts the chi-square differs "
          f"in {t['chi']} ({t['lower']} of them lower now), iterations in {t['iterations']}, notes in {t['notes']}, "
          f"values in {t['values']}; other minima named by the newer build: {t['named']}, not a minimum: "
          f"{t['named_false']}, not checked (scipy cannot go on from the printed values): {t['unchecked']}")


if __name__ == "__main__":
    main()
