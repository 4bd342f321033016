// Linear solvers against Eigen's partial-pivot LU, and the root finders on closed forms.
#include "numerics/VrMathSolvers.h"
#include "numerics/VrRandom.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

using namespace lu::numerics;

namespace {

// A random 6 x 6 system made well conditioned by a dominant diagonal.
DMatrix RandomSystemMatrix(TRandomGenerator& g) {
    DMatrix a(6, DVector(6));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            a[i][j] = 2 * g.Next() - 1 + (i == j ? 4 : 0);
    return a;
}

Eigen::MatrixXd ToEigen(const DMatrix& a) {
    Eigen::MatrixXd m(a.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a.size(); ++j)
            m(i, j) = a[i][j];
    return m;
}

} // namespace

TEST(MathSolvers, RefusalsAndSingularMatrices) {
    DMatrix one{{2}};
    DVector b1{1};
    EXPECT_FALSE(vrGaussJordan(one, b1));
    EXPECT_FALSE(SolveTridiagonal(one, b1));
    DMatrix ragged{{1, 2}, {3}};
    DVector b2{1, 1};
    EXPECT_FALSE(vrGaussJordan(ragged, b2)); // short row: no over-read

    DMatrix singular{{1, 2}, {2, 4}};
    EXPECT_FALSE(vrGaussJordan(singular, b2));

    DMatrix zeroDet{{1, 2}, {2, 4}};
    DVector r{3, 4};
    EXPECT_FALSE(Solve2x2(zeroDet, r));
    EXPECT_EQ(r, (DVector{3, 4}));
    DMatrix m2{{2, 1}, {1, 3}};
    ASSERT_TRUE(Solve2x2(m2, r));
    EXPECT_DOUBLE_EQ(r[0], 1.0);
    EXPECT_DOUBLE_EQ(r[1], 1.0);

    // Crout fails only on a row of zeros; a merely singular matrix gets 1e-20 on the diagonal.
    IVector pivots{7};
    std::string message;
    DMatrix zeroRow{{1, 2}, {0, 0}};
    EXPECT_FALSE(CroutDecompose(zeroRow, 2, pivots, message, 255));
    EXPECT_EQ(message, "Singular matrix in routine ludcmp");
    EXPECT_TRUE(pivots.empty());
    EXPECT_FALSE(CroutDecompose(zeroRow, 2, pivots, message, 8));
    EXPECT_EQ(message, "Singular");
    DMatrix lu{{1, 2}, {2, 4}};
    ASSERT_TRUE(CroutDecompose(lu, 2, pivots, message, 255));
    EXPECT_EQ(message, "");
    EXPECT_EQ(lu[1][1], 1e-20);
}

TEST(MathSolvers, TridiagonalKeepsTheNormalisedSuperdiagonal) {
    DMatrix a{{2, 1, 0}, {1, 2, 1}, {0, 1, 2}};
    DVector d{4, 8, 8}; // solution (1, 2, 3)
    ASSERT_TRUE(SolveTridiagonal(a, d));
    EXPECT_NEAR(d[0], 1, 1e-15);
    EXPECT_NEAR(d[1], 2, 1e-15);
    EXPECT_NEAR(d[2], 3, 1e-15);
    EXPECT_EQ(a[0][1], 0.5);
    EXPECT_DOUBLE_EQ(a[1][2], 1 / 1.5);
    DMatrix zero{{0, 1}, {1, 2}};
    DVector d2{1, 1};
    EXPECT_FALSE(SolveTridiagonal(zero, d2));
}

TEST(MathSolvers, RandomSystemsAgreeWithEigen) {
    TRandomGenerator g(31);
    for (int trial = 0; trial < 5; ++trial) {
        const DMatrix a = RandomSystemMatrix(g);
        DVector b(6);
        for (double& v : b)
            v = 10 * g.Next() - 5;
        const Eigen::PartialPivLU<Eigen::MatrixXd> ref(ToEigen(a));
        const Eigen::VectorXd x = ref.solve(Eigen::Map<const Eigen::VectorXd>(b.data(), 6));
        const Eigen::MatrixXd inv = ref.inverse();

        DMatrix gj = a;
        DVector xb = b;
        ASSERT_TRUE(vrGaussJordan(gj, xb));
        DMatrix crout = a;
        DVector xc = b;
        IVector pivots;
        std::string message;
        ASSERT_TRUE(CroutDecompose(crout, 6, pivots, message, 255));
        CroutSolve(crout, 6, pivots, xc);

        // The complex elimination on the same matrix with imaginary parts -1, 0, 1 added.
        CMatrix ca(6, CVector(6));
        CVector cb(6);
        Eigen::MatrixXcd ea(6, 6);
        Eigen::VectorXcd eb(6);
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j) {
                ca[i][j] = {a[i][j], (i + j) % 3 - 1.0};
                ea(i, j) = {ca[i][j].Re, ca[i][j].Im};
            }
            cb[i] = {b[i], 0.5 * b[i]};
            eb(i) = {cb[i].Re, cb[i].Im};
        }
        const Eigen::VectorXcd cx = ea.partialPivLu().solve(eb);
        const Eigen::MatrixXcd cinv = ea.partialPivLu().inverse();
        ASSERT_TRUE(ComplexGaussJordan(ca, cb));

        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(xb[i], x(i), 1e-12);
            EXPECT_NEAR(xc[i], x(i), 1e-12);
            EXPECT_NEAR(cb[i].Re, cx(i).real(), 1e-12);
            EXPECT_NEAR(cb[i].Im, cx(i).imag(), 1e-12);
            for (int j = 0; j < 6; ++j) {
                EXPECT_NEAR(gj[i][j], inv(i, j), 1e-12);
                EXPECT_NEAR(ca[i][j].Re, cinv(i, j).real(), 1e-12);
                EXPECT_NEAR(ca[i][j].Im, cinv(i, j).imag(), 1e-12);
            }
        }
    }
}

TEST(MathSolvers, BracketRootWidening) {
    int calls = 0;
    const TScalarFunction linear = [&calls](void*, double x) {
        ++calls;
        return x - 10;
    };
    double a = 0, b = 20;
    EXPECT_TRUE(BracketRoot(linear, nullptr, a, b));
    EXPECT_EQ(calls, 2); // opposite signs at once
    EXPECT_EQ(b, 20.0);

    // A zero value counts as positive: f(a) = 0 and f(b) > 0 are of one sign, so it widens.
    calls = 0;
    a = 10;
    b = 11;
    EXPECT_TRUE(BracketRoot(linear, nullptr, a, b));
    EXPECT_EQ(calls, 3);
    EXPECT_DOUBLE_EQ(a, 10 - 1.6);

    // Widening by 1.6 times the width on the side of the smaller |f|: 0..1 -> b = 2.6 -> 5.16 -> ...
    calls = 0;
    a = 0;
    b = 1;
    EXPECT_TRUE(BracketRoot(linear, nullptr, a, b));
    EXPECT_EQ(a, 0.0);
    EXPECT_GT(b, 10.0);

    const TScalarFunction positive = [&calls](void*, double x) {
        ++calls;
        return 1 + x * x;
    };
    calls = 0;
    a = -1;
    b = 2;
    EXPECT_FALSE(BracketRoot(positive, nullptr, a, b));
    EXPECT_EQ(calls, 52);
    a = b = 1;
    EXPECT_FALSE(BracketRoot(positive, nullptr, a, b));
}

TEST(MathSolvers, BisectRoot) {
    int calls = 0;
    const TScalarFunction atOne = [&calls](void*, double x) {
        ++calls;
        return x - 1;
    };
    double root = 9;
    EXPECT_TRUE(BisectRoot(atOne, nullptr, root, 0, 2, 1e-12));
    EXPECT_EQ(root, 1.0);
    EXPECT_EQ(calls, 3); // two ends and the first midpoint

    const TScalarFunction cube = [](void*, double x) { return x * x * x - 2; };
    EXPECT_TRUE(BisectRoot(cube, nullptr, root, 0, 3, 1e-9));
    EXPECT_NEAR(root, std::cbrt(2.0), 1e-9);
    EXPECT_FALSE(BisectRoot(cube, nullptr, root, 2, 3, 1e-9)); // equal signs

    calls = 0;
    const TScalarFunction counted = [&calls](void*, double x) {
        ++calls;
        return x * x * x - 2;
    };
    EXPECT_FALSE(BisectRoot(counted, nullptr, root, 0, 3, 0)); // tolerance never reached
    EXPECT_EQ(calls, 42);
    EXPECT_NEAR(root, std::cbrt(2.0), 1e-10);
}

TEST(MathSolvers, JacobianAndNewton) {
    const TResidualFunction f = [](const DVector& x, int32_t, void*, DVector& r) {
        r[0] = x[0] * x[0];
        r[1] = 3 * x[1];
    };
    DVector x{2, 0}, f0(2);
    f(x, 2, nullptr, f0);
    DMatrix jac(2, DVector(2));
    FdJacobian(x, 2, nullptr, f0, f, jac);
    EXPECT_EQ(x, (DVector{2, 0}));
    EXPECT_NEAR(jac[0][0], 4 + 2e-4, 1e-9); // step 1e-4 |x| = 2e-4
    EXPECT_NEAR(jac[1][1], 3, 1e-9);        // step 1e-4 at 0
    EXPECT_EQ(jac[0][1], 0.0);

    // x^2 + y^2 = 4, x = y.
    const TSystemFunction circle = [](const DVector& v, int32_t, void*, DVector& r, DMatrix& j) {
        r[0] = v[0] * v[0] + v[1] * v[1] - 4;
        r[1] = v[0] - v[1];
        j[0] = {2 * v[0], 2 * v[1]};
        j[1] = {1, -1};
    };
    DVector s{1, 0.5};
    ASSERT_TRUE(NewtonSolve(50, s, 2, nullptr, 1e-14, 1e-14, circle));
    EXPECT_NEAR(s[0], std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(s[1], std::sqrt(2.0), 1e-12);

    // Trials that run out, and no trial at all, are failures.
    DVector t{1, 0.5};
    EXPECT_FALSE(NewtonSolve(2, t, 2, nullptr, 0, 0, circle));
    EXPECT_FALSE(NewtonSolve(0, t, 2, nullptr, 1, 1, circle));
    // A Jacobian with a row of zeros fails the decomposition.
    const TSystemFunction flat = [](const DVector&, int32_t, void*, DVector& r, DMatrix& j) {
        r = {1, 1};
        j[0] = {0, 0};
        j[1] = {1, 1};
    };
    EXPECT_FALSE(NewtonSolve(5, t, 2, nullptr, 0, 0, flat));
}
