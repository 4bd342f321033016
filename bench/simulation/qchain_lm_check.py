#!/usr/bin/env python3
"""Checks the Z fit's Levenberg-Marquardt on chains of Q/R arcs against scipy on spectra and starts of this
script's own (numpy's generator, independent of the program's): R1 followed by n arcs Q/R in series, time
constants spread evenly in their logarithm from 10 us to 1 s, 50, 100 and 150 Ohm and exponents 0.9, 0.85 and
0.8 in turn; 91 points, 10 a decade from 1 MHz; Re and Im each multiplied by 1 + noise (2u - 1); starts with
each value within a factor 10 of the truth (log-uniform) and each exponent within 0.08 of it.

build/bench/zfit_levmar_driver fits every start as the page does (every value ticked, every sign "+/-", |Z|
weight, 5000 iterations); this script recomputes the chi-square of each end it prints with a model of its
own (so that both fit the same circuit and weight), then fits the same starts with scipy's least_squares:
"lm" in the logarithms of Q and R and artanh(2a - 1) of each exponent a (a within [0, 1]), and "trf" in the
logarithms of Q and R and a itself bounded to [0, 1]; and "lm" from the truth with tight tolerances. Prints
per start each end over the deepest end any of them found, the program's note, whether an end measurably
above the deepest (by more than the noise lets two minima differ: deepest x values / (2 points - values))
says so, and whether an end at the deepest (within 0.1 %) has a note and whether that note says it may lie
above; then the times (the program's
processor time per fit over scipy's, measured in the same run).

    OMP_NUM_THREADS=1 /usr/bin/python3 bench/simulation/qchain_lm_check.py build/bench/zfit_levmar_driver \
        <arcs> <noise seed> <start seed> <starts> [noise, 0.01] [--program-only: the driver's lines alone]
"""
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

EXACT_FLOOR = 1e-20
SAYS_ABOVE = ("this end may lie above the deepest minimum", "times above what the noise of the data explains")


def chain_truth(n):
    values = [10.0]
    for i in range(n):
        tau = 10.0 ** (-5 + 5.0 * i / (n - 1))
        r = (50.0, 100.0, 150.0)[i % 3]
        a = (0.9, 0.85, 0.8)[i % 3]
        values += [tau**a / r, a, r]
    return np.array(values)


def chain_impedance(values, omega):
    """Z = R1 + sum over arcs of 1 / (Q (j omega)^a + 1 / R)."""
    z = np.full(omega.shape, values[0], dtype=complex)
    for q, a, r in values[1:].reshape(-1, 3):
        z += 1.0 / (q * np.exp(a * np.log(1j * omega)) + 1.0 / r)
    return z


def main():
    np.seterr(all="ignore")
    driver, arcs, noise_seed, start_seed, count = sys.argv[1], *map(int, sys.argv[2:6])
    noise = float(sys.argv[6]) if len(sys.argv) > 6 and sys.argv[6] != "--program-only" else 0.01
    truth = chain_truth(arcs)
    nv = truth.size
    exponent = np.zeros(nv, dtype=bool)
    exponent[2::3] = True
    freqs = (1e6 * 10.0 ** (-np.arange(91) / 10.0)).astype(np.float32).astype(float)
    omega = 2 * np.pi * freqs
    z = chain_impedance(truth, omega)
    rng = np.random.default_rng(noise_seed)
    u = rng.uniform(size=(91, 2))
    data = z.real * (1 + noise * (2 * u[:, 0] - 1)) + 1j * z.imag * (1 + noise * (2 * u[:, 1] - 1))
    weight = np.abs(data)
    srng = np.random.default_rng(start_seed)
    starts = []
    for _ in range(count):
        s = srng.uniform(-1, 1, nv)
        starts.append(np.where(exponent, truth + 0.08 * s, truth * 10.0**s))

    def chi2(values):
        d = (data - chain_impedance(values, omega)) / weight
        return float(np.sum(d.real**2 + d.imag**2))

    # The program's fits.
    circuit = "R1" + "".join(f"+Q{k}/R{k}" for k in range(2, arcs + 2))
    lines = [circuit, str(len(freqs))] + [f"{f:.9g} {d.real:.17g} {-d.imag:.17g}" for f, d in zip(freqs, data)]
    lines += [str(count)] + [" ".join(f"{v:.17g}" for v in s) for s in starts]
    out = subprocess.run([driver], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True).stdout
    if "--program-only" in sys.argv:
        print(out, end="")
        return
    prog = []
    notes = {}
    for line in out.splitlines():
        if line.startswith("start "):
            f = line.split()
            values = np.array([float(v) for v in f[f.index("values") + 1:]])
            prog.append(dict(chi=float(f[3]), it=int(f[5]), wall=float(f[7]), cpu=float(f[9]), values=values))
        elif line.startswith("note "):
            k, _, text = line[5:].partition(": ")
            notes[int(k)] = text
    mismatch = max(abs(chi2(p["values"]) - p["chi"]) / max(p["chi"], EXACT_FLOOR) for p in prog)
    bad_a = sum(int(np.any((p["values"][exponent] < 0) | (p["values"][exponent] > 1))) for p in prog)

    # scipy from the same starts.
    def to_u(v):
        u = np.log(np.abs(v))
        u[exponent] = np.arctanh(np.clip(2 * v[exponent] - 1, -1 + 1e-16, 1 - 1e-16))
        return u

    def from_u(u):
        v = np.exp(np.minimum(u, 700))
        v[exponent] = (np.tanh(u[exponent]) + 1) / 2
        return v

    def res_tanh(u):
        d = (data - chain_impedance(from_u(u), omega)) / weight
        return np.concatenate([d.real, d.imag])

    def from_b(b):
        v = np.exp(np.minimum(b, 700))
        v[exponent] = b[exponent]
        return v

    def res_bounded(b):
        d = (data - chain_impedance(from_b(b), omega)) / weight
        return np.concatenate([d.real, d.imag])

    lower = np.where(exponent, 0.0, -np.inf)
    upper = np.where(exponent, 1.0, np.inf)
    lm, trf = [], []
    for s in starts:
        c0 = time.process_time()
        fit = least_squares(res_tanh, to_u(s), method="lm")
        lm.append((chi2(from_u(fit.x)), time.process_time() - c0, fit.nfev))
        b0 = np.log(s)
        b0[exponent] = np.clip(s[exponent], 1e-9, 1 - 1e-9)
        c0 = time.process_time()
        fit = least_squares(res_bounded, b0, method="trf", bounds=(lower, upper))
        trf.append((chi2(from_b(fit.x)), time.process_time() - c0, fit.nfev))
    tight = least_squares(res_tanh, to_u(truth), method="lm", xtol=1e-15, ftol=1e-15, gtol=1e-15)
    from_truth = chi2(from_u(tight.x))
    found = [("scipy from the truth", from_truth)] + [(f"program start {k}", p["chi"]) for k, p in enumerate(prog)]
    found += [(f"scipy lm start {k}", c) for k, (c, _, _) in enumerate(lm)]
    found += [(f"scipy trf start {k}", c) for k, (c, _, _) in enumerate(trf)]
    where, deepest = min(found, key=lambda f: f[1])
    negative = sum(int(np.any(p["values"] < 0)) for p in prog)
    # The program's ends may hold values below 0 (every sign "+/-"), a circuit scipy's coordinates cannot reach:
    # the deepest end of values all at or above 0 too.
    physical = min(c for (label, c) in found if not label.startswith("program") or
                   not np.any(prog[int(label.split()[-1])]["values"] < 0))
    # On exact data an end within rounding (EXACT_FLOOR) of 0 is at the deepest.
    margin = deepest * nv / (2 * len(freqs) - nv) + EXACT_FLOOR

    tag = f"[q{arcs} noise seed {noise_seed} start seed {start_seed}]"
    print(f"{tag} deepest chi2 {deepest:.10g} ({where}; scipy from the truth {from_truth / deepest:.6g}); program "
          f"ends with a value below 0: {negative}; measurably above: "
          f"beyond {1 + margin / deepest:.4f} x deepest; the program's chi2 recomputed here: largest relative "
          f"difference {mismatch:.2e}; ends with an exponent outside [0, 1]: {bad_a}")
    unsaid = said_at_deepest = above_at_deepest = 0
    for k, p in enumerate(prog):
        note = notes.get(k, "")
        says = any(s in note for s in SAYS_ABOVE)
        above = p["chi"] > deepest + margin
        at = p["chi"] <= deepest * 1.001 + EXACT_FLOOR
        unsaid += above and not says
        said_at_deepest += at and bool(note)
        above_at_deepest += at and says
        where_k = "measurably above" if above else "at the deepest" if at else "near"
        print(f"{tag} start {k}: program {p['chi'] / deepest:.6g} ({p['it']} it, {p['cpu']:.3f} s), scipy lm "
              f"{lm[k][0] / deepest:.6g} ({lm[k][2]} ev, {lm[k][1]:.1f} s), trf {trf[k][0] / deepest:.6g} "
              f"({trf[k][2]} ev, {trf[k][1]:.1f} s); {where_k}{', says so' if says else ''}; note: \"{note}\"")
    cpu = np.array([p["cpu"] for p in prog])
    lm_cpu = np.array([t for _, t, _ in lm])
    trf_cpu = np.array([t for _, t, _ in trf])
    best_scipy = np.minimum([c for c, _, _ in lm], [c for c, _, _ in trf])
    prog_chi = np.array([p["chi"] for p in prog])
    physical_hits = sum(int(p["chi"] <= physical * 1.001 + EXACT_FLOOR and not np.any(p["values"] < 0))
                        for p in prog)
    print(f"{tag} program at the deepest (0.1 %) {int(np.sum(prog_chi <= deepest * 1.001 + EXACT_FLOOR))} of "
          f"{count} ({physical_hits} with values at or above 0 within 0.1 % of the deepest such end, "
          f"{physical / deepest:.6g} x deepest), scipy lm {sum(c <= deepest * 1.001 + EXACT_FLOOR for c, _, _ in lm)}, "
          f"trf {sum(c <= deepest * 1.001 + EXACT_FLOOR for c, _, _ in trf)}; "
          f"program end over the better scipy end from the same start: median "
          f"{np.median((prog_chi + EXACT_FLOOR) / (best_scipy + EXACT_FLOOR)):.4g}, worst "
          f"{np.max((prog_chi + EXACT_FLOOR) / (best_scipy + EXACT_FLOOR)):.4g}; measurably above "
          f"without saying so: {unsaid} (goal 0); at the deepest: {said_at_deepest} with a note, "
          f"{above_at_deepest} of them saying the end may lie above (goal 0)")
    print(f"{tag} processor time per fit: program {np.mean(cpu):.3f} s, scipy lm {np.mean(lm_cpu):.1f} s, trf "
          f"{np.mean(trf_cpu):.1f} s; program / scipy lm {np.sum(cpu) / np.sum(lm_cpu):.4f}, program / trf "
          f"{np.sum(cpu) / np.sum(trf_cpu):.4f}")


if __name__ == "__main__":
    main()
