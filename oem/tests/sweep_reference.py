#!/usr/bin/env python3
"""Reference currents of sweeps on the simulated default cell, for
SweepsRecordTheMeanOfTheExactCurrentOverTheirWindows in OndlibRunTests.cpp and (the app case)
ACvOnTheSimulatedCellRecordsTheMeanCurrentOfEachWindowAtTheRampsPotential in
src/app/tests/SimulatedCellAppTests.cpp.

The cell and its solution are those of cell_reference.py beside this file (the exact integral of
semi-infinite diffusion, Butler-Volmer, the double layer charged through Ru, the background's Rct), from
rest, with the working electrode driven along a ramp that starts with the technique: 0.1 V -> 0.35 V ->
0.1 V at the scan rate. The instrument samples the ramp on its time stamps (whole time bases from the
technique's start): a first point on the first stamp at or after 50 us, then on the first stamp at or
after each recording step of sweep counted from each vertex, and at each vertex. A point's current is the
mean of the cell's current over its window, the fraction [begin, end] of the time since the point before
(the technique's start for the first point), here the charge passed there (the current integrated by the
trapezoidal rule on the solution's grid, which holds every window's ends) over its length; with no
averaging, the current at the point.

The script solves each ramp twice, the second time with every time step halved, prints the largest
relative change of the pinned values (at most 1e-4 is asked for; where a current passes through zero, of a
quarter of the sweep's largest) and the values of the finer solution to pin: for each case the points
every 20 mV of sweep and the first point.

Run with numpy and scipy: python3 oem/tests/sweep_reference.py (a few minutes)
"""
import math

import numpy as np
import cell_reference as cell

F32 = lambda x: float(np.float32(x))  # the kernel parameters are singles

LEVELS = [F32(0.1), F32(0.35), F32(0.1)]
FIRST_POINT = 5e-5
# The stamps count single-precision time bases: a time within this share of itself past a stamp is it.
SINGLE_TIME_RELATIVE = 4e-7
VERTEX_SHARE = 0.01


def ramp(rate):
    times = [0.0]
    for k in range(1, len(LEVELS)):
        times.append(times[-1] + abs(LEVELS[k] - LEVELS[k - 1]) / rate)

    def at(t):
        k = min(max(int(np.searchsorted(times, t, side="left")), 1), len(times) - 1)
        return LEVELS[k - 1] + (LEVELS[k] - LEVELS[k - 1]) * (t - times[k - 1]) / (times[k] - times[k - 1])

    return times, at


def stamp(t, tb):
    x = t / tb
    return max(0, math.ceil(x - 1e-3 - SINGLE_TIME_RELATIVE * abs(x))) * tb


def sample_times(rate, step, tb):
    """The points' times: the first one, then the grid of each segment and its vertex."""
    times, _ = ramp(rate)
    samples = [math.ceil(FIRST_POINT / tb - 1e-3) * tb]
    for k in range(1, len(LEVELS)):
        start, vertex = times[k - 1], times[k]
        interval = step / rate
        j = 1
        while True:
            # The next grid step beyond the last point.
            last = samples[-1]
            j = max(j, math.floor((last - start) / interval + SINGLE_TIME_RELATIVE * last / interval + 1e-6) + 1)
            due = start + j * interval
            if due >= vertex - VERTEX_SHARE * interval:
                due = vertex
            s = stamp(due, tb)
            if s <= last + 1e-3 * tb:
                s = math.ceil((last + tb) / tb - 1e-3) * tb
            samples.append(s)
            if due == vertex:
                break
    return samples


def solve(rate, required, fraction, longest, first):
    """The current and the charge since the start on a graded grid through every required time."""
    vertex_times, at = ramp(rate)
    wanted = sorted(set(round(x, 12) for x in list(required) + vertex_times if x > 0))
    t = cell.time_grid(wanted, fraction, longest, first)
    current = cell.solve_cell(t, at)
    charge = np.concatenate([[0.0], np.cumsum(0.5 * (current[1:] + current[:-1]) * np.diff(t))])
    return t, current, charge


def windows(samples, begin, end):
    out, last = [], 0.0
    for s in samples:
        out.append((last + begin * (s - last), last + end * (s - last)))
        last = s
    return out


def means(solution, wins):
    t, current, charge = solution

    def node(x):
        k = int(np.argmin(np.abs(t - x)))
        assert abs(t[k] - x) < 1e-11, x
        return k

    out = []
    for a, b in wins:
        if b - a < 1e-12:
            out.append(current[node(b)])
        else:
            out.append((charge[node(b)] - charge[node(a)]) / (b - a))
    return np.array(out)


# name, scan rate (V/s), recording step (V), window [begin, end] (no averaging: [1, 1]), time base (s)
CASES = [
    ("cv 1 V/s every 1 mV, 50-100 % (and PDYN)", 1.0, 0.001, 0.5, 1.0, 2e-5),
    ("cv 1 V/s every 5 mV, 50-100 %", 1.0, 0.005, 0.5, 1.0, 2e-5),
    ("cv 1 V/s every 1 mV, no averaging", 1.0, 0.001, 1.0, 1.0, 2e-5),
    ("lp 1 V/s every 1 mV, 80-100 %", 1.0, 0.001, 0.8, 1.0, 2e-5),
    ("cv linear 1 V/s every 1 mV, averaged", 1.0, 0.001, 0.0, 1.0, 2e-5),
    ("cv 0.1 V/s every 1 mV, 50-100 %", 0.1, 0.001, 0.5, 1.0, 2e-5),
    ("cv 0.1 V/s every 2 mV, 20-80 %", 0.1, 0.002, 0.2, 0.8, 2e-5),
    # The program's CV form: the time base it sends with averaging and auto range.
    ("app: cv 1 V/s every 1 mV, 50-100 %, time base 30 us", 1.0, 0.001, 0.5, 1.0, 3e-5),
]


def main():
    for rate in sorted(set(c[1] for c in CASES), reverse=True):
        cases = [c for c in CASES if c[1] == rate]
        plans = []
        for name, _, step, begin, end, tb in cases:
            samples = sample_times(F32(rate), F32(step), F32(tb))
            plans.append((name, samples, windows(samples, F32(begin), F32(end))))
        required = [x for _, s, w in plans for x in s + [y for ab in w for y in ab]]
        longest = 2e-6 / rate * 10
        coarse = solve(F32(rate), required, 0.02, longest, 1e-9)
        fine = solve(F32(rate), required, 0.01, longest / 2, 5e-10)
        for name, samples, wins in plans:
            mc, mf = means(coarse, wins), means(fine, wins)
            scale = np.maximum(np.abs(mf), 0.25 * np.max(np.abs(mf)))
            print(f"{name}: {len(samples)} points; steps halved change them by "
                  f"{np.max(np.abs(mf - mc) / scale):.1e} (at most)")
            assert np.max(np.abs(mf - mc) / scale) <= 1e-4
            step = [c[2] for c in cases if c[0] == name][0]
            every = max(1, round(0.02 / step))
            pinned = [k for k in range(len(samples)) if k % every == 0 or k == len(samples) - 1]
            print("    " + " ".join(f"{{{samples[k]:.9g}, {mf[k]:.7e}}}," for k in pinned))


if __name__ == "__main__":
    main()
