#!/usr/bin/python3
"""Reference circle of the noisy-arc circle-fit test: the least-squares solution of
x^2 + y^2 + a x + b y + c = 0 over the test's points (the doubles it passes, exactly), solved in rational
arithmetic; centre (-a/2, -b/2), radius sqrt(a^2/4 + b^2/4 - c). Pinned in MeasurementToolsTests.cpp.
Run: python3 circle_reference.py"""
import math
from fractions import Fraction as F

pts = []
for i in range(20):
    t = 0.3 + 0.13 * i
    x = 3 + 5 * math.cos(t) + 0.05 * math.sin(7 * i)
    y = -1 + 5 * math.sin(t) + 0.04 * math.cos(5 * i)
    pts.append((F(x), F(y)))
rows = [(x, y, F(1)) for x, y in pts]
rhs = [-(x * x + y * y) for x, y in pts]
m = [[sum(r[i] * r[j] for r in rows) for j in range(3)] for i in range(3)]
v = [sum(r[i] * b for r, b in zip(rows, rhs)) for i in range(3)]
for k in range(3):  # Gauss-Jordan on the normal equations
    for i in range(3):
        if i != k:
            f = m[i][k] / m[k][k]
            m[i] = [a - f * b for a, b in zip(m[i], m[k])]
            v[i] -= f * v[k]
a, b, c = (v[i] / m[i][i] for i in range(3))
cx, cy = -a / 2, -b / 2
print(repr(float(cx)), repr(float(cy)), repr(math.sqrt(float(cx * cx + cy * cy - c))))
