#!/usr/bin/env python3
"""Reference currents of the simulated default cell after a potential step from rest, for
PotentialStepOnTheDefaultCellIsTheSameAtEveryRecordingInterval in OndlibRunTests.cpp and (the step to
0.6 V, in mA) ACaOnTheSimulatedCellRecordedEveryMillisecondGivesTheReferenceCurrents in
src/app/tests/SimulatedCellAppTests.cpp.

The cell (ondlib/Cell.h, TCellParams' defaults): WE - Ru - node Edl, with the double layer Cdl, the
background Rct (resting at Erest) and the couple O + e <-> R (Butler-Volmer, equal diffusion
coefficients, semi-infinite diffusion, only R in the bulk) from the node to the reference. At t = 0 the
cell rests (Edl = Erest, bulk concentrations everywhere) and the working electrode is stepped to E.

Solved here by another route than the simulator's grid: the surface concentration of O is the exact
integral of semi-infinite diffusion over the production rate v of O,
    c_O(0, t) = 1 / sqrt(pi D) * int_0^t v(s) / sqrt(t - s) ds,    c_R(0, t) = C_R - c_O(0, t),
with v piecewise linear between the time nodes and the kernel integrated exactly (product integration);
Butler-Volmer gives v from Edl and the surface concentrations; the double layer
    Cdl dEdl/dt = (E - Edl) / Ru - n F A v - (Edl - Erest) / Rct
takes second-order backward differences on a graded time grid. The current is (E - Edl) / Ru.
The script solves each step twice, the second time with every time step cut four times, prints the
largest relative change (at most 4e-4 is asked for) and the values of the finer solution to pin.

Run with numpy and scipy: python3 oem/tests/cell_reference.py
"""
import numpy as np
from scipy.optimize import brentq

FARADAY = 96485.33212
GAS = 8.314462618

# TCellParams' defaults.
RU, CDL, RCT, EREST = 100.0, 10e-6, 1e4, 0.1
E0, K0, ALPHA, N = 0.2, 1.0, 0.5, 1.0
D, AREA, CRED, COX, TEMP = 1e-5, 0.0707, 1e-6, 0.0, 298.15

NF_RT = N * FARADAY / (GAS * TEMP)
NFA = N * FARADAY * AREA
CTOT = COX + CRED
SQRT_PI_D = np.sqrt(np.pi * D)

# The times the test compares (s): the first point of a step (50 us, then the next 20 us time stamp),
# the double layer's charging, the coupled decay and a late point.
TIMES = [6e-5, 1e-3, 2e-3, 4e-3, 6e-3, 8e-3, 10e-3, 60e-3]
STEPS = [0.6, 0.25]  # V: diffusion-limited, and near E0 where the kinetics and the ohmic drop share the control


def time_grid(times, fraction, longest, first):
    """Nodes from 0 through every time of `times`: steps of `fraction` of the time elapsed, at least
    `first`, at most `longest`, growing by no more than 20 % from one to the next."""
    t = [0.0]
    h = first
    for end in times:
        while t[-1] < end * (1 - 1e-12):
            step = min(max(first, fraction * t[-1]), longest, h * 1.2)
            left = end - t[-1]
            if left <= 1.5 * step:
                k = int(np.ceil(left / step - 1e-9))
                step = left / k
                for _ in range(k):
                    t.append(t[-1] + step)
                t[-1] = end
            else:
                t.append(t[-1] + step)
            h = step
    return np.array(t)


def rates(e):
    eta = e - E0
    return K0 * np.exp(-ALPHA * NF_RT * eta), K0 * np.exp((1 - ALPHA) * NF_RT * eta)  # kf (O -> R), kb


def solve_cell(t, potential):
    """The cell from rest on the time nodes t with the working electrode at potential(t) (a step from
    t = 0+, or a ramp): its currents (E - Edl) / Ru at the nodes."""
    v = np.zeros(len(t))
    edl = np.zeros(len(t))
    current = np.zeros(len(t))
    edl[0] = EREST
    kf, kb = rates(EREST)
    v[0] = kb * CRED - kf * COX
    for m in range(1, len(t)):
        # Weights of v at the nodes for the kernel 1/sqrt(t_m - s), v linear on each interval; written
        # without the differences of large powers that lose digits.
        a = t[m] - t[1:m + 1]
        b = t[m] - t[0:m]
        h = b - a
        sa, sb = np.sqrt(a), np.sqrt(b)
        w_left = (2.0 / 3.0) * (h + sa * (sb - sa)) / (sa + sb)
        w_right = (2.0 / 3.0) * (h + sb * (sb - sa)) / (sa + sb)
        known = np.dot(w_left, v[0:m]) + np.dot(w_right[:-1], v[1:m])
        w_now = w_right[-1]
        dt = t[m] - t[m - 1]
        if m >= 2:
            r = dt / (t[m - 1] - t[m - 2])
            a0 = (1 + 2 * r) / (1 + r)
            history = -(1 + r) * edl[m - 1] + r * r / (1 + r) * edl[m - 2]
        else:
            a0, history = 1.0, -edl[m - 1]
        e_now = potential(t[m])

        def production(e):
            kf, kb = rates(e)
            return (kb * CTOT - (kb + kf) * (COX + known / SQRT_PI_D)) / (1 + (kb + kf) * w_now / SQRT_PI_D)

        def residual(e):
            return CDL * (a0 * e + history) / dt - ((e_now - e) / RU - NFA * production(e) - (e - EREST) / RCT)

        lo, hi = edl[m - 1] - 0.05, edl[m - 1] + 0.05
        while residual(lo) > 0:
            lo -= 0.1
        while residual(hi) < 0:
            hi += 0.1
        edl[m] = brentq(residual, lo, hi, xtol=1e-15, rtol=1e-15, maxiter=200)
        v[m] = production(edl[m])
        current[m] = (e_now - edl[m]) / RU
    current[0] = (potential(0.0) - edl[0]) / RU
    return current


def step_currents(e_step, fraction, longest, first):
    t = time_grid(TIMES, fraction, longest, first)
    current = solve_cell(t, lambda _: e_step)
    return np.array([current[np.argmin(np.abs(t - x))] for x in TIMES])


def main():
    results = {}
    for e_step in STEPS:
        coarse = step_currents(e_step, 0.02, 2e-5, 1e-9)
        fine = step_currents(e_step, 0.005, 5e-6, 2.5e-10)
        change = np.max(np.abs(fine / coarse - 1))
        print(f"step to {e_step} V: steps cut 4x change the currents by {change:.1e} (relative, at most)")
        assert change <= 4e-4
        results[e_step] = fine
    print("time (s), current (A) after a step to", ", ".join(f"{e} V" for e in STEPS))
    for k, x in enumerate(TIMES):
        print(f"{{{x:g}, " + ", ".join(f"{results[e][k]:.7e}" for e in STEPS) + "},")


if __name__ == "__main__":
    main()
