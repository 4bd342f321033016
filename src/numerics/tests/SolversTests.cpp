// Linear solvers against Eigen's partial-pivot LU and numpy/scipy values (solvers_reference.py), the root
// finders on closed forms and scipy roots.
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
    // The entries are drawn row by row, so one matrix uses 36 values of g and the caller's right
    // side takes the next ones. With a draw u an off-diagonal entry is 2u - 1 and a diagonal one
    // 2u + 3.
    DMatrix a(6, DVector(6));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            a[i][j] = 2 * g.Next() - 1 + (i == j ? 4 : 0);
    return a;
}

// Copies entry by entry because the rows of a DMatrix are separate vectors, while Eigen keeps one
// block in column order. The row count serves for both dimensions, so a must be square.
Eigen::MatrixXd ToEigen(const DMatrix& a) {
    Eigen::MatrixXd m(a.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a.size(); ++j)
            m(i, j) = a[i][j];
    return m;
}

} // namespace

// The failing calls come first and share right sides where the refusal depends on the matrix
// alone. The solvers write their results over their arguments, so a matrix is declared anew when
// its starting values matter.
TEST(MathSolvers, RefusalsAndSingularMatrices) {
    // 2 x = 1 has the solution 0.5, yet both solvers turn a 1 x 1 system down: the refusal is
    // about size, not about singularity.
    DMatrix one{{2}};
    DVector b1{1};
    EXPECT_FALSE(vrGaussJordan(one, b1));
    EXPECT_FALSE(SolveTridiagonal(one, b1));
    DMatrix ragged{{1, 2}, {3}};
    DVector b2{1, 1};
    EXPECT_FALSE(vrGaussJordan(ragged, b2)); // short row: no over-read

    // Row 1 is twice row 0, so elimination leaves a row without a pivot.
    DMatrix singular{{1, 2}, {2, 4}};
    EXPECT_FALSE(vrGaussJordan(singular, b2));

    // The determinant is 1 * 4 - 2 * 2 = 0. On refusal r must stay as it was, and the next solve
    // relies on that because it takes the same r as its right side.
    DMatrix zeroDet{{1, 2}, {2, 4}};
    DVector r{3, 4};
    EXPECT_FALSE(Solve2x2(zeroDet, r));
    EXPECT_EQ(r, (DVector{3, 4}));
    // Determinant 2 * 3 - 1 * 1 = 5, and with r = (3, 4) the solution is (1, 1), since 2 + 1 = 3
    // and 1 + 3 = 4.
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
    // The vector went in holding a 7, so an empty one shows that a failure clears the pivots
    // instead of leaving stale ones.
    EXPECT_TRUE(pivots.empty());
    // The last argument limits the length of the message: 8 keeps the first eight characters,
    // which are exactly the first word.
    EXPECT_FALSE(CroutDecompose(zeroRow, 2, pivots, message, 8));
    EXPECT_EQ(message, "Singular");
    // Whichever row becomes the pivot row, the last diagonal entry comes out as exactly 0: 4 - 2 *
    // 2, or 2 - 0.5 * 4. That exact zero is what gets replaced.
    DMatrix lu{{1, 2}, {2, 4}};
    ASSERT_TRUE(CroutDecompose(lu, 2, pivots, message, 255));
    // The string still held "Singular" from the call before, so success has to empty it.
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
    // The elimination divides each superdiagonal entry by its pivot and stores it in a. The first
    // is 1 / 2 = 0.5; the second pivot is 2 - 1 * 0.5 = 1.5, which gives 1 / 1.5.
    EXPECT_EQ(a[0][1], 0.5);
    EXPECT_DOUBLE_EQ(a[1][2], 1 / 1.5);
    // This matrix is regular (determinant -1), but its first pivot is 0 and the tridiagonal solver
    // does not exchange rows, so it must refuse.
    DMatrix zero{{0, 1}, {1, 2}};
    DVector d2{1, 1};
    EXPECT_FALSE(SolveTridiagonal(zero, d2));
}

TEST(MathSolvers, RandomSystemsAgreeWithEigen) {
    // The fixed seed makes the five systems the same on each run.
    TRandomGenerator g(31);
    for (int trial = 0; trial < 5; ++trial) {
        const DMatrix a = RandomSystemMatrix(g);
        DVector b(6);
        for (double& v : b)
            v = 10 * g.Next() - 5;
        // The reference is taken from the const matrix a. The solvers below overwrite their
        // arguments, so each gets its own copies of a and b.
        const Eigen::PartialPivLU<Eigen::MatrixXd> ref(ToEigen(a));
        const Eigen::VectorXd x = ref.solve(Eigen::Map<const Eigen::VectorXd>(b.data(), 6));
        const Eigen::MatrixXd inv = ref.inverse();

        // After the call gj holds the inverse of a and xb the solution, so one elimination is
        // checked against two Eigen results.
        DMatrix gj = a;
        DVector xb = b;
        ASSERT_TRUE(vrGaussJordan(gj, xb));
        DMatrix crout = a;
        DVector xc = b;
        IVector pivots;
        std::string message;
        // CroutSolve needs both the factors left in crout and the row exchanges in pivots. It
        // turns the right side xc into the solution in place.
        ASSERT_TRUE(CroutDecompose(crout, 6, pivots, message, 255));
        CroutSolve(crout, 6, pivots, xc);

        // The complex elimination on the same matrix with imaginary parts -1, 0, 1 added.
        CMatrix ca(6, CVector(6));
        CVector cb(6);
        Eigen::MatrixXcd ea(6, 6);
        Eigen::VectorXcd eb(6);
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j) {
                // The imaginary part depends on (i + j) % 3: entry [0][0] gets -1, [0][1] gets 0
                // and [1][1] gets 1. The Eigen copy is filled from ca here, before the elimination
                // overwrites ca.
                ca[i][j] = {a[i][j], (i + j) % 3 - 1.0};
                ea(i, j) = {ca[i][j].Re, ca[i][j].Im};
            }
            cb[i] = {b[i], 0.5 * b[i]};
            eb(i) = {cb[i].Re, cb[i].Im};
        }
        const Eigen::VectorXcd cx = ea.partialPivLu().solve(eb);
        const Eigen::MatrixXcd cinv = ea.partialPivLu().inverse();
        // As in the real case, ca becomes the inverse and cb the solution, which is why cx and
        // cinv come from the separate Eigen copies.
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
    // f(0) = -10 and f(20) = 10, so the ends already bracket the root and must come back
    // unchanged.
    double a = 0, b = 20;
    EXPECT_TRUE(BracketRoot(linear, nullptr, a, b));
    EXPECT_EQ(calls, 2); // opposite signs at once
    EXPECT_EQ(b, 20.0);

    // A zero value counts as positive: f(a) = 0 and f(b) > 0 are of one sign, so it widens.
    calls = 0;
    a = 10;
    b = 11;
    EXPECT_TRUE(BracketRoot(linear, nullptr, a, b));
    // Two calls for the ends and one for the widening. |f(10)| = 0 is the smaller value, so a
    // moves by 1.6 times the width 1 to 8.4, where f = -1.6 has the opposite sign.
    EXPECT_EQ(calls, 3);
    EXPECT_DOUBLE_EQ(a, 10 - 1.6);

    // Widening by 1.6 times the width on the side of the smaller |f|: 0..1 -> b = 2.6 -> 5.16 -> ...
    calls = 0;
    a = 0;
    b = 1;
    EXPECT_TRUE(BracketRoot(linear, nullptr, a, b));
    // |f(a)| stays 10 while |f(b)| starts at 9 and shrinks as b nears 10, so b is the end that
    // moves each time and a is never touched.
    EXPECT_EQ(a, 0.0);
    EXPECT_GT(b, 10.0);

    const TScalarFunction positive = [&calls](void*, double x) {
        ++calls;
        return 1 + x * x;
    };
    // 1 + x * x has no real root, so the search must give up by itself. The 52 calls are the two
    // ends and 50 widenings with one new evaluation each.
    calls = 0;
    a = -1;
    b = 2;
    EXPECT_FALSE(BracketRoot(positive, nullptr, a, b));
    EXPECT_EQ(calls, 52);
    // With a = b the width is 0, and 1.6 times it would never move an end.
    a = b = 1;
    EXPECT_FALSE(BracketRoot(positive, nullptr, a, b));
}

TEST(MathSolvers, BisectRoot) {
    int calls = 0;
    const TScalarFunction atOne = [&calls](void*, double x) {
        ++calls;
        return x - 1;
    };
    // The 9 lies outside the interval, so the check below can pass only if the root was written.
    // The midpoint of 0 and 2 is the root itself, and an exact zero ends the search before the
    // width reaches the tolerance.
    double root = 9;
    EXPECT_TRUE(BisectRoot(atOne, nullptr, root, 0, 2, 1e-12));
    EXPECT_EQ(root, 1.0);
    EXPECT_EQ(calls, 3); // two ends and the first midpoint

    const TScalarFunction cube = [](void*, double x) { return x * x * x - 2; };
    EXPECT_TRUE(BisectRoot(cube, nullptr, root, 0, 3, 1e-9));
    EXPECT_NEAR(root, std::cbrt(2.0), 1e-9);
    // f(2) = 6 and f(3) = 25 are both positive, so there is no sign change to halve.
    EXPECT_FALSE(BisectRoot(cube, nullptr, root, 2, 3, 1e-9)); // equal signs

    calls = 0;
    const TScalarFunction counted = [&calls](void*, double x) {
        ++calls;
        return x * x * x - 2;
    };
    // The 42 calls are the two ends and 40 midpoints. The result is false, but root still holds
    // the last estimate: the width is then 3 / 2^40, about 2.7e-12, well inside the 1e-10 checked
    // below.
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
    // FdJacobian takes the residuals at x as an input and forms its differences against them, so
    // f0 has to be filled first.
    f(x, 2, nullptr, f0);
    DMatrix jac(2, DVector(2));
    FdJacobian(x, 2, nullptr, f0, f, jac);
    // The components are stepped one at a time, and x must come back exactly as it went in.
    EXPECT_EQ(x, (DVector{2, 0}));
    EXPECT_NEAR(jac[0][0], 4 + 2e-4, 1e-9); // step 1e-4 |x| = 2e-4
    EXPECT_NEAR(jac[1][1], 3, 1e-9);        // step 1e-4 at 0
    // r[0] does not depend on x[1], so both residuals are the same number and their difference is
    // exactly 0.
    EXPECT_EQ(jac[0][1], 0.0);

    // x^2 + y^2 = 4, x = y.
    const TSystemFunction circle = [](const DVector& v, int32_t, void*, DVector& r, DMatrix& j) {
        // The callback fills the residuals and the analytic Jacobian together; j[i][k] is the
        // derivative of r[i] by v[k].
        r[0] = v[0] * v[0] + v[1] * v[1] - 4;
        r[1] = v[0] - v[1];
        j[0] = {2 * v[0], 2 * v[1]};
        j[1] = {1, -1};
    };
    // The system also has the root (-sqrt 2, -sqrt 2); this start leads to the positive one. The
    // first Newton step goes from (1, 0.5) to (1.75, 1.75), the second to about 1.4464 in both
    // components.
    DVector s{1, 0.5};
    ASSERT_TRUE(NewtonSolve(50, s, 2, nullptr, 1e-14, 1e-14, circle));
    EXPECT_NEAR(s[0], std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(s[1], std::sqrt(2.0), 1e-12);

    // Trials that run out, and no trial at all, are failures.
    DVector t{1, 0.5};
    // After two steps the first residual is still about 0.18, so tolerances of 0 cannot be met.
    EXPECT_FALSE(NewtonSolve(2, t, 2, nullptr, 0, 0, circle));
    // Tolerances as loose as 1 do not help when no step is allowed.
    EXPECT_FALSE(NewtonSolve(0, t, 2, nullptr, 1, 1, circle));
    // A Jacobian with a row of zeros fails the decomposition.
    const TSystemFunction flat = [](const DVector&, int32_t, void*, DVector& r, DMatrix& j) {
        // Residuals of 1 do not pass a tolerance of 0, so the solver cannot report convergence
        // before it comes to the matrix.
        r = {1, 1};
        j[0] = {0, 0};
        j[1] = {1, 1};
    };
    EXPECT_FALSE(NewtonSolve(5, t, 2, nullptr, 0, 0, flat));
}

// numpy/scipy values pinned by solvers_reference.py beside this file, on matrices that need row exchanges,
// a complex system with 0 at [0][0], a band inside a dense matrix, and rows of very different sizes.
TEST(MathSolvers, AgreeWithNumpyAndScipy) {
    // Determinant 3 * 4 + 2 * 1.5 = 15, so x = (4 - 14) / 15 = -2/3 and y = (-21 - 1.5) / 15 =
    // -1.5.
    DMatrix m2{{3, -2}, {1.5, 4}};
    DVector r2{1, -7};
    ASSERT_TRUE(Solve2x2(m2, r2));
    EXPECT_NEAR(r2[0], -0.66666666666666663, 1e-15);
    EXPECT_NEAR(r2[1], -1.5, 1e-15);

    // The 0 at [0][0] would be the first divisor if rows were taken in the given order. The matrix
    // is const so that the elimination works on a copy.
    const DMatrix pivoting{{0, 2, -1, 3}, {4, -1, 0.5, 2}, {-2, 3, 1e-9, -1}, {1, 0.25, 6, -3}};
    DMatrix gj = pivoting;
    DVector b{1, -2, 3.5, 0.75};
    ASSERT_TRUE(vrGaussJordan(gj, b));
    const DVector x{-0.050376647803862917, 1.0094161958969503, -0.094161958592855061, -0.37099811679558525};
    const DMatrix inverse{
        {-0.25894538614918378, 0.43126177030442864, 0.32297551797349278, -0.079096045270728929},
        {-0.026365348511460808, 0.21845574395802253, 0.42561205283970482, -0.022598870152680691},
        {0.26365348405999411, -0.18455743884199585, -0.25612052737256569, 0.22598870062285209},
        {0.43879472702763861, -0.20715630891934703, -0.36911487768399176, 0.090395480309404488}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b[i], x[i], 1e-14) << i;
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(gj[i][j], inverse[i][j], 1e-14) << i << "," << j;
    }

    CMatrix ca{{{0, 0}, {1, 2}, {-1, 0.5}}, {{3, -1}, {0.5, 0}, {2, 2}}, {{-1, 1}, {2, -3}, {0, 1}}};
    CVector cb{{1, 1}, {-2, 0}, {0.5, -3}};
    // The call replaces ca by its inverse and cb by the solution, and both are compared with the
    // pinned values below.
    ASSERT_TRUE(ComplexGaussJordan(ca, cb));
    const CVector cx{{0.16176470588235189, -1.8970588235294135},
                     {1.5529411764705883, -0.81176470588235394},
                     {1.2235294117647082, 1.9058823529411764}};
    const CMatrix cinv{{{-3, 1.0000000000000024},
                        {0.52941176470588303, 0.88235294117647045},
                        {-0.32352941176470451, 1.7941176470588243}},
                       {{-1.600000000000001, -0.79999999999999905},
                        {-0.1176470588235291, 0.47058823529411792},
                        {-0.70588235294117607, 0.82352941176470651}},
                       {{0.79999999999999782, -3.6000000000000019},
                        {-0.94117647058823573, -0.23529411764705807},
                        {-1.6470588235294132, -1.4117647058823519}}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(cb[i].Re, cx[i].Re, 1e-14) << i;
        EXPECT_NEAR(cb[i].Im, cx[i].Im, 1e-14) << i;
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(ca[i][j].Re, cinv[i][j].Re, 1e-14) << i << "," << j;
            EXPECT_NEAR(ca[i][j].Im, cinv[i][j].Im, 1e-14) << i << "," << j;
        }
    }

    // Only the three central diagonals are read: 99 everywhere else.
    const DVector sub{1, -2, 0.5, 3, -1}, diag{4, 5, -6, 7, 8, 3}, super{-1, 2, 1.5, -2.5, 0.25};
    // A solver that read any of the 99s would miss the pinned solution by far more than 1e-14.
    DMatrix tri(6, DVector(6, 99));
    for (int i = 0; i < 6; ++i) {
        tri[i][i] = diag[i];
        // Row i takes sub[i - 1] on its left and super[i] on its right; the first row has no left
        // neighbour and the last no right one. Row 2 becomes -2, -6, 1.5 around the diagonal.
        if (i > 0) tri[i][i - 1] = sub[i - 1];
        if (i < 5) tri[i][i + 1] = super[i];
    }
    DVector d{1, 2, 3, -4, 5, -6};
    ASSERT_TRUE(SolveTridiagonal(tri, d));
    const DVector banded{0.40658575032441047,  0.62634300129764198, -0.76915037840630995,
                         -0.24147751189505062, 0.7700328910125962,  -1.743322369662468};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(d[i], banded[i], 1e-14) << i;

    // Implicit scaling takes row 1 first where plain partial pivoting (lu_factor) takes row 2.
    DMatrix lu{{1, 1000, 2}, {2, 1, 3}, {5, 1, 100}};
    IVector pivots;
    std::string message;
    ASSERT_TRUE(CroutDecompose(lu, 3, pivots, message, 255));
    // Scaled by the largest entry of each row, column 0 reads 1/1000, 2/3 and 5/100, so row 1 wins
    // although 5 is the largest number. pivots[k] is the row exchanged with row k at step k, not a
    // finished permutation: 1, then no exchange twice.
    EXPECT_EQ(pivots, (IVector{1, 1, 2}));
    // Both factors share one matrix, and the unit diagonal of the lower one is not stored. After
    // the exchange the multipliers are 1/2 = 0.5 and 5/2 = 2.5, and the second pivot is 1000 - 0.5
    // * 1 = 999.5.
    const DMatrix factors{{2, 1, 3}, {0.5, 999.5, 0.5}, {2.5, -0.0015007503751875938, 92.500750375187607}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(lu[i][j], factors[i][j], 1e-12 * std::fabs(factors[i][j])) << i << "," << j;
    // The right side is given in the original row order; CroutSolve applies the exchanges itself.
    DVector s{1, 2, 3};
    CroutSolve(lu, 3, pivots, s);
    EXPECT_NEAR(s[0], 1.0324267612717606, 1e-15);
    // The tolerances follow the size of each component: an absolute 1e-15 would say little about a
    // value near 1e-5.
    EXPECT_NEAR(s[1], 1.0816131178038891e-05, 1e-19);
    EXPECT_NEAR(s[2], -0.021621446224899813, 1e-17);

    // Newton with the forward-difference Jacobian (as the simulation calls it) against scipy's fsolve.
    const TResidualFunction residuals = [](const DVector& v, int32_t, void*, DVector& f) {
        f[0] = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - 9;
        f[1] = v[0] * v[1] - v[2] - 1;
        f[2] = std::exp(v[0]) - v[1] - 2;
    };
    const TSystemFunction system = [&residuals](const DVector& v, int32_t n, void* ud, DVector& f,
                                                DMatrix& j) {
        // The order matters: FdJacobian needs the residuals at v in f before it takes its
        // differences.
        residuals(v, n, ud, f);
        // v is const and FdJacobian steps the components of its argument, so it gets a copy.
        DVector probe = v;
        FdJacobian(probe, n, ud, f, residuals, j);
    };
    DVector root{1, 1, 1};
    // The forward differences make the Jacobian slightly inexact. That slows the last steps but
    // does not shift the root, which is fixed by the residuals.
    ASSERT_TRUE(NewtonSolve(100, root, 3, nullptr, 1e-15, 1e-15, system));
    EXPECT_NEAR(root[0], 1.3848864030717609, 1e-13);
    EXPECT_NEAR(root[1], 1.9943721306391597, 1e-13);
    EXPECT_NEAR(root[2], 1.76197884638743, 1e-13);

    // Bracketing from a narrow start, then bisection, against scipy's brentq.
    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        double (*f)(double);
        double a, b, root;
    };
    // None of the starting intervals holds its root. The first runs from 1 to 1.1, where the cubic
    // is -6 and about -5.87, so the bracket has to grow before bisection can start.
    const Case cases[] = {
        {[](double v) { return v * v * v - 2 * v - 5; }, 1, 1.1, 2.094551481542327},
        {[](double v) { return std::cos(v) - v; }, -0.5, -0.4, 0.73908513321516067},
        {[](double v) { return std::exp(-v) - 0.2; }, 0, 0.5, 1.6094379124341003},
    };
    for (const Case& c : cases) {
        const TScalarFunction f = [&c](void*, double v) { return c.f(v); };
        double a = c.a, bEnd = c.b, found = 0;
        // The ends are widened in place, and BisectRoot below depends on the sign change found
        // here.
        ASSERT_TRUE(BracketRoot(f, nullptr, a, bEnd)) << c.root;
        EXPECT_LE(std::min(a, bEnd), c.root);
        EXPECT_GE(std::max(a, bEnd), c.root);
        // 40 halvings of the widened bracket reach 1e-10, not the last digits.
        EXPECT_TRUE(BisectRoot(f, nullptr, found, a, bEnd, 1e-10)) << c.root;
        EXPECT_NEAR(found, c.root, 1e-10) << c.root;
    }
}
