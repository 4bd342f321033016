#!/usr/bin/python3
"""An independent walk of the downhill simplex steps (ranking, reflection, expansion, contraction, shrink),
pinned in MinimisersTests.cpp: the evaluation count, best vertex and spread at the end, and how many steps
of each kind ran. Run: python3 simplex_reference.py
"""
import math

NP = 26


def minimise(f, start, ndim, mode, step, ftol, max_evaluations):
    calls = [0]

    def evaluate(p):
        calls[0] += 1
        return f(p)

    vertices = [list(start) + [0.0] * (NP - len(start)) for _ in range(ndim + 1)]
    for i in range(ndim):
        v = vertices[i][i]
        if mode == 2:
            vertices[i][i] = v + step
        else:
            vertices[i][i] = step if v == 0 else (1 + step) * v
    values = [evaluate(v) for v in vertices]
    kinds = {"reflect": 0, "expand": 0, "contract": 0, "shrink": 0}
    evaluations = 0
    psum = [sum(v[j] for v in vertices) for j in range(ndim)]

    def attempt(worst, factor):
        nonlocal evaluations
        fac1 = (1 - factor) / ndim
        fac2 = fac1 - factor
        trial = [0.0] * NP
        for j in range(ndim):
            trial[j] = psum[j] * fac1 - vertices[worst][j] * fac2
        evaluations += 1
        y = evaluate(trial)
        if y < values[worst]:
            values[worst] = y
            for j in range(ndim):
                psum[j] += trial[j] - vertices[worst][j]
                vertices[worst][j] = trial[j]
        return y

    while True:
        best = 0
        worst, second = (0, 1) if values[0] > values[1] else (1, 0)
        for i in range(ndim + 1):
            if values[i] < values[best]:
                best = i
            if values[i] > values[worst]:
                second, worst = worst, i
            elif values[i] > values[second] and i != worst:
                second = i
        ymax, ymin = values[worst], values[best]
        if ymax == 0 and ymin == 0:
            spread = None
            break
        spread = 2 * abs(ymax - ymin) / (abs(ymax) + abs(ymin))
        if spread < ftol or evaluations >= max_evaluations:
            break
        y = attempt(worst, -1.0)
        kinds["reflect"] += 1
        if y <= values[best]:
            attempt(worst, 2.0)
            kinds["expand"] += 1
        elif y >= values[second]:
            saved = values[worst]
            y = attempt(worst, 0.5)
            kinds["contract"] += 1
            if y >= saved:
                kinds["shrink"] += 1
                for k in range(ndim + 1):
                    if k != best:
                        for j in range(ndim):
                            vertices[k][j] = (vertices[k][j] + vertices[best][j]) / 2
                        values[k] = evaluate(vertices[k])
                evaluations += ndim
                psum = [sum(v[j] for v in vertices) for j in range(ndim)]
    return evaluations, calls[0], best + 1, vertices[best][:ndim], values[best], spread, kinds


def main():
    cases = (
        ("kinked", lambda p: abs(p[0] - 1) + 2 * abs(p[1] + 0.5) + p[2] * p[2] + 0.1 * p[3], [3.0, 1.0, -2.0, 7.0],
         3, 1, 0.1, 1e-9, 300),
        ("quadratic additive", lambda p: (p[0] - 1) ** 2 + 10 * (p[1] + 2) ** 2 + 0.3 * p[0] * p[1],
         [0.0, 0.0], 2, 2, 0.5, 1e-12, 500),
        ("square roots", lambda p: math.sqrt(abs(p[0] - 1)) + math.sqrt(abs(p[1] - 2)), [3.0, 1.0], 2, 1, 0.1,
         1e-9, 300),
    )
    for name, f, start, ndim, mode, step, ftol, budget in cases:
        e, calls, best, vertex, value, spread, kinds = minimise(f, start, ndim, mode, step, ftol, budget)
        print(name)
        print("    evaluations %d calls %d best %d value %.17g spread %s" % (e, calls, best, value,
                                                                            "%.17g" % spread if spread is not None else "not set (both 0)"))
        print("    vertex {%s}" % ", ".join("%.17g" % v for v in vertex))
        print("    kinds", kinds)


if __name__ == "__main__":
    main()
