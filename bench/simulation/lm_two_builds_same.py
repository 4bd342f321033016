#!/usr/bin/env python3
"""Checks that two builds of the program (a newer and an older one) end every Levenberg-Marquardt fit at the
same values to the bit, and compares their processor time (run by hand; needs Debian's python3-scipy for the
shared helpers). For changes meant to make each iteration cheaper without changing its arithmetic.

Both builds fit the bench's starts (the generator seeded with 2) on each noise draw of each case through
build/bench/zfit_levmar_driver, one after the other for each round; prints per case and draw how many starts
end identically (chi-square, iterations and every value) and the processor time of each build (the least
over the rounds, summed over the starts).

    OMP_NUM_THREADS=1 /usr/bin/python3 bench/simulation/lm_two_builds_same.py <newer driver> <older driver> \
        <case,case,...> <noise seeds, e.g. 1-5> [rounds, 3]

Cases: those of lm_two_builds_vs_scipy.py and lm_two_builds_check.py.
"""
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lm_two_builds_vs_scipy import CASES, noise_draw, parse_seeds, run_driver  # noqa: E402
from lm_two_builds_check import ABSOLUTE_NOISE, EXTRA, absolute_noise_draw  # noqa: E402
from fits_vs_scipy import starts as bench_starts  # noqa: E402


def main():
    np.seterr(all="ignore")
    newer, older, names, seeds = sys.argv[1], sys.argv[2], sys.argv[3].split(","), parse_seeds(sys.argv[4])
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    cases = dict(CASES, **EXTRA)
    total_new = total_old = 0.0
    differ = 0
    for name in names:
        circuit, model, truth, first, points, noise, exponents = cases[name]
        starts = bench_starts(truth, 30, exponents, 2)
        for seed in seeds:
            draw = absolute_noise_draw if name in ABSOLUTE_NOISE else noise_draw
            w, data = draw(model, truth, first, points, noise, exponents, seed)[:2]
            freqs = w / (2 * np.pi)
            new_cpu, old_cpu = [], []
            for _ in range(rounds):
                new = run_driver(newer, circuit, freqs, data, starts)
                old = run_driver(older, circuit, freqs, data, starts)
                new_cpu.append(sum(e["cpu"] for e in new))
                old_cpu.append(sum(e["cpu"] for e in old))
            same = sum(1 for n, o in zip(new, old)
                       if n["chi"] == o["chi"] and n["it"] == o["it"] and np.array_equal(n["values"], o["values"]))
            differ += len(new) - same
            total_new += min(new_cpu)
            total_old += min(old_cpu)
            print(f"[{name} noise {seed}] identical ends {same} of {len(new)}; processor time new "
                  f"{min(new_cpu) * 1e3:.1f} ms, old {min(old_cpu) * 1e3:.1f} ms ({min(new_cpu) / min(old_cpu):.3f})")
    print(f"over all: {differ} ends differ; processor time new / old {total_new / total_old:.3f}")


if __name__ == "__main__":
    main()
