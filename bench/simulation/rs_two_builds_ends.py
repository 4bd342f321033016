#!/usr/bin/env python3
"""Compares the Z fit's ends of two builds of fit_convergence_bench start by start on noise draws given on the
command line: Randomize + Simplex ("rs") and Levenberg-Marquardt ("lm") at the page's defaults (run by hand;
needs Debian's python3-scipy, which the scripts it shares routines with import).

Each build runs `fit_convergence_bench <case>` once per noise draw (ZFIT_BENCH_NOISE, with ZFIT_BENCH_NOTES).
Prints each start whose chi-square differs between the builds (by more than 1e-9 relative) with both notes,
each start whose chi-square is the same but whose note differs, and the ends of the newer build that are not
honest: above the deepest end of the draw (any method, either build; by more than 0.1 %) with an empty note,
or measurably above it (by more than the noise lets two minima differ: the deepest times the count of values
over the count of residuals less that count) without saying that the end may lie above. The deepest is only
the deepest these fits found; lm_two_builds_vs_scipy.py adds scipy's ends for the Levenberg-Marquardt.

    /usr/bin/python3 bench/simulation/rs_two_builds_ends.py <newer bench> <older bench> <case> \
        <noise seeds, e.g. 61-120>

Cases: those of fit_convergence_bench with a noisy spectrum (2tau, warburg, 3rc, near, wblocks, q10) and
q3exact (exact data: one draw is enough).
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from lm_two_builds_ends import compare_ends  # noqa: E402
from lm_two_builds_vs_scipy import EXACT_FLOOR, SAYS_ABOVE, SUCCESS, parse_seeds  # noqa: E402

# The values and the points (each two residuals) of each case.
SIZES = {"2tau": (5, 71), "warburg": (6, 81), "3rc": (7, 71), "near": (5, 71), "wblocks": (10, 40),
         "q3exact": (10, 91), "q10": (31, 91)}
START = re.compile(r"zfit-\S+ start (\d+):(.*)$")
END = re.compile(r" (rs|lm) ([^ ]+) \((\d+) (?:ev|it)((?:, [a-z ]+)*)\)")
NOTE = re.compile(r"  (rs|lm) note: (.*) \(noise ratio ([^,]+), (\d+) starts\)$")


def run_bench(bench, case, seed):
    """Per start and method: chi-square, evaluations or iterations, flags, note and noise ratio."""
    env = dict(os.environ, ZFIT_BENCH_NOISE=str(seed), ZFIT_BENCH_NOTES="1")
    out = subprocess.run([bench, case], capture_output=True, text=True, check=True, env=env).stdout
    ends = {}
    start = None
    for line in out.splitlines():
        m = START.match(line)
        if m:
            start = int(m.group(1))
            for method, chi, count, flags in END.findall(m.group(2)):
                ends[(start, method)] = dict(chi=float(chi), count=int(count), says=", says above" in flags,
                                             note="", ratio=float("nan"))
            continue
        m = NOTE.match(line)
        if m and start is not None and (start, m.group(1)) in ends:
            e = ends[(start, m.group(1))]
            e["note"], e["ratio"] = m.group(2), float(m.group(3))
    return ends


def main():
    newer, older, case, seeds = sys.argv[1], sys.argv[2], sys.argv[3], parse_seeds(sys.argv[4])
    values, points = SIZES[case]
    totals = {}
    for seed in seeds:
        new, old = run_bench(newer, case, seed), run_bench(older, case, seed)
        deepest = min(e["chi"] for e in list(new.values()) + list(old.values()))
        margin = deepest * values / (2 * points - values) + EXACT_FLOOR
        tag = f"[{case} noise {seed}]"
        for key in sorted(new):
            n, o = new[key], old.get(key)
            method = key[1]
            t = totals.setdefault(method, dict(runs=0, chi=0, lower=0, notes=0, silent=0, unsaid=0, old_silent=0,
                                               old_unsaid=0, counts=0))
            t["runs"] += 1
            above = (n["chi"] - deepest) / (deepest + EXACT_FLOOR)
            if o is None:
                print(f"{tag} start {key[0]} {method}: no end in the older build")
                continue
            compare_ends(f"{tag} start {key[0]} {method}", n, o,
                         f"deepest {deepest:.12g}; new {above * 100:+.3f} %, old "
                         f"{(o['chi'] - deepest) / (deepest + EXACT_FLOOR) * 100:+.3f} %; "
                         f"{n['count']} / {o['count']}", t)
            t["counts"] += n["count"] != o["count"]
            for e, silent, unsaid in ((n, "silent", "unsaid"), (o, "old_silent", "old_unsaid")):
                said = e["says"] or any(s in e["note"] for s in SAYS_ABOVE)
                is_silent = e["chi"] > deepest * (1 + SUCCESS) + EXACT_FLOOR and not e["note"]
                is_unsaid = e["chi"] > deepest + margin and not said
                t[silent] += is_silent
                t[unsaid] += is_unsaid
                if e is n and (is_silent or is_unsaid):
                    print(f"{tag} start {key[0]} {method}: new end {above * 100:+.3f} % over the deepest "
                          f"{'with an empty note' if is_silent else 'without saying it may lie above'}: "
                          f"\"{n['note']}\"")
    for method, t in sorted(totals.items()):
        print(f"[{case} {method}] noise draws {sys.argv[4]}: of {t['runs']} starts the chi-square differs in "
              f"{t['chi']} ({t['lower']} of them lower now), notes in {t['notes']}, evaluations or iterations in "
              f"{t['counts']}; new: above with an empty note {t['silent']}, measurably above without saying so "
              f"{t['unsaid']}; old: {t['old_silent']} and {t['old_unsaid']}")


if __name__ == "__main__":
    main()
