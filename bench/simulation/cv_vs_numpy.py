#!/usr/bin/env python3
"""Times the CV simulation engine against an independent numpy implementation of the same quadratic scheme
(run by hand; needs Debian's python3-numpy). Both simulate built-in example 1 ("E", DLSI: a one-electron
reduction, E0 0.2 V, k0 0.001 cm/s, alpha 0.5, DA 1e-5 and DB 5e-6 cm2/s, 0.01 mol/L, r 0.1 cm, 25 C, 0.1 V/s
from 0.5 to -0.3 V and back) on 100 000 points: at every step the surface concentrations are the sums of all
earlier currents against the diffusion kernel's weights (two dot products), then the Butler-Volmer law gives
the new current. The engine's "E" should take at most 0.2 x numpy's time and its "EEEEE" at most 5 x its "E".

    python3 bench/simulation/cv_vs_numpy.py build/bench/simulation_bench [points]
"""
import math
import subprocess
import sys
import time

import numpy as np

FARADAY = 96485.3399
GAS = 8.314


def simulate_e(points):
    f32 = np.float32
    e0, k0, af = float(f32(0.2)), float(f32(0.001)), float(f32(0.5))
    da, db, ca0 = float(f32(1e-5)), float(f32(5e-6)), float(f32(0.01)) * float(f32(0.001))
    ca0 = float(f32(ca0))
    radius, temp = float(f32(0.1)), float(f32(25))
    e1, e2, rate = float(f32(0.5)), float(f32(-0.3)), -float(f32(0.1))
    per_scan = points // 2 + 1
    sweep = abs((e2 - e1) / rate)
    dt = sweep / (per_scan - 1)
    n = 2 * (per_scan - 1)  # the run ends where the second sweep ends
    t = np.arange(n) * dt
    c = np.trunc(t / sweep)
    tau = t - c * sweep
    ewe = np.where(c % 2 == 0, e1 + rate * tau, e2 - rate * tau)
    area = float(f32(math.pi * radius * radius))
    fa = FARADAY * area
    zf = -FARADAY / (GAS * (temp + 273.15))

    def weights(d):
        k = 4 * t**1.5 / (3 * math.sqrt(math.pi * d))
        w = np.zeros(n - 1)
        w[1:] = k[2:] - 2 * k[1:-1] + k[:-2]
        return k[1], w

    k1a, wa = weights(da)
    k1p, wp = weights(db)
    current = np.zeros(n)
    for m in range(1, n):
        past = current[m - 1 : 0 : -1]
        sa = np.dot(past, wa[1:m]) / dt
        sself = np.dot(past, wp[1:m]) / dt
        theta = math.exp(zf * (ewe[m] - e0))
        kf = k0 * theta**af
        diag = (1 / kf + (k1p / theta + k1a) / dt) / -1
        rhs = fa * ca0 - sa / -1 + (0 - sself / -1) / theta
        current[m] = rhs / diag
    return current * 1000


def main():
    points = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    start = time.process_time()
    wall = time.perf_counter()
    current = simulate_e(points)
    numpy_cpu = time.process_time() - start
    numpy_s = time.perf_counter() - wall
    print(f"numpy E {points}: {numpy_s:.3f} s elapsed, {numpy_cpu:.3f} s processor, peak {current.min():.9g} mA")
    if len(sys.argv) > 1:
        out = subprocess.run([sys.argv[1], "--benchmark_filter=100k", f"--cv_points={points}"],
                             capture_output=True, text=True).stdout
        lines = {l.split(":")[0]: l for l in out.splitlines() if l.startswith("cv-")}
        for line in lines.values():
            print(line)
        ours_e, ours_e_cpu = float(lines["cv-E"].split()[1]), float(lines["cv-E"].split()[4])
        ours_5, ours_5_cpu = float(lines["cv-EEEEE"].split()[1]), float(lines["cv-EEEEE"].split()[4])
        peak = float(lines["cv-E"].split("peak ")[1].split()[0])
        print(f"E against numpy: {ours_e / numpy_s:.3f} elapsed, {ours_e_cpu / numpy_cpu:.3f} processor (goal <= 0.2)")
        print(f"EEEEE against E: {ours_5 / ours_e:.2f} elapsed, {ours_5_cpu / ours_e_cpu:.2f} processor (goal <= 5)")
        print(f"peak current relative difference: {abs(peak - current.min()) / abs(current.min()):.1e}")


if __name__ == "__main__":
    main()
