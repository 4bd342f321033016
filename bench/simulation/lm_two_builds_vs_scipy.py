#!/usr/bin/env python3
"""Checks the Z fit's Levenberg-Marquardt of two builds of the program (a newer and an older one) against
scipy.optimize.least_squares on noise draws and starts given on the command line (run by hand; needs Debian's
python3-scipy).

The spectra are those of fit_convergence_bench (the same circuits, truths, frequencies and noise, drawn with the
program's generator seeded with each noise seed); the starts are the bench's (each value within a factor 10 of
the truth, log-uniform, a Q's exponent within 0.08 of it, the generator seeded with the start seed: the bench's
is 2). Both builds fit every start through build/bench/zfit_levmar_driver as the page does (every value ticked,
every sign "+/-", |Z| weight, 5000 iterations) on the very data scipy fits (written with 17 digits); scipy fits
in the program's coordinates (logarithms, artanh(2a - 1) for a Q's exponent a), method "lm" at its defaults,
and once from the truth with tight tolerances. Each end's chi-square is recomputed here with the script's own
model.

Prints per start each end over the deepest end any fit of the draw found, the notes, and per draw and over the
draws: starts within 0.1 % of the deepest; starts the older build brought within 0.1 % that the newer does not;
ends above the deepest with an empty note; ends measurably above (by more than the noise lets two minima differ)
whose note does not say the end may lie above; ends at the deepest with a note where the older build had none;
the processor and elapsed time per fit of each build over scipy's (the median over rounds of each start, summed
over the starts), measured in the same run, one fit at a time.

    OMP_NUM_THREADS=1 /usr/bin/python3 bench/simulation/lm_two_builds_vs_scipy.py <newer driver> <older driver> \
        <case> <noise seeds, e.g. 11-20> [start seed, 2] [starts, 30] [rounds, 3]

Cases: wblocks, 3rc, near, warburg, q3exact, q5exact (R1 and 5 arcs Q/R, exact data), q10.
"""
import os
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "src", "simulation", "tests"))
from zfit_reference import Generator, noisy_spectrum, three_rc, warburg, warburg_blocks  # noqa: E402
from fits_vs_scipy import from_fit_space, q_chain, q_chain_truth, starts as bench_starts, to_fit_space  # noqa: E402
from fits_vs_scipy import two_tau  # noqa: E402

SUCCESS = 1e-3
EXACT_FLOOR = 1e-20
SAYS_ABOVE = ("this end may lie above the deepest minimum", "times above what the noise of the data explains")


def chain_circuit(n):
    return "R1" + "".join(f"+Q{k}/R{k}" for k in range(2, n + 2))


# name: circuit, model, truth, first frequency, points, noise, exponents
CASES = {
    "wblocks": ("R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4", warburg_blocks,
                [10.0, 100.0, 1e-6, 50.0, 200.0, 1.5e-5, 100.0, 1.57e-4, 0.85, 500.0], 1e4, 40, 0.02, (8,)),
    "3rc": ("R1+C2/R2+C3/R3+C4/R4", three_rc, [10.0, 1e-6, 50.0, 1e-4, 200.0, 1e-2, 1000.0], 1e5, 71, 0.02, ()),
    "near": ("R1+C2/R2+C3/R3", two_tau, [10.0, 1e-5, 100.0, 1.5e-5, 120.0], 1e5, 71, 0.02, ()),
    "warburg": ("R1+C2/R2+C3/(R3+W3)", warburg, [10.0, 1e-6, 50.0, 1e-4, 200.0, 30.0], 1e6, 81, 0.03, ()),
    "q3exact": (chain_circuit(3), q_chain, q_chain_truth(3), 1e6, 91, 0.0, tuple(range(2, 10, 3))),
    "q5exact": (chain_circuit(5), q_chain, q_chain_truth(5), 1e6, 91, 0.0, tuple(range(2, 16, 3))),
    "q10": (chain_circuit(10), q_chain, q_chain_truth(10), 1e6, 91, 0.01, tuple(range(2, 31, 3))),
}


def run_driver(driver, circuit, freqs, data, starts):
    lines = [circuit, str(len(freqs))] + [f"{f:.9g} {d.real:.17g} {-d.imag:.17g}" for f, d in zip(freqs, data)]
    lines += [str(len(starts))] + [" ".join(f"{v:.17g}" for v in s) for s in starts]
    out = subprocess.run([driver], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout
    ends, notes = [], {}
    for line in out.splitlines():
        if line.startswith("start "):
            f = line.split()
            # A fit that ended in an error (chi2 -1) reached nothing.
            chi = float(f[3])
            ends.append(dict(chi=chi if chi >= 0 else np.inf, it=int(f[5]), wall=float(f[7]), cpu=float(f[9]),
                             limit=f[11] == "1",
                             gap=float(f[f.index("longest-gap") + 1]) if "longest-gap" in f else float("nan"),
                             values=np.array([float(v) for v in f[f.index("values") + 1:]])))
        elif line.startswith("note "):
            k, _, text = line[5:].partition(": ")
            notes[int(k)] = text
    for k, e in enumerate(ends):
        e["note"] = notes.get(k, "")
    return ends


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        seeds += list(range(int(a), int(b or a) + 1))
    return seeds


def arguments(argv):
    """The newer and older driver, the case, the noise seeds, the start seed, the starts and the rounds."""
    return (argv[1], argv[2], argv[3], parse_seeds(argv[4]), int(argv[5]) if len(argv) > 5 else 2,
            int(argv[6]) if len(argv) > 6 else 30, int(argv[7]) if len(argv) > 7 else 3)


def noise_draw(model, truth, first, points, noise, exponents, seed):
    """The spectrum of one noise draw, its residuals under the |Z| weight in the fit's coordinates, and its
    chi-square at given values."""
    w, data = noisy_spectrum(model, truth, first, points, noise, Generator(seed))
    return (w, data) + weighted_fit(model, w, data, exponents)


def weighted_fit(model, w, data, exponents):
    """The residuals of data under the |Z| weight in the fit's coordinates, and its chi-square at given
    values."""
    weight = np.abs(data)

    def residuals(u):
        d = (data - model(from_fit_space(u, exponents), w)) / weight
        return np.concatenate([d.real, d.imag])

    def chi2(values):
        d = (data - model(np.array(values), w)) / weight
        return float(np.sum(d.real**2 + d.imag**2))

    return residuals, chi2


def main():
    np.seterr(all="ignore")
    newer, older, name, seeds, start_seed, count, rounds = arguments(sys.argv)
    circuit, model, truth, first, points, noise, exponents = CASES[name]
    nv = len(truth)
    starts = bench_starts(truth, count, exponents, start_seed)
    totals = dict(lost_negative=0, new_hit=0, old_hit=0, scipy_hit=0, runs=0, lost=0, gained=0, silent=0, unsaid=0,
                  new_note=0, old_silent=0, old_unsaid=0, notes_at=0, old_notes_at=0, new_limit=0, old_limit=0)
    ratios = []  # per draw: new cpu, new wall, old cpu, old wall over scipy
    worst = []
    for seed in seeds:
        w, data, residuals, chi2 = noise_draw(model, truth, first, points, noise, exponents, seed)
        freqs = w / (2 * np.pi)

        # One fit at a time, the rounds taking turns (each build, then scipy), so that a change of the
        # machine's load falls on all three alike.
        new_runs, old_runs = [], []
        scipy_wall = np.zeros((rounds, count))
        scipy_cpu = np.zeros((rounds, count))
        scipy_chi = []
        for r in range(rounds):
            new_runs.append(run_driver(newer, circuit, freqs, data, starts))
            old_runs.append(run_driver(older, circuit, freqs, data, starts))
            for k, s in enumerate(starts):
                t0, c0 = time.perf_counter(), time.process_time()
                fit = least_squares(residuals, to_fit_space(s, exponents), method="lm")
                scipy_cpu[r, k] = time.process_time() - c0
                scipy_wall[r, k] = time.perf_counter() - t0
                if r == 0:
                    scipy_chi.append(chi2(from_fit_space(fit.x, exponents)))
        tight = least_squares(residuals, to_fit_space(truth, exponents), method="lm", xtol=1e-15, ftol=1e-15,
                              gtol=1e-15)
        new, old = new_runs[0], old_runs[0]
        # Each start's processor time, the median over the rounds.
        new_ms = np.median(np.array([[e["cpu"] for e in run] for run in new_runs]), axis=0) * 1e3
        old_ms = np.median(np.array([[e["cpu"] for e in run] for run in old_runs]), axis=0) * 1e3
        scipy_ms = np.median(scipy_cpu, axis=0) * 1e3
        mismatch = max(abs(chi2(e["values"]) - e["chi"]) / max(e["chi"], EXACT_FLOOR) for e in new + old)
        deepest = min([chi2(from_fit_space(tight.x, exponents))] + scipy_chi + [e["chi"] for e in new + old])
        margin = deepest * nv / (2 * points - nv) + EXACT_FLOOR
        # Every sign "+/-": an end may hold a value below 0, which no circuit has and scipy's coordinates cannot
        # reach; the deepest end with every value at or above 0 too.
        physical = min([chi2(from_fit_space(tight.x, exponents))] + scipy_chi +
                       [e["chi"] for e in new + old if not np.any(e["values"] < 0)])

        def at(c):
            return c <= deepest * (1 + SUCCESS) + EXACT_FLOOR

        def ratio(c):
            return (c + EXACT_FLOOR) / (deepest + EXACT_FLOOR)

        tag = f"[{name} noise {seed} starts {start_seed}]"
        print(f"{tag} deepest chi2 {deepest:.10g}; measurably above beyond {1 + margin / deepest:.4f} x deepest; "
              f"chi2 recomputed here: largest relative difference {mismatch:.1e}; the deepest end of values at or above 0: "
              f"{physical / deepest:.6g} x deepest")
        for k in range(count):
            n, o = new[k], old[k]
            says = any(s in n["note"] for s in SAYS_ABOVE)
            old_says = any(s in o["note"] for s in SAYS_ABOVE)
            flags = []
            if at(o["chi"]) and not at(n["chi"]):
                totals["lost"] += 1
                flags.append("LOST (reached before)")
                if np.any(o["values"] < 0) and n["chi"] <= physical * (1 + SUCCESS) + EXACT_FLOOR:
                    totals["lost_negative"] += 1
                    flags.append("(the older end holds a value below 0; the newer is at the deepest end of values "
                                 "at or above 0)")
            if at(n["chi"]) and not at(o["chi"]):
                totals["gained"] += 1
                flags.append("gained")
            if not at(n["chi"]) and not n["note"]:
                totals["silent"] += 1
                flags.append("SILENT above")
            if n["chi"] > deepest + margin and not says:
                totals["unsaid"] += 1
                flags.append("UNSAID measurably above")
            if at(n["chi"]) and n["note"] and not o["note"]:
                totals["new_note"] += 1
                flags.append("NEW NOTE at the deepest")
            totals["old_silent"] += not at(o["chi"]) and not o["note"]
            totals["old_unsaid"] += o["chi"] > deepest + margin and not old_says
            totals["notes_at"] += at(n["chi"]) and bool(n["note"])
            totals["old_notes_at"] += at(o["chi"]) and bool(o["note"])
            totals["new_limit"] += n["limit"]
            totals["old_limit"] += o["limit"]
            totals["new_hit"] += at(n["chi"])
            totals["old_hit"] += at(o["chi"])
            totals["scipy_hit"] += at(scipy_chi[k])
            totals["runs"] += 1
            worst.append((ratio(n["chi"]), seed, k))
            print(f"{tag} start {k}: new {ratio(n['chi']):.6g} ({n['it']} it{', at limit' if n['limit'] else ''}, "
                  f"{new_ms[k]:.3g} ms), old {ratio(o['chi']):.6g} ({o['it']} it{', at limit' if o['limit'] else ''}, "
                  f"{old_ms[k]:.3g} ms), scipy lm {ratio(scipy_chi[k]):.6g} ({scipy_ms[k]:.3g} ms); {' '.join(flags) or '-'}; new note: \"{n['note']}\"; old note: "
                  f"\"{o['note']}\"")

        def per_fit(runs, key):
            return float(np.sum(np.median(np.array([[e[key] for e in run] for run in runs]), axis=0)))

        s_cpu = float(np.sum(np.median(scipy_cpu, axis=0)))
        s_wall = float(np.sum(np.median(scipy_wall, axis=0)))
        # Also each side's fastest round of each start (processor time): what the load added least to.
        def fastest(runs):
            return float(np.sum(np.min(np.array([[e["cpu"] for e in run] for run in runs]), axis=0)))

        s_fast = float(np.sum(np.min(scipy_cpu, axis=0)))
        r = (per_fit(new_runs, "cpu") / s_cpu, per_fit(new_runs, "wall") / s_wall,
             per_fit(old_runs, "cpu") / s_cpu, per_fit(old_runs, "wall") / s_wall, fastest(new_runs) / s_fast,
             fastest(old_runs) / s_fast)
        ratios.append(r)
        each = new_ms / scipy_ms
        print(f"{tag} at the deepest (0.1 %): new {sum(at(e['chi']) for e in new)}, old "
              f"{sum(at(e['chi']) for e in old)}, scipy lm {sum(at(c) for c in scipy_chi)} of {count}; "
              f"per fit: scipy {s_cpu / count * 1e3:.3f} ms processor ({s_wall / count * 1e3:.3f} ms elapsed), new "
              f"{per_fit(new_runs, 'cpu') / count * 1e3:.3f} ms, old {per_fit(old_runs, 'cpu') / count * 1e3:.3f} ms; "
              f"time ratio over scipy: new processor {r[0]:.4f} elapsed {r[1]:.4f}, old processor {r[2]:.4f} "
              f"elapsed {r[3]:.4f}; fastest rounds: new {r[4]:.4f}, old {r[5]:.4f}; longest time without a call back: new "
              f"{max(e['gap'] for run in new_runs for e in run):.3f} s, old "
              f"{max(e['gap'] for run in old_runs for e in run):.3f} s; new over scipy start by start (processor): median {np.median(each):.4f}, range "
              f"{each.min():.4f} to {each.max():.4f}")
    t = totals
    print(f"[{name}] over noise draws {sys.argv[4]}, starts seed {start_seed}: at the deepest new {t['new_hit']}, "
          f"old {t['old_hit']}, scipy lm {t['scipy_hit']} of {t['runs']}; reached before but not now: {t['lost']} "
          f"({t['lost_negative']} of them where the older end holds a value below 0 and the newer is at the deepest "
          f"end of values at or above 0); "
          f"reached now but not before: {t['gained']}; new: above with an empty note {t['silent']}, measurably "
          f"above without saying so {t['unsaid']}, at the deepest with a note the old build did not give "
          f"{t['new_note']}, notes at the deepest {t['notes_at']}, at the iteration limit {t['new_limit']}; old: "
          f"above with an empty note {t['old_silent']}, measurably above without saying so {t['old_unsaid']}, "
          f"notes at the deepest {t['old_notes_at']}, at the iteration limit {t['old_limit']}")
    a = np.array(ratios)
    worst.sort(reverse=True)
    print(f"[{name}] worst new ends over the deepest: "
          + ", ".join(f"{v:.4g} (noise {s} start {k})" for v, s, k in worst[:3]))
    for col, label in ((0, "new processor"), (1, "new elapsed"), (2, "old processor"), (3, "old elapsed"),
                       (4, "new processor, fastest rounds"), (5, "old processor, fastest rounds")):
        print(f"[{name}] time ratio over scipy per fit, {label}: median {np.median(a[:, col]):.4f}, range "
              f"{a[:, col].min():.4f} to {a[:, col].max():.4f}")
    print(f"[{name}] new over old processor time: median {np.median(a[:, 0] / a[:, 2]):.4f}, range "
          f"{(a[:, 0] / a[:, 2]).min():.4f} to {(a[:, 0] / a[:, 2]).max():.4f}")


if __name__ == "__main__":
    main()
