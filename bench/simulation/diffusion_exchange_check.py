#!/usr/bin/env python3
"""Checks the Z fit's Levenberg-Marquardt ends of two builds (a newer and an older zfit_levmar_driver) against
scipy on circuits where a block's diffusion element (Wd, M or G) lies beside arcs, and on chains of arcs
without one (run by hand; needs Debian's python3-scipy; CI never runs it).

Each case draws its own spectra (numpy's generator, seeded with the draw number plus the case's offset):
log-spaced frequencies (rounded to single precision, as the program stores them), the truth's impedance plus
normal noise of the given share of |Z| on Re and on Im. Each draw gets its own starts: every value within a
factor 10 of the truth (log-uniform; the spread an argument), a Q's exponent within 0.1 of it. Both builds
fit every start; scipy's least_squares fits the same starts with "lm" and "trf" in logarithms (artanh(2a - 1)
for an exponent a), its deepest end polished with tight tolerances, and so is the deepest end of the builds
(in the values themselves when one lies below 0, which every sign "+/-" allows). The deepest of a draw is
the lowest of all of these.

Per build and case: the starts within 1e-6 (and 1e-3) relative of the deepest; the ends measurably above it,
by the program's own measure (the chi-square over the deepest's above 1 + kZFitMeasurableSpreads (1.5) times
ZFitNoiseRatioSpread(points)) and by the narrower margin within which the program names another minimum
(the deepest times the values over the residuals left free), each with an empty note ("unsaid") and with no
word that the end may lie above; each "another minimum within the noise" a note names is checked: scipy goes
on from the printed values, and the claim is false when it goes lower by more than 1e-3 relative and more
than a tenth of the stated gap. The sum of the fits' processor seconds gives the time ratio newer / older.

    OMP_NUM_THREADS=1 /usr/bin/python3 bench/simulation/diffusion_exchange_check.py <newer driver> \
        <older driver> <case|all> [draws, 24] [starts, 20] [workers, 3] [start spread in decades, 1] \
        [runs of each build for its times, 1] [first draw, 1]

The driver's input for one start of one draw (to run it alone):

    /usr/bin/python3 bench/simulation/diffusion_exchange_check.py input <case> <draw> <start> [starts] [spread]

With DIFFUSION_CHECK_VERBOSE set, every newer end above the margin within which the program names another
minimum (but not measurably above) with an empty note is printed too.
"""
import multiprocessing
import os
import re
import subprocess
import sys

import numpy as np
from scipy.optimize import least_squares

AT_TIGHT, AT_LOOSE = 1e-6, 1e-3
VERBOSE = bool(os.environ.get("DIFFUSION_CHECK_VERBOSE"))
MEASURABLE_SPREADS = 1.5  # kZFitMeasurableSpreads
SAYS_ABOVE = ("may lie above", "times above what the noise of the data explains")
NAMED = re.compile(r"another minimum within the noise \(chi-square \+([\d.eE+-]+) %\):([^;]*)")


def par(a, b):
    # In admittances, so that an open branch (a Q of 0: an infinite impedance) leaves the other; a shorted
    # branch (a C near the top of the double range) shorts both.
    shorted = (np.asarray(a) == 0) | (np.asarray(b) == 0)
    return np.where(shorted, 0, 1 / (1 / np.where(shorted, 1, a) + 1 / np.where(shorted, 1, b)))


def cap(c, w):
    # -j / (w C): a C near the top of the double range gives 0, not the nan of 1 / (j w C).
    return -1j / (w * c)


def cpe(q, a, w):
    return (1j * w) ** -a / q


def rq(r, q, a, w):
    return par(r, cpe(q, a, w))


def rc(r, c, w):
    return par(r, cap(c, w))


def root_of_j_w_tau(w, tau):
    """sqrt(j w |tau|) without forming w |tau|, which leaves the double range for a time constant near its top."""
    return np.sqrt(w) * np.sqrt(abs(tau)) * np.exp(0.25j * np.pi)


def gerischer(rg, tg, w):
    s = np.abs(root_of_j_w_tau(w, tg))
    return np.where(s > 1e100, rg / root_of_j_w_tau(w, tg), rg / np.sqrt(1 + 1j * np.minimum(s, 1e100) ** 2))


def bounded(rd, td, w):
    # Far along (|s| above 20) tanh(s) is 1 to double precision, and numpy's tanh of a large complex is nan.
    s = root_of_j_w_tau(w, td)
    return rd * np.where(np.abs(s) > 20, 1, np.tanh(np.where(np.abs(s) > 20, 0, s))) / s


def reflective(rd, td, w):
    s = root_of_j_w_tau(w, td)
    return rd / (np.where(np.abs(s) > 20, 1, np.tanh(np.where(np.abs(s) > 20, 1, s))) * s)


def semi(aw, w):
    return aw * (1 - 1j) / np.sqrt(w)


# name: circuit, model(values, w), truth, highest and lowest frequency, points, noise share, exponents (indices),
# seed offset.
CASES = {
    # G in a block of its own beside two arcs; the time constants 1-2 decades apart.
    "g_two_arcs": ("R1+Q2/R2+C3/R3+G4",
                   lambda p, w: p[0] + rq(p[3], p[1], p[2], w) + rc(p[5], p[4], w) + gerischer(p[6], p[7], w),
                   [5.0, 2e-5, 0.88, 150.0, 1e-6, 60.0, 300.0, 2e-2], 2e5, 0.05, 64, 0.015, (2,), 1000),
    # Wd in a Q block beside a Q arc whose time constant lies 1.2 decades below the Wd's.
    "wd_beside_q": ("R1+Q2/(R2+Wd2)+Q3/R3",
                    lambda p, w: p[0] + par(cpe(p[1], p[2], w), p[3] + bounded(p[4], p[5], w)) +
                    rq(p[8], p[6], p[7], w),
                    [20.0, 1e-6, 0.92, 50.0, 250.0, 0.05, 2e-5, 0.85, 400.0], 1e5, 0.1, 48, 0.025, (2, 7), 2000),
    # M in a C block beside a Q arc.
    "m_beside_q": ("R1+C2/(R2+M2)+Q3/R3",
                   lambda p, w: p[0] + par(cap(p[1], w), p[2] + reflective(p[3], p[4], w)) +
                   rq(p[7], p[5], p[6], w),
                   [8.0, 2e-6, 30.0, 200.0, 0.2, 1e-4, 0.9, 100.0], 1e5, 0.01, 80, 0.01, (6,), 3000),
    # A Gerischer in a Q block numbered from 0, beside a C arc 1.5 decades faster.
    "g_r0": ("R0+Q1/(R1+G1)+C2/R2",
             lambda p, w: p[0] + par(cpe(p[1], p[2], w), p[3] + gerischer(p[4], p[5], w)) +
             rc(p[7], p[6], w),
             [2.0, 3e-5, 0.9, 40.0, 120.0, 5e-3, 5e-7, 300.0], 1e6, 0.1, 90, 0.03, (2,), 4000),
    # A Gerischer and a C arc one decade apart, few points.
    "g_close": ("R1+Q2/(R2+G2)+C3/R3",
                lambda p, w: p[0] + par(cpe(p[1], p[2], w), p[3] + gerischer(p[4], p[5], w)) +
                rc(p[7], p[6], w),
                [10.0, 1e-5, 0.9, 30.0, 150.0, 1e-3, 1e-6, 100.0], 1e5, 1.0, 40, 0.02, (2,), 5000),
    # Two diffusion blocks (Wd and M), each behind a C, no plain arc.
    "wd_m": ("R1+C2/(R2+Wd2)+C3/(R3+M3)",
             lambda p, w: p[0] + par(cap(p[1], w), p[2] + bounded(p[3], p[4], w)) +
             par(cap(p[5], w), p[6] + reflective(p[7], p[8], w)),
             [15.0, 1e-6, 40.0, 120.0, 5e-3, 5e-5, 60.0, 300.0, 0.5], 1e5, 0.02, 70, 0.02, (), 6000),
    # No diffusion element: two and three R||Q arcs.
    "two_q": ("R1+Q2/R2+Q3/R3",
              lambda p, w: p[0] + rq(p[3], p[1], p[2], w) + rq(p[6], p[4], p[5], w),
              [12.0, 3e-6, 0.9, 80.0, 4e-5, 0.8, 250.0], 1e5, 0.05, 60, 0.02, (2, 5), 7000),
    "three_q": ("R1+Q2/R2+Q3/R3+Q4/R4",
                lambda p, w: p[0] + rq(p[3], p[1], p[2], w) + rq(p[6], p[4], p[5], w) + rq(p[9], p[7], p[8], w),
                [6.0, 1e-7, 0.92, 50.0, 5e-6, 0.85, 120.0, 2e-4, 0.8, 400.0], 1e6, 0.01, 75, 0.01, (2, 5, 8),
                8000),
}


def noise_spread(points):
    """ZFitNoiseRatioSpread: the spread of the noise ratio at the deepest minimum."""
    return np.sqrt(2 * (1 + 2 * (4 / 9 + 1 / 36)) / (2.0 * (max(points, 3) - 2)))


def to_coords(values, exponents):
    u = np.log(np.abs(np.asarray(values, dtype=float)))
    for k in exponents:
        u[k] = np.arctanh(np.clip(2 * values[k] - 1, -1 + 1e-12, 1 - 1e-12))
    return u


def from_coords(u, exponents):
    v = np.exp(np.clip(u, -700, 700))
    for k in exponents:
        v[k] = (np.tanh(u[k]) + 1) / 2
    return v


def run_driver(driver, circuit, freqs, data, starts):
    out = subprocess.run([driver], input=driver_input(circuit, freqs, data, starts), capture_output=True,
                         text=True, check=True).stdout
    ends = []
    for line in out.splitlines():
        if line.startswith("start "):
            f = line.split()
            chi = float(f[3])
            ends.append(dict(chi=chi if chi >= 0 else np.inf, cpu=float(f[9]), wall=float(f[7]),
                             values=np.array([float(v) for v in f[f.index("values") + 1:]]), note=""))
        elif line.startswith("note "):
            k, _, note = line[5:].partition(": ")
            ends[int(k)]["note"] = note
    return ends


def driver_input(circuit, freqs, data, starts):
    return "\n".join([circuit, str(len(freqs))] +
                     [f"{f:.9g} {z.real:.17g} {-z.imag:.17g}" for f, z in zip(freqs, data)] +
                     [str(len(starts))] + [" ".join(f"{v:.17g}" for v in s) for s in starts]) + "\n"


def make_draw(name, draw, count, decades):
    """The frequencies, the noisy spectrum and the starts of one draw of a case."""
    circuit, model, truth, high, low, points, noise, exponents, offset = CASES[name]
    truth = np.array(truth)
    rng = np.random.default_rng(offset + draw)
    freqs = np.logspace(np.log10(high), np.log10(low), points).astype(np.float32).astype(float)
    clean = model(truth, 2 * np.pi * freqs)
    data = clean + noise * np.abs(clean) * (rng.standard_normal(points) + 1j * rng.standard_normal(points))
    starts = []
    for _ in range(count):
        s = truth * 10.0 ** rng.uniform(-decades, decades, len(truth))
        for k in exponents:
            s[k] = np.clip(truth[k] + rng.uniform(-0.1, 0.1), 0.3, 0.999)
        starts.append(s)
    return freqs, data, starts


def one_draw(job):
    name, draw, count, newer, older, decades, repeats = job
    np.seterr(all="ignore")
    circuit, model, truth, high, low, points, noise, exponents, offset = CASES[name]
    truth = np.array(truth)
    freqs, data, starts = make_draw(name, draw, count, decades)
    w = 2 * np.pi * freqs
    weight = np.abs(data)

    def chi2(values):
        d = (data - model(np.asarray(values, dtype=float), w)) / weight
        c = float(np.sum(d.real**2 + d.imag**2))
        return c if np.isfinite(c) else np.inf

    def plain(values):
        d = (data - model(values, w)) / weight
        r = np.concatenate([d.real, d.imag])
        return np.where(np.isfinite(r), r, 1e150)

    def residuals(u):
        return plain(from_coords(u, exponents))

    def fit(values, method, tight=False):
        kw = dict(xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=20000) if tight else {}
        try:
            r = least_squares(residuals, to_coords(values, exponents), method=method, **kw)
        except (ValueError, np.linalg.LinAlgError):
            return np.inf, np.asarray(values)
        v = from_coords(r.x, exponents)
        return chi2(v), v

    # Alternate which build runs first, so that a warm cache favours neither; with repeats, each start's
    # least processor time of its runs.
    new, old = None, None
    for k in range(repeats):
        for build in ((newer, older) if (draw + k) % 2 else (older, newer)):
            ends = run_driver(build, circuit, freqs, data, starts)
            kept = new if build == newer else old
            if kept is not None:
                for e, f in zip(kept, ends):
                    e["cpu"], e["wall"] = min(e["cpu"], f["cpu"]), min(e["wall"], f["wall"])
            elif build == newer:
                new = ends
            else:
                old = ends
    lm = [fit(s, "lm") for s in starts]
    trf = [fit(s, "trf") for s in starts]
    best = min(lm + trf, key=lambda e: e[0])
    polished = [fit(best[1], "lm", True)[0], fit(truth, "lm", True)[0]]
    builds = [e for e in new + old if np.isfinite(e["chi"])]
    mismatch = max([abs(chi2(e["values"]) - e["chi"]) / e["chi"] for e in builds] + [0.0])
    scipy_deepest = min([c for c, _ in lm + trf] + polished)
    program_best = min(builds, key=lambda e: e["chi"]) if builds else None
    if program_best is not None and np.all(program_best["values"] > 0):
        polished.append(fit(program_best["values"], "lm", True)[0])
    elif program_best is not None:
        # Every sign "+/-": the builds' values may go below 0, where logarithms cannot follow; polished in the
        # values themselves.
        x0 = program_best["values"]
        try:
            r = least_squares(plain, x0, method="lm", x_scale=np.maximum(np.abs(x0), 1e-30), xtol=1e-15, ftol=1e-15,
                              gtol=1e-15, max_nfev=20000)
            polished.append(chi2(r.x))
        except (ValueError, np.linalg.LinAlgError):
            pass
    deepest = min([scipy_deepest] + polished + [e["chi"] for e in builds])
    nv = len(truth)
    measurable = deepest * (1 + MEASURABLE_SPREADS * noise_spread(points))
    within = deepest * (1 + nv / (2 * points - nv))

    negative = deepest < min([scipy_deepest] + polished) * (1 - AT_TIGHT) and all(
        np.any(e["values"] < 0) for e in builds if e["chi"] <= deepest * (1 + AT_TIGHT))
    out = dict(name=name, draw=draw, starts=count, mismatch=mismatch, deepest=deepest, negative=negative,
               scipy_below=(scipy_deepest - deepest) / deepest, lines=[])
    # Start by start: the newer end higher or lower than the older's, by more than 1e-6 relative and by more
    # than the naming margin.
    out["versus"] = dict(higher=0, higher_w=0, lower=0, lower_w=0)
    for k, (n, o) in enumerate(zip(new, old)):
        v = out["versus"]
        v["higher"] += n["chi"] > o["chi"] * (1 + AT_TIGHT)
        v["lower"] += n["chi"] < o["chi"] * (1 - AT_TIGHT)
        v["higher_w"] += n["chi"] > o["chi"] + (within - deepest)
        v["lower_w"] += n["chi"] < o["chi"] - (within - deepest)
        if n["chi"] > o["chi"] + (within - deepest):
            out["lines"].append(f"[{name} draw {draw} start {k}] new HIGHER than old: "
                                f"{100 * (n['chi'] / deepest - 1):+.3f}"
                                f" % against {100 * (o['chi'] / deepest - 1):+.3f} % over the deepest; new note "
                                f"\"{n['note']}\"")
    for label, ends in (("new", new), ("old", old)):
        t = dict(at6=0, at3=0, above=0, unsaid=0, unwarned=0, above_w=0, unsaid_w=0, unwarned_w=0, named=0,
                 false=0, cpu=0.0, wall=0.0, errors=0)
        for k, e in enumerate(ends):
            c, note = e["chi"], e["note"]
            t["cpu"] += e["cpu"]
            t["wall"] += e["wall"]
            t["errors"] += note.startswith("error")
            t["at6"] += c <= deepest * (1 + AT_TIGHT)
            t["at3"] += c <= deepest * (1 + AT_LOOSE)
            warned = any(s in note for s in SAYS_ABOVE)
            for key, limit in (("", measurable), ("_w", within)):
                if c > limit:
                    t["above" + key] += 1
                    t["unsaid" + key] += not note
                    t["unwarned" + key] += not warned
            if within < c <= measurable and not note and label == "new" and VERBOSE:
                out["lines"].append(f"[{name} draw {draw} start {k}] new empty note at {100 * (c / deepest - 1):+.2f} %"
                                    f" (naming margin {100 * (within / deepest - 1):.2f} %; old "
                                    f"{100 * (old[k]['chi'] / deepest - 1):+.2f} %, note \"{old[k]['note']}\")")
            if c > measurable and not note and label == "new":
                out["lines"].append(f"[{name} draw {draw} start {k}] new UNSAID {100 * (c / deepest - 1):+.2f} % "
                                    f"(old {100 * (old[k]['chi'] / deepest - 1):+.2f} %, note \"{old[k]['note']}\"); "
                                    f"start {' '.join(f'{v:.6g}' for v in starts[k])}")
            m = NAMED.search(note)
            if m:
                t["named"] += 1
                values = np.array([float(p.split()[-1]) for p in m.group(2).split(",")])
                stated = chi2(values)
                low_b = np.full(nv, -np.inf)
                high_b = np.full(nv, np.inf)
                for j in exponents:
                    low_b[j], high_b[j] = 0.0, 1.0
                x0 = np.clip(values, low_b + 1e-9, high_b - 1e-9)
                try:
                    r = least_squares(plain, x0, method="trf", bounds=(low_b, high_b),
                                      x_scale=np.maximum(np.abs(x0), 1e-30), xtol=1e-14, ftol=1e-14, gtol=1e-14,
                                      max_nfev=20000)
                    went = chi2(r.x)
                except ValueError:
                    went = np.nan
                drop = stated - went
                false = drop > AT_LOOSE * stated and drop > 0.1 * (stated - c)
                t["false"] += bool(false)
                if false or label == "new" and not np.isfinite(went):
                    out["lines"].append(f"[{name} draw {draw} start {k}] {label} names another minimum at "
                                        f"{100 * (stated / c - 1):+.3f} % over its end; scipy from the printed "
                                        f"values goes to {100 * (went / c - 1):+.3f} %"
                                        + (" FALSE" if false else " (unchecked)"))
        out[label] = t
    return out


def main():
    if sys.argv[1] == "input":
        # The driver's input for one start of one draw: input <case> <draw> <start> [starts, 20] [spread, 1]
        name, draw, start = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
        count = int(sys.argv[5]) if len(sys.argv) > 5 else 20
        freqs, data, starts = make_draw(name, draw, count, float(sys.argv[6]) if len(sys.argv) > 6 else 1)
        sys.stdout.write(driver_input(CASES[name][0], freqs, data, [starts[start]]))
        return
    newer, older, which = sys.argv[1], sys.argv[2], sys.argv[3]
    draws = int(sys.argv[4]) if len(sys.argv) > 4 else 24
    count = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    workers = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    decades = float(sys.argv[7]) if len(sys.argv) > 7 else 1
    repeats = int(sys.argv[8]) if len(sys.argv) > 8 else 1
    first = int(sys.argv[9]) if len(sys.argv) > 9 else 1
    names = list(CASES) if which == "all" else which.split(",")
    jobs = [(n, d, count, newer, older, decades, repeats) for n in names for d in range(first, first + draws)]
    with multiprocessing.Pool(workers) as pool:
        results = pool.map(one_draw, jobs, chunksize=1)
    print("case draws starts | at 1e-6 new/old | at 1e-3 new/old | measurably above (1.5 spreads) new/old: "
          "all, empty note, no word | above the naming margin new/old: all, empty, no word | named new/old, "
          "false new/old | new against old start by start: higher, beyond the naming margin; lower, beyond | "
          "cpu ratio new/old | errors | chi2 recomputed | scipy above the deepest")
    for n in names:
        rs = [r for r in results if r["name"] == n]
        for r in rs:
            for line in r["lines"]:
                print(line)
        s = {b: {k: sum(r[b][k] for r in rs) for k in rs[0][b]} for b in ("new", "old")}
        nw, od = s["new"], s["old"]
        total = sum(r["starts"] for r in rs)
        vs = {k: sum(r["versus"][k] for r in rs) for k in rs[0]["versus"]}
        print(f"{n} {len(rs)} {sum(r['starts'] for r in rs)} | {nw['at6']}/{od['at6']} | {nw['at3']}/{od['at3']} | "
              f"{nw['above']}/{od['above']}, {nw['unsaid']}/{od['unsaid']}, {nw['unwarned']}/{od['unwarned']} | "
              f"{nw['above_w']}/{od['above_w']}, {nw['unsaid_w']}/{od['unsaid_w']}, "
              f"{nw['unwarned_w']}/{od['unwarned_w']} | {nw['named']}/{od['named']}, {nw['false']}/{od['false']} | "
              f"{vs['higher']}, {vs['higher_w']}; {vs['lower']}, {vs['lower_w']} | "
              f"{nw['cpu'] / od['cpu']:.3f} (wall {nw['wall'] / od['wall']:.3f}; mean cpu "
              f"{1e3 * nw['cpu'] / total:.2f}/{1e3 * od['cpu'] / total:.2f} ms) | {nw['errors']}/{od['errors']} | "
              f"{max(r['mismatch'] for r in rs):.1e} | worst {100 * max(r['scipy_below'] for r in rs):.3g} %, "
              f"{sum(r['scipy_below'] > AT_TIGHT for r in rs)} draws ({sum(r['negative'] for r in rs)} only below 0)")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
