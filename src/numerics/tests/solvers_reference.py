#!/usr/bin/python3
"""Reference values pinned in SolversTests.cpp, computed once with numpy/scipy.

The matrices are written out in full here and in the tests. Run: python3 solvers_reference.py
"""
import numpy as np
import scipy.linalg
import scipy.optimize


def fmt(v):
    return "%.17g" % v


def row(values):
    return "{" + ", ".join(fmt(v) for v in values) + "}"


# Needs row exchanges at the first and third columns (zero and tiny pivots on the diagonal).
PIVOTING = np.array([[0.0, 2.0, -1.0, 3.0],
                     [4.0, -1.0, 0.5, 2.0],
                     [-2.0, 3.0, 1e-9, -1.0],
                     [1.0, 0.25, 6.0, -3.0]])
PIVOTING_B = np.array([1.0, -2.0, 3.5, 0.75])

# A complex matrix with 0 at [0][0].
COMPLEX = np.array([[0 + 0j, 1 + 2j, -1 + 0.5j],
                    [3 - 1j, 0.5 + 0j, 2 + 2j],
                    [-1 + 1j, 2 - 3j, 0 + 1j]])
COMPLEX_B = np.array([1 + 1j, -2 + 0j, 0.5 - 3j])

# A tridiagonal system stored in a dense matrix whose entries outside the band are 99 (never read).
TRI_SUB = [1.0, -2.0, 0.5, 3.0, -1.0]
TRI_DIAG = [4.0, 5.0, -6.0, 7.0, 8.0, 3.0]
TRI_SUPER = [-1.0, 2.0, 1.5, -2.5, 0.25]
TRI_D = np.array([1.0, 2.0, 3.0, -4.0, 5.0, -6.0])

# Rows of very different sizes: implicit scaling picks other pivots than plain partial pivoting.
SCALED = np.array([[1.0, 1000.0, 2.0],
                   [2.0, 1.0, 3.0],
                   [5.0, 1.0, 100.0]])
SCALED_B = np.array([1.0, 2.0, 3.0])


def newton_system(v):
    x, y, z = v
    return [x * x + y * y + z * z - 9, x * y - z - 1, np.exp(x) - y - 2]


def main():
    print("2 x 2: solve [[3, -2], [1.5, 4]] x = [1, -7]:", row(np.linalg.solve([[3, -2], [1.5, 4]], [1, -7])))

    print("pivoting system: solution", row(np.linalg.solve(PIVOTING, PIVOTING_B)))
    print("pivoting system: inverse")
    for r in np.linalg.inv(PIVOTING):
        print("   ", row(r) + ",")

    print("complex system: solution (re, im)")
    for v in np.linalg.solve(COMPLEX, COMPLEX_B):
        print("    {%s, %s}," % (fmt(v.real), fmt(v.imag)))
    print("complex system: inverse (re, im) by rows")
    for r in np.linalg.inv(COMPLEX):
        print("    {" + ", ".join("{%s, %s}" % (fmt(v.real), fmt(v.imag)) for v in r) + "},")

    ab = np.zeros((3, 6))
    ab[0, 1:] = TRI_SUPER
    ab[1, :] = TRI_DIAG
    ab[2, :-1] = TRI_SUB
    print("tridiagonal: solve_banded", row(scipy.linalg.solve_banded((1, 1), ab, TRI_D)))

    # Crout's implicit scaling pivots as plain partial pivoting does on the row-scaled matrix D A.
    scale = 1 / np.max(np.abs(SCALED), axis=1)
    lu, piv = scipy.linalg.lu_factor(np.diag(scale) @ SCALED)
    perm = np.arange(3)
    for j, p in enumerate(piv):
        perm[[j, p]] = perm[[p, j]]
    dp = scale[perm]
    lower = np.tril(lu, -1) + np.eye(3)
    upper = np.triu(lu)
    # A = P D'^-1 L' U' with D' = diag(scale[perm]): L = D'^-1 L' D' (unit lower), U = D'^-1 U'.
    l_a = np.diag(1 / dp) @ lower @ np.diag(dp)
    u_a = np.diag(1 / dp) @ upper
    print("scaled LU: pivots", list(piv))
    print("scaled LU: factors packed by rows")
    for r in np.tril(l_a, -1) + u_a:
        print("   ", row(r) + ",")
    print("scaled LU: lu_factor of A itself pivots", list(scipy.linalg.lu_factor(SCALED)[1]))
    print("scaled LU: solution", row(np.linalg.solve(SCALED, SCALED_B)))

    root = scipy.optimize.fsolve(newton_system, [1.0, 1.0, 1.0], xtol=1e-14)
    print("fsolve from (1, 1, 1):", row(root), "residuals", row(newton_system(root)))

    for name, f, a, b in (("x^3 - 2x - 5", lambda x: x ** 3 - 2 * x - 5, 2.0, 3.0),
                          ("cos x - x", lambda x: np.cos(x) - x, 0.0, 1.0),
                          ("exp(-x) - 0.2", lambda x: np.exp(-x) - 0.2, 0.0, 5.0)):
        print("brentq", name, fmt(scipy.optimize.brentq(f, a, b, xtol=1e-15)))


if __name__ == "__main__":
    main()
