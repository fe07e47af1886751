// Index-range matrices, vector kernels, the line search, the quasi-Newton
// minimiser and the bisection root finder: hand-worked steps, closed-form
// minima and the toolkit's error endings.
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/numeric.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;

namespace {

std::string morvane(const std::string& source, const std::string& message)
{
    return "Morvane error occured\nSource: " + source + ", Error: " + message +
           "\nExiting the system. Good bye!\n";
}

// Every point the objective is evaluated at, in order.
std::vector<std::vector<double>> g_calls;
int g_n = 2;

void record(const double* x)
{
    g_calls.emplace_back(x + 1, x + 1 + g_n);
}

// (A - 1)^2 + (B - 0.5)^2 and its gradient.
double bowl(const double* x)
{
    record(x);
    return (x[1] - 1.0) * (x[1] - 1.0) + (x[2] - 0.5) * (x[2] - 0.5);
}
void bowl_gradient(const double* x, double* g)
{
    g[1] = 2.0 * (x[1] - 1.0);
    g[2] = 2.0 * (x[2] - 0.5);
}

// A steep, elongated quadratic: 1e4 (A - 1)^2 + (B + 2)^2 + (A - 1)(B + 2).
double steep(const double* x)
{
    record(x);
    const double u = x[1] - 1.0, v = x[2] + 2.0;
    return 1e4 * u * u + v * v + u * v;
}
void steep_gradient(const double* x, double* g)
{
    const double u = x[1] - 1.0, v = x[2] + 2.0;
    g[1] = 2e4 * u + v;
    g[2] = 2.0 * v + u;
}

// Rosenbrock's function (minimum 0 at (1, 1)).
double rosenbrock(const double* x)
{
    return 100.0 * std::pow(x[2] - x[1] * x[1], 2) + std::pow(1.0 - x[1], 2);
}
void rosenbrock_gradient(const double* x, double* g)
{
    g[1] = -400.0 * x[1] * (x[2] - x[1] * x[1]) - 2.0 * (1.0 - x[1]);
    g[2] = 200.0 * (x[2] - x[1] * x[1]);
}

// Objective values handed out by call number (the first call is the line
// search's value at xold).
std::vector<double> g_values;
double by_call(const double* x)
{
    record(x);
    const std::size_t i = g_calls.size() - 1;
    return i < g_values.size() ? g_values[i] : g_values.back();
}

double not_a_number(const double*)
{
    return std::numeric_limits<double>::quiet_NaN();
}

// The bowl, undefined (NaN) beyond A = 1.5.
double bowl_with_a_hole(const double* x)
{
    return x[1] > 1.5 ? std::numeric_limits<double>::quiet_NaN() : bowl(x);
}
void bowl_with_a_hole_gradient(const double* x, double* g)
{
    bowl_gradient(x, g);
    if (x[1] > 1.5) g[1] = g[2] = std::numeric_limits<double>::quiet_NaN();
}
void nan_gradient(const double*, double* g)
{
    g[1] = std::numeric_limits<double>::quiet_NaN();
    g[2] = 1.0;
}

// Root finder functions.
void shifted(double x, double* value, double* second)
{
    *value = x - 0.3;
    *second = 1.0;
}
int g_root_calls = 0;
void cubic(double x, double* value, double*)
{
    g_root_calls++;
    *value = x * x * x - 2.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Matrices and kernels
// ---------------------------------------------------------------------------

TEST(AllocateMatrix, ZeroFilledAndAddressableOverTheRange)
{
    sl::Matrix<double> m = sl::allocate_matrix<double>(3, 1, 3, 1, 4);
    ASSERT_GE(m.rows(), 4);
    ASSERT_GE(m.cols(), 5);
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 4; j++) EXPECT_EQ(m[i][j], 0.0);
    m[3][4] = 7.0;
    EXPECT_EQ(m[3][4], 7.0);
    sl::mv_release_matrix(3, &m, 1, 1);
    EXPECT_TRUE(m.empty());

    sl::Matrix<int> mi = sl::allocate_matrix<int>(1, 0, 2, 0, 2);
    sl::Matrix<char> mc = sl::allocate_matrix<char>(0, 0, 1, 0, 1);
    sl::Matrix<float> mf = sl::allocate_matrix<float>(2, 1, 1, 1, 1);
    EXPECT_EQ(mi[2][2], 0);
    EXPECT_EQ(mc[1][1], '\0');
    EXPECT_EQ(mf[1][1], 0.0f);
}

TEST(AllocateMatrix, BadModesAndSizesEndThroughMvError)
{
    EXPECT_FATAL(sl::allocate_matrix<double>(4, 1, 2, 1, 2),
                 morvane("allocate_matrix", "wrong input mode"));
    EXPECT_FATAL(sl::allocate_matrix<double>(1, 1, 2, 1, 2),  // int mode for doubles
                 morvane("allocate_matrix", "wrong input mode"));
    EXPECT_FATAL(sl::allocate_matrix<double>(3, -1, 2, 1, 2),
                 morvane("allocate_matrix", "wrong index range"));
    EXPECT_FATAL(sl::allocate_matrix<double>(3, 0, INT_MAX - 1, 0, INT_MAX - 1),
                 morvane("allocate_matrix", "can not allocate memory for double elements"));
    EXPECT_FATAL(sl::allocate_matrix<float>(2, 0, INT_MAX - 1, 0, INT_MAX - 1),
                 morvane("allocate_matrix", "can not allocate memory for float elements"));
    EXPECT_FATAL(sl::allocate_matrix<int>(1, 0, INT_MAX - 1, 0, INT_MAX - 1),
                 morvane("allocate_matrix", "can not allocate memory for int elements"));
    sl::Matrix<double> m = sl::allocate_matrix<double>(3, 1, 2, 1, 2);
    EXPECT_FATAL(sl::mv_release_matrix(7, &m, 1, 1),
                 morvane("mv_release_matrixor", "wrong input mode"));
}

TEST(VectorKernels, ComputeOverTheOffsetRange)
{
    // Element 0 (offset 1) or element 3 (offset 0) lies outside the range
    // and must stay untouched.
    for (int offset : {0, 1}) {
        SCOPED_TRACE(offset);
        const double x[4] = {offset == 1 ? 99.0 : 1.0, 2.0, 3.0, offset == 0 ? 99.0 : 4.0};
        const double* xs = x;
        double y[4] = {5.0, 5.0, 5.0, 5.0};
        sl::mv_scale(y, 2.0, xs, 3, offset);
        for (int i = offset; i < offset + 3; i++) EXPECT_EQ(y[i], 2.0 * x[i]);
        EXPECT_EQ(y[offset == 1 ? 0 : 3], 5.0);

        EXPECT_EQ(sl::mv_dot(xs, xs, 3, offset), offset == 1 ? 4 + 9 + 16 : 1 + 4 + 9);

        double z[4] = {1.0, 1.0, 1.0, 1.0};
        sl::mv_daxpy(z, -1.0, xs, 3, offset);
        for (int i = offset; i < offset + 3; i++) EXPECT_EQ(z[i], 1.0 - x[i]);
        EXPECT_EQ(z[offset == 1 ? 0 : 3], 1.0);

        sl::Matrix<double> A(4, 4, 1.0);
        sl::mv_r1update(A, 0.5, xs, 3, offset);
        for (int i = offset; i < offset + 3; i++)
            for (int j = offset; j < offset + 3; j++) EXPECT_EQ(A[i][j], 1.0 + 0.5 * x[i] * x[j]);
        const int out = offset == 1 ? 0 : 3;
        EXPECT_EQ(A[out][out], 1.0);

        double w[4] = {7.0, 7.0, 7.0, 7.0};
        sl::mv_matvec(w, A, xs, 3, offset);
        for (int i = offset; i < offset + 3; i++) {
            double expected = 0.0;
            for (int j = offset; j < offset + 3; j++) expected += A[i][j] * x[j];
            EXPECT_DOUBLE_EQ(w[i], expected);
        }
        EXPECT_EQ(w[out], 7.0);
    }
}

TEST(VectorKernels, OffsetsOtherThanZeroAndOneEndTheProgram)
{
    double v[4] = {0, 1, 2, 3};
    sl::Matrix<double> A(4, 4, 0.0);
    EXPECT_FATAL(sl::mv_dot(v, v, 2, 2), morvane("mv_dot", "wrong offset info"));
    EXPECT_FATAL(sl::mv_scale(v, 1.0, v, 2, -1), morvane("mv_scale", "wrong offset info"));
    EXPECT_FATAL(sl::mv_daxpy(v, 1.0, v, 2, 2), morvane("mv_daxpy", "wrong offset info"));
    EXPECT_FATAL(sl::mv_r1update(A, 1.0, v, 2, 3), morvane("mv_r1update", "wrong offset info"));
}

// ---------------------------------------------------------------------------
// Line search
// ---------------------------------------------------------------------------

TEST(LineSearch, HandWorkedBacktrackReturnsThePointOfThePreviousTrial)
{
    // Along p = 1 from 0 with slope -1: f(1) = 10 gives the quadratic step
    // 1/22, raised to 0.1. f(0.1) = -6e-9 is not a sufficient decrease for
    // alam = 0.1 (-6e-9 > -1e-8), but the cubic step caps the next alam at
    // 0.05 and -6e-9 <= -5e-9 ends the loop: x = 0.1 is returned.
    g_n = 1;
    g_calls.clear();
    g_values = {0.0, 10.0, -6e-9, -1.0};
    const double xold[2] = {0.0, 0.0}, g[2] = {0.0, -1.0};
    double p[2] = {0.0, 1.0}, x[2] = {0.0, 0.0};
    EXPECT_EQ(sl::mv_lnsrch(xold, 1, g, p, 100.0, by_call, x), 0);
    EXPECT_EQ(x[1], 0.1);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[1][0], 1.0);
    EXPECT_EQ(g_calls[2][0], 0.1);
}

TEST(LineSearch, ScalesALongDirectionInPlaceAndGivesUpOnAZeroOne)
{
    g_n = 2;
    g_calls.clear();
    const double xold[3] = {0.0, 0.0, 0.0}, g[3] = {0.0, -6.0, -8.0};
    double p[3] = {0.0, 6.0, 8.0}, x[3];
    (void)sl::mv_lnsrch(xold, 2, g, p, 5.0, bowl, x);
    EXPECT_DOUBLE_EQ(p[1], 3.0);  // length 10 scaled to 5
    EXPECT_DOUBLE_EQ(p[2], 4.0);

    const double at[3] = {0.0, 1.0, 0.5}, zero[3] = {0.0, 0.0, 0.0};
    double none[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(sl::mv_lnsrch(at, 2, zero, none, 100.0, bowl, x), 1);
    EXPECT_EQ(x[1], 1.0);
    EXPECT_EQ(x[2], 0.5);
}

TEST(LineSearch, NoTrialFromAPointWhereTheCriterionIsNaN)
{
    g_n = 2;
    const double xold[3] = {0.0, 2.0, 3.0}, g[3] = {0.0, 1.0, 1.0};
    double p[3] = {0.0, -1.0, -1.0}, x[3] = {0.0, -7.0, -7.0};
    EXPECT_EQ(sl::mv_lnsrch(xold, 2, g, p, 100.0, not_a_number, x), 1);
    EXPECT_EQ(x[1], 2.0);
    EXPECT_EQ(x[2], 3.0);
}

TEST(LineSearch, NegativeDiscriminantIsARoundoffProblem)
{
    // An ascent direction (slope +1) and values found by search for which
    // the cubic of the third trial has no real minimum.
    g_n = 1;
    g_calls.clear();
    g_values = {0.0, 0.006, 79.3, 0.037};
    const double xold[2] = {0.0, 0.0}, g[2] = {0.0, 1.0};
    double p[2] = {0.0, 1.0}, x[2];
    EXPECT_FATAL(sl::mv_lnsrch(xold, 1, g, p, 100.0, by_call, x),
                 morvane("mv_lnsrch", "Roundoff problem"));
}

// ---------------------------------------------------------------------------
// Minimiser
// ---------------------------------------------------------------------------

TEST(QuasiNewton, MinimaOfClosedFormFunctions)
{
    struct Case {
        const char* name;
        sl::mv_objective f;
        sl::mv_gradient df;
        double x0[2];
        double at[2];
        double tol;
    };
    const Case cases[] = {
        {"bowl", bowl, bowl_gradient, {0.0, 0.0}, {1.0, 0.5}, 1e-10},
        {"bowl from far", bowl, bowl_gradient, {-30.0, 45.0}, {1.0, 0.5}, 1e-9},
        {"steep", steep, steep_gradient, {3.0, 4.0}, {1.0, -2.0}, 1e-8},
        // The line search gives up on steps below 2e-6 (relative), which
        // ends this curved valley a little short of the minimum.
        {"rosenbrock", rosenbrock, rosenbrock_gradient, {-1.2, 1.0}, {1.0, 1.0}, 1e-5},
    };
    g_n = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double x[3] = {0.0, c.x0[0], c.x0[1]};
        int iter = -1;
        double fret = -1.0;
        sl::mv_quasi_newton(x, 2, 1e-10, &iter, &fret, c.f, c.df);
        EXPECT_NEAR(x[1], c.at[0], c.tol);
        EXPECT_NEAR(x[2], c.at[1], c.tol);
        EXPECT_GE(iter, 0);
        EXPECT_GE(fret, 0.0);
    }
}

TEST(QuasiNewton, StartAtTheMinimumStopsAfterTheFirstIteration)
{
    g_n = 2;
    double x[3] = {0.0, 1.0, 0.5};
    int iter = -1;
    double fret = -1.0;
    sl::mv_quasi_newton(x, 2, 1e-10, &iter, &fret, bowl, bowl_gradient);
    EXPECT_EQ(iter, 0);
    EXPECT_EQ(x[1], 1.0);
    EXPECT_EQ(x[2], 0.5);
    EXPECT_EQ(fret, 0.0);
}

TEST(QuasiNewton, FirstStepIsCappedAtStpmax)
{
    // From (0, 0) the gradient of the steep quadratic is (-2e4 + 2, 3): the
    // first direction -g is longer than stpmax = 100 max(0, 2) = 200, so the
    // line search's first trial lies at distance 200. From (3, 4) stpmax is
    // 100 max(5, 2) = 500.
    struct Case {
        double x0[2];
        double stpmax;
    };
    for (const Case& c : {Case{{0.0, 0.0}, 200.0}, Case{{3.0, 4.0}, 500.0}}) {
        g_n = 2;
        g_calls.clear();
        double x[3] = {0.0, c.x0[0], c.x0[1]};
        int iter;
        double fret;
        sl::mv_quasi_newton(x, 2, 1e-10, &iter, &fret, steep, steep_gradient);
        ASSERT_GE(g_calls.size(), 2u);
        const double dx = g_calls[1][0] - c.x0[0], dy = g_calls[1][1] - c.x0[1];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.stpmax, 1e-9 * c.stpmax);
    }
}

void minimise(sl::mv_objective f, sl::mv_gradient df)
{
    g_n = 2;
    double x[3] = {0.0, 0.0, 0.0};
    int iter;
    double fret;
    sl::mv_quasi_newton(x, 2, 1e-10, &iter, &fret, f, df);
}

TEST(QuasiNewton, ARunThatCanNeverStopIsEndedClearly)
{
    // The line search cannot try any step from a point where the criterion
    // is NaN; the run stops there, but not with a minimum.
    EXPECT_FATAL(minimise(not_a_number, nan_gradient),
                 morvane("mv_quasi_newton", "the criterion or its gradient is not finite"));
    // The first trial step from (0, 0) lands at (2, 1), where the criterion
    // is NaN: the search accepts it (NaN fails the decrease test), and the
    // run then cannot leave it.
    EXPECT_FATAL(minimise(bowl_with_a_hole, bowl_with_a_hole_gradient),
                 morvane("mv_quasi_newton", "the criterion or its gradient is not finite"));
}

// ---------------------------------------------------------------------------
// Root finder
// ---------------------------------------------------------------------------

TEST(FindRoot, BisectionFindsRootsWithinTheTolerance)
{
    struct Case {
        double a, b, tol;
    };
    for (const Case& c : {Case{-99, 99, 1e-5}, Case{99, -99, 1e-5}, Case{0.3, 2, 1e-7},
                          Case{-1, 0.3, 1e-7}, Case{-99, 99, 0.0}}) {
        SCOPED_TRACE(c.a);
        const double r = sl::mv_find_root(shifted, c.a, c.b, c.tol);
        EXPECT_NEAR(r, 0.3, std::fmax(c.tol, 1e-15));
    }
    g_root_calls = 0;
    const double r = sl::mv_find_root(cubic, 0.0, 2.0, 1e-10);
    EXPECT_NEAR(r, std::cbrt(2.0), 1e-10);
    // Two evaluations for the bracket, two per halving of the width 2 down to 1e-10.
    EXPECT_EQ(g_root_calls, 2 + 2 * 35);
}

TEST(FindRoot, NarrowIntervalGivesItsMidpoint)
{
    EXPECT_DOUBLE_EQ(sl::mv_find_root(shifted, 0.29, 0.31, 0.1), 0.3);
}

TEST(FindRoot, NoSignChangeEndsTheProgram)
{
    EXPECT_FATAL(sl::mv_find_root(shifted, 1.0, 2.0, 1e-5),
                 morvane("mv_find_root", "no root found exists on the interval"));
}
