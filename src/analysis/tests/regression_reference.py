#!/usr/bin/python3
"""Reference line of the noisy-data regression test, computed once in exact rational arithmetic (the
least-squares normal equations solved with fractions, the correlation from centred sums) and pinned in
LinearRegressionTests.cpp. Run: python3 regression_reference.py"""
from fractions import Fraction as F
from decimal import Decimal, getcontext

getcontext().prec = 30
xs = ["0.5", "1.25", "2.0", "3.5", "4.0", "5.75", "6.0", "7.5", "8.25", "9.0"]
ys = ["1.9", "3.4", "4.1", "7.6", "8.3", "12.1", "11.7", "15.9", "16.2", "18.8"]
x = [F(float(v)) for v in xs]  # the doubles the test passes, exactly
y = [F(float(v)) for v in ys]
n = len(x)
mx, my = sum(x) / n, sum(y) / n
sxx = sum((a - mx) ** 2 for a in x)
syy = sum((b - my) ** 2 for b in y)
sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
slope = sxy / sxx
offset = my - slope * mx
r2 = sxy * sxy / (sxx * syy)
r = Decimal(r2.numerator) / Decimal(r2.denominator)
print(float(slope), float(offset), float(r.sqrt()))
