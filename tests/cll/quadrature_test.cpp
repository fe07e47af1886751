// Gauss-Legendre rules: exactness for polynomials up to degree 2n - 1 in one
// and two dimensions, known integrals of smooth functions, reversed and
// empty intervals, and the fixed entry points with their callback shapes.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/cll.hpp"
#include "tests/cll/cll_fixtures.hpp"

namespace sl = scorelink;

namespace {

double power(double x, int k)
{
    double p = 1.0;
    for (int j = 0; j < k; j++) p *= x;
    return p;
}

// Exact integral of x^k over [a, b].
double exact_power(int k, double a, double b)
{
    return (power(b, k + 1) - power(a, k + 1)) / (k + 1);
}

struct RuleCase {
    const char* name;
    const sl::GL_RULE* rule;
    int points;
};

const RuleCase kRules[] = {
    {"16", &sl::gl_rule_16, 16}, {"32", &sl::gl_rule_32, 32}, {"64", &sl::gl_rule_64, 64}};

// The stored constants have 14 decimals: a rule integrates polynomials
// exactly up to that rounding.
constexpr double kRel = 2e-13;

TEST(GaussLegendre, TablesHoldHalfTheNodesAscendingInsideTheInterval)
{
    for (const RuleCase& c : kRules) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.rule->npairs, c.points / 2);
        for (int i = 0; i < c.rule->npairs; i++) {
            EXPECT_GT(c.rule->t[i], 0.0);
            EXPECT_LT(c.rule->t[i], 1.0);
            EXPECT_GT(c.rule->w[i], 0.0);
            if (i > 0) {
                EXPECT_GT(c.rule->t[i], c.rule->t[i - 1]);
            }
        }
    }
}

TEST(GaussLegendre, PolynomialsUpToDegreeTwoNMinusOneAreExact)
{
    const double intervals[][2] = {{-1.0, 1.0}, {0.0, 1.0}, {-0.5, 2.5}};
    for (const RuleCase& c : kRules) {
        for (const auto& iv : intervals) {
            for (int k = 0; k < c.points * 2; k++) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << "-point rule, x^" << k << " on [" << iv[0] << ", "
                             << iv[1] << "]");
                const double got = sl::gl_integrate(
                    *c.rule, [k](double x) { return power(x, k); }, iv[0], iv[1]);
                const double want = exact_power(k, iv[0], iv[1]);
                // Odd powers on [-1, 1] integrate to 0: compare on the scale
                // of the integral of |x|^k.
                const double scale = std::fabs(want) + exact_power(k, 0.0, 1.0);
                EXPECT_NEAR(got, want, kRel * scale);
            }
        }
    }
}

TEST(GaussLegendre, DegreeTwoNIsNotExact)
{
    // The n-point rule misses x^2n on [-1, 1] by
    // 2^(2n+1) (n!)^4 / ((2n+1) ((2n)!)^2) (a standard error formula).
    for (const RuleCase& c : kRules) {
        if (c.points > 16) continue;  // beyond 16 points the error is below rounding
        const int n = c.points;
        const double lf = std::lgamma(n + 1.0), l2f = std::lgamma(2.0 * n + 1.0);
        const double err = std::exp((2 * n + 1) * std::log(2.0) + 4 * lf - std::log(2.0 * n + 1) -
                                    2 * l2f);
        const double got =
            sl::gl_integrate(*c.rule, [n](double x) { return power(x, 2 * n); }, -1.0, 1.0);
        EXPECT_NEAR(exact_power(2 * n, -1.0, 1.0) - got, err, 1e-3 * err) << c.name;
    }
}

TEST(GaussLegendre, SmoothFunctions)
{
    struct Case {
        const char* name;
        double (*f)(double);
        double a, b, value;
        double tol16;  // the 16-point rule's error; the longer rules reach rounding
    };
    // The poles of 1/(1+x^2) at +-i limit the 16-point rule to about 1.5e-12.
    const Case cases[] = {
        {"exp on [0, 1]", [](double x) { return std::exp(x); }, 0.0, 1.0, std::exp(1.0) - 1.0,
         1e-13},
        {"sin on [0, pi]", [](double x) { return std::sin(x); }, 0.0, M_PI, 2.0, 1e-13},
        {"1/(1+x^2) on [-1, 1]", [](double x) { return 1.0 / (1.0 + x * x); }, -1.0, 1.0,
         M_PI / 2.0, 2e-12},
    };
    for (const Case& c : cases)
        for (const RuleCase& r : kRules)
            EXPECT_NEAR(sl::gl_integrate(*r.rule, c.f, c.a, c.b), c.value,
                        r.points == 16 ? c.tol16 : 1e-13)
                << c.name << ", " << r.name << " points";
}

TEST(GaussLegendre, ReversedIntervalIsNegativeAndEmptyIntervalIsZero)
{
    int calls = 0;
    auto f = [&calls](double x) {
        calls++;
        return 1.0 + x * x;
    };
    for (const RuleCase& r : kRules) {
        const double forward = sl::gl_integrate(*r.rule, f, 0.5, 2.0);
        EXPECT_DOUBLE_EQ(sl::gl_integrate(*r.rule, f, 2.0, 0.5), -forward);
        calls = 0;
        EXPECT_EQ(sl::gl_integrate(*r.rule, f, 1.25, 1.25), 0.0);
        EXPECT_EQ(sl::gl_integrate_2d(*r.rule, [](double, double) { return 1.0; }, 1.0, 1.0, 0.0,
                                      2.0),
                  0.0);
        EXPECT_EQ(calls, 0);
    }
}

TEST(GaussLegendre, ProductRuleIsExactForPolynomialsInBothVariables)
{
    // x^p v^q over [a, b] x [c, d] is the product of two one-dimensional integrals.
    struct Case {
        int p, q;
    };
    for (const RuleCase& r : kRules) {
        const int top = r.points * 2 - 1;
        const Case cases[] = {{0, 0}, {1, 0}, {0, 1}, {3, 5}, {top, 0}, {0, top}, {top, top}};
        for (const Case& c : cases) {
            const double a = -0.5, b = 1.5, lo = 0.25, hi = 1.25;
            const double got = sl::gl_integrate_2d(
                *r.rule, [&](double x, double v) { return power(x, c.p) * power(v, c.q); }, a, b,
                lo, hi);
            const double want = exact_power(c.p, a, b) * exact_power(c.q, lo, hi);
            // The rounding of the nodes weighs more with the degree.
            EXPECT_NEAR(got, want, kRel * (1.0 + (c.p + c.q) / 32.0) * std::fabs(want))
                << r.name << " points, x^" << c.p << " v^" << c.q;
        }
    }
}

TEST(GaussLegendre, ProductRuleTakesTheFirstVariableOuter)
{
    // A function that is not symmetric in its arguments over a rectangle
    // that is not square: x^2 v over [0, 2] x [1, 4] = 8/3 * 15/2 = 20.
    const double got = sl::gl_integrate_2d(
        sl::gl_rule_32, [](double x, double v) { return x * x * v; }, 0.0, 2.0, 1.0, 4.0);
    EXPECT_NEAR(got, 20.0, 1e-12);
}

// Callbacks of the fixed entry points.
double cubic(int i1, const double* i2, double x)
{
    double s = 0.0, p = 1.0;
    for (int k = 0; k < i1; k++, p *= x) s += i2[k] * p;
    return s;
}
double cubic_xk(int nb, const double* coef, double x, int k)
{
    return power(x, k) * cubic(nb, coef, x);
}
double plane(const sl::BLL_FIT* fit, double x, double v) { return fit->ap + x + 2.0 * v; }

TEST(GaussLegendre, FixedEntryPointsPassTheirArguments)
{
    // 1 - 2x + 3x^2 + 0.5x^3 on [-1, 2]: 3 - 3 + 9 + 1.875 = 10.875.
    const double c[] = {1.0, -2.0, 3.0, 0.5};
    EXPECT_NEAR(sl::gl_integrate_16(cubic, -1.0, 2.0, 4, c), 10.875, 1e-12);
    EXPECT_NEAR(sl::gl_integrate_32(cubic, -1.0, 2.0, 4, c), 10.875, 1e-12);
    EXPECT_NEAR(sl::gl_integrate_64(cubic, -1.0, 2.0, 4, c), 10.875, 1e-12);
    // x^2 times the cubic on [0, 1]: 1/3 - 2/4 + 3/5 + 0.5/6.
    EXPECT_NEAR(sl::gl_integrate_64k(cubic_xk, 0.0, 1.0, 4, c, 2),
                1.0 / 3 - 0.5 + 0.6 + 0.5 / 6, 1e-12);
    // (ap + x + 2v) over [0, 1] x [0, 3] with ap = 1: 3 + 1.5 + 9.
    sl::BLL_FIT fit;
    fit.ap = 1.0;
    EXPECT_NEAR(sl::gl_integrate_2d_64(plane, &fit, 0.0, 1.0, 0.0, 3.0), 13.5, 1e-12);
    EXPECT_NEAR(sl::gl_integrate_2d_32(plane, &fit, 0.0, 1.0, 0.0, 3.0), 13.5, 1e-12);
}

TEST(GaussLegendre, EntryPointsUseTheirOwnRule)
{
    // e^(3x) on [0, 2] separates the rules: each entry point equals the
    // generic integrator with its rule, and the rules differ.
    const double b[] = {0.0, 3.0};
    const double r16 = sl::gl_integrate(
        sl::gl_rule_16, [&](double x) { return sl::cll_exp_poly(2, b, x); }, 0.0, 2.0);
    const double r32 = sl::gl_integrate(
        sl::gl_rule_32, [&](double x) { return sl::cll_exp_poly(2, b, x); }, 0.0, 2.0);
    EXPECT_EQ(sl::gl_integrate_16(sl::cll_exp_poly, 0.0, 2.0, 2, b), r16);
    EXPECT_EQ(sl::gl_integrate_32(sl::cll_exp_poly, 0.0, 2.0, 2, b), r32);
    const double exact = (std::exp(6.0) - 1.0) / 3.0;
    EXPECT_NEAR(r16, exact, 1e-10 * exact);
    EXPECT_NEAR(r32, exact, 1e-10 * exact);
}

}  // namespace
