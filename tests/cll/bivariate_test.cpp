// Bivariate continuized log-linear distributions and the single-group,
// counterbalanced, frequency-estimation and chained equating functions.
// Expected values come from the independent numpy model
// tests/cll/cll_model.py; rerun it with
//     /usr/bin/python3 tests/cll/cll_model.py > tests/cll/cll_expected.inc
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/cll.hpp"
#include "scorelink/smooth/loglinear.hpp"
#include "support/test_support.hpp"
#include "tests/cll/cll_fixtures.hpp"

namespace sl = scorelink;
using namespace cll_test;

namespace {

#include "tests/cll/cll_expected.inc"

// Equivalents from the bisections agree with the model to far below the
// printed digits (both take the same midpoints).
constexpr double kEqTol = 1e-9;

void expect_equivalents(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], kEqTol) << "x = " << i;
}

TEST(CllBivariate, DensityAtPointsAndTheInternalAnchorBand)
{
    const sl::BLL_FIT p = fit_p1();
    // (3, 1): u = 2, exponent -2 + 0.9*2 - 0.2*4 + 0.004*8 + 1.1 - 0.3 + 0.05*2 by hand.
    EXPECT_NEAR(sl::cll_biv_exp_poly(&p, 3.0, 1.0), std::exp(-2.0 + 1.8 - 0.8 + 0.032 + 1.1 - 0.3 + 0.1),
                1e-15);
    const double pts[][2] = {{3.0, 1.0}, {7.6, 2.3}, {6.0, 0.0}, {2.5, 3.25}, {10.2, 4.1}};
    for (int k = 0; k < 5; k++)
        EXPECT_NEAR(sl::cll_biv_exp_poly(&p, pts[k][0], pts[k][1]), kP1Points[k],
                    1e-14 * (kP1Points[k] + 1e-300))
            << pts[k][0] << ", " << pts[k][1];
    // Both ends of the band count as inside; just beyond them the density is 0.
    EXPECT_GT(sl::cll_biv_exp_poly(&p, 2.0, 2.0), 0.0);     // u = 0
    EXPECT_GT(sl::cll_biv_exp_poly(&p, 8.0, 2.0), 0.0);     // u = 6
    EXPECT_EQ(sl::cll_biv_exp_poly(&p, 1.999, 2.0), 0.0);   // u < 0
    EXPECT_EQ(sl::cll_biv_exp_poly(&p, 8.001, 2.0), 0.0);   // u > 6
    // An external anchor has no band.
    const sl::BLL_FIT g = fit_g1();
    EXPECT_GT(sl::cll_biv_exp_poly(&g, -0.5, 8.5), 0.0);
}

TEST(CllBivariate, DistributionFunctionsAgainstModel)
{
    const sl::BLL_FIT p = fit_p1();
    const double D = norm64(p);
    EXPECT_NEAR(D, kP1Norm[0], 1e-12 * kP1Norm[0]);
    EXPECT_NEAR(sl::cll_biv_cdf(&p, 4.3, 2.2, D), kP1Cdf[0], 1e-12);
    EXPECT_NEAR(sl::cll_biv_cdf(&p, 6.0, 4.5, D), kP1Cdf[1], 1e-12);    // F_x(6)
    EXPECT_NEAR(sl::cll_biv_cdf(&p, 10.5, 1.7, D), kP1Cdf[2], 1e-12);   // F_v(1.7)
    EXPECT_NEAR(sl::cll_marginal_pdf_x(&p, 4.3, D), kP1Marginals[0], 1e-12);
    EXPECT_NEAR(sl::cll_marginal_pdf_v(&p, 2.2, D), kP1Marginals[1], 1e-12);
    EXPECT_NEAR(sl::cll_inverse_cdf_x(&p, 0.37, D), kP1Inverses[0], kEqTol);
    EXPECT_NEAR(sl::cll_inverse_cdf_v(&p, 0.61, D), kP1Inverses[1], kEqTol);
    EXPECT_NEAR(sl::cll_biv_pdf(&p, 3.0, 1.0), kP1Points[0] / kP1Norm[0], 1e-12);
    // Out-of-range targets return the ends of the domain.
    EXPECT_EQ(sl::cll_inverse_cdf_x(&p, -0.5, D), -0.5);
    EXPECT_EQ(sl::cll_inverse_cdf_v(&p, 2.0, D), 4.5);
}

TEST(CllBivariate, SmoothFitIntegratesToOne)
{
    // Without a band the 32 x 32 and 64 x 64 rules agree to rounding, so the
    // marginal distribution functions reach 1 at the upper ends.
    const sl::BLL_FIT g = fit_g1();
    const double D = norm64(g);
    EXPECT_NEAR(sl::cll_biv_cdf(&g, 8.5, 8.5, D), 1.0, 1e-12);
    EXPECT_NEAR(sl::gl_integrate(sl::gl_rule_32,
                                 [&](double x) { return sl::cll_marginal_pdf_x(&g, x, D); },
                                 -0.5, 8.5),
                1.0, 1e-12);
}

TEST(CllBivariate, SingleGroupAgainstModel)
{
    const sl::BLL_FIT g = fit_g1();
    std::vector<double> eq(9);
    EXPECT_EQ(sl::cll_equate_sg(&g, eq.data()), 9);
    expect_equivalents(eq, kSgExpected);
}

TEST(CllBivariate, SymmetricFitEquatesToItself)
{
    const sl::BLL_FIT s = fit_symmetric();
    const double D = norm64(s);
    std::vector<double> eq(9);
    sl::cll_equate_sg(&s, eq.data());
    for (int i = 0; i < 9; i++) {
        const double Fx = sl::cll_biv_cdf(&s, i, 8.5, D);
        const double Fe = sl::cll_biv_cdf(&s, 8.5, eq[i], D);
        EXPECT_LT(std::fabs(Fe - Fx), 1e-5) << i;
        EXPECT_LT(std::fabs(eq[i] - i), 2e-5 / sl::cll_marginal_pdf_x(&s, i, D)) << i;
    }
}

TEST(CllBivariate, CounterbalancedAgainstModelAndItsWeights)
{
    const sl::BLL_FIT g1 = fit_g1(), g2 = fit_g2();
    std::vector<double> eq(9), one(9), two(9), sg1(9);
    EXPECT_EQ(sl::cll_equate_cb(&g1, &g2, 0.3, 0.6, eq.data()), 9);
    expect_equivalents(eq, kCbExpected);

    // wx = wy = 1 uses group 1 only for both forms: the same as mixing group 1
    // with itself, and (the rules agreeing on a smooth fit) as single group.
    sl::cll_equate_cb(&g1, &g2, 1.0, 1.0, one.data());
    sl::cll_equate_cb(&g1, &g1, 0.3, 0.6, two.data());
    sl::cll_equate_sg(&g1, sg1.data());
    expect_equivalents(one, two);
    expect_equivalents(one, sg1);
    // wx = wy = 0 uses group 2 only.
    sl::cll_equate_cb(&g1, &g2, 0.0, 0.0, one.data());
    sl::cll_equate_cb(&g2, &g2, 0.3, 0.6, two.data());
    expect_equivalents(one, two);

    // The mixed inverse with w = 1 is fit1's own inverse.
    const double D1 = norm64(g1), D2 = norm64(g2);
    EXPECT_EQ(sl::cll_inverse_mixed_cdf_v(&g1, &g2, 1.0, 0.42, D1, D2),
              sl::cll_inverse_cdf_v(&g1, 0.42, D1));
}

TEST(CllBivariate, SyntheticPopulationAgainstModel)
{
    const sl::BLL_FIT p = fit_p1(), q = fit_q2();
    double fv[64];
    sl::cll_synthetic_fv(&p, &q, fv);
    for (int i = 0; i < 64; i++) EXPECT_NEAR(fv[i], kSyntheticFv[i], 1e-12) << i;
    const double xs[] = {0.0, 3.7, 8.2};
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(sl::cll_synthetic_pdf(&p, &q, fv, 0.4, xs[k]), kSyntheticPdf[k], 1e-12)
            << xs[k];
    const double ts[] = {2.0, 5.5, 10.5};
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(sl::cll_synthetic_cdf(&p, &q, 0.4, ts[k]), kSyntheticCdf[k], 1e-12) << ts[k];
    // The inverse recovers a point from its distribution function.
    const double F = sl::cll_synthetic_cdf(&p, &q, 0.4, 4.25);
    EXPECT_LT(std::fabs(sl::cll_synthetic_cdf(&p, &q, 0.4, sl::cll_synthetic_inverse(&p, &q, 0.4, F)) - F),
              1e-5);
}

TEST(CllBivariate, SyntheticWithOwnWeightOneIsTheOwnMarginal)
{
    // With w = 1 the synthetic density is fit1's marginal density of x.
    const sl::BLL_FIT p = fit_p1(), q = fit_q2();
    const double D = norm64(p);
    double fv[64];
    sl::cll_synthetic_fv(&p, &q, fv);
    for (double x : {0.3, 4.0, 9.9})
        EXPECT_NEAR(sl::cll_synthetic_pdf(&p, &q, fv, 1.0, x), sl::cll_marginal_pdf_x(&p, x, D),
                    1e-14)
            << x;
}

TEST(CllBivariate, FrequencyEstimationAgainstModel)
{
    const sl::BLL_FIT p = fit_p1(), q = fit_q2();
    std::vector<double> eq(11);
    EXPECT_EQ(sl::cll_equate_fe(&p, &q, 0.4, eq.data()), 11);
    expect_equivalents(eq, kFeExpected);
    // w1 = 1: population 1's own X distribution, and for Y population 2's
    // conditional distribution given V applied to population 1's anchor.
    sl::cll_equate_fe(&p, &q, 1.0, eq.data());
    expect_equivalents(eq, kFeW1Expected);
    // The equating call equals its public pieces.
    for (int i : {0, 4, 7}) {
        const double pr = sl::cll_synthetic_cdf(&p, &q, 1.0, i);
        EXPECT_NEAR(sl::cll_synthetic_inverse(&q, &p, 0.0, pr), eq[i], kEqTol) << i;
    }
}

TEST(CllBivariate, ChainedAgainstModel)
{
    const sl::BLL_FIT p = fit_p1(), q = fit_q2();
    std::vector<double> eq(11);
    EXPECT_EQ(sl::cll_equate_chained(&p, &q, eq.data()), 11);
    expect_equivalents(eq, kChainedExpected);
}

// The same fit for both populations (X and Y the same form): frequency
// estimation inverts the very distribution function it evaluated, chained
// equating goes through V and back (two inverses). Checked at locations
// first..last.
void expect_self_equating(const sl::BLL_FIT& f, int first, int last)
{
    const Domain dom = domain(f);
    const double D = norm64(f);
    std::vector<double> fe(f.nsx), ch(f.nsx);
    sl::cll_equate_fe(&f, &f, 0.4, fe.data());
    sl::cll_equate_chained(&f, &f, ch.data());
    for (int i = first; i <= last; i++) {
        SCOPED_TRACE(::testing::Message() << "x = " << i);
        const double F = sl::cll_synthetic_cdf(&f, &f, 0.4, i);
        EXPECT_LT(std::fabs(sl::cll_synthetic_cdf(&f, &f, 0.4, fe[i]) - F), 1e-5);
        const double Fx = sl::cll_biv_cdf(&f, i, dom.vhi, D);
        EXPECT_LT(std::fabs(sl::cll_biv_cdf(&f, ch[i], dom.vhi, D) - Fx), 2e-5);
        const double dens = sl::cll_marginal_pdf_x(&f, i, D);
        EXPECT_LT(std::fabs(fe[i] - i), 2e-5 / dens);
        EXPECT_LT(std::fabs(ch[i] - i), 4e-5 / dens);
    }
}

TEST(CllBivariate, IdenticalPopulationsEquateToThemselves)
{
    // An external anchor: a smooth density, every location.
    expect_self_equating(fit_g1(), 0, 8);
    // An internal anchor: the density drops to 0 across the edges of the
    // band of u, which the single-interval rules resolve only to about 1e-3;
    // near the top of this fixture (much mass on the edge u = 6) the
    // distribution functions are no longer increasing within the tolerance,
    // nor is their slope the marginal density.
    expect_self_equating(fit_p1(), 0, 6);
}

// A deterministic 13 x 5 table (X 0..12 with an internal anchor V 0..4).
sl::BSTATS make_table()
{
    sl::BSTATS xv;
    xv.filename = "table";
    xv.n = 800;
    xv.min1 = 0;
    xv.max1 = 12;
    xv.inc1 = 1;
    xv.ncat1 = 13;
    xv.min2 = 0;
    xv.max2 = 4;
    xv.inc2 = 1;
    xv.ncat2 = 5;
    xv.dbfd.assign(13, 5, 0.0);
    std::uint64_t state = 2024;
    auto uniform = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int k = 0; k < xv.n; k++) {
        const double ability = (uniform() + uniform()) / 2.0;
        int u = 0, v = 0;
        for (int j = 0; j < 8; j++) u += uniform() < 0.2 + 0.6 * ability ? 1 : 0;
        for (int j = 0; j < 4; j++) v += uniform() < 0.2 + 0.6 * ability ? 1 : 0;
        xv.dbfd[u + v][v] += 1.0;
    }
    sl::testing::complete_table(&xv);
    return xv;
}

TEST(CllBivariate, StandardizedFitsAreUsedOnTheRawScoreScale)
{
    const sl::BSTATS xv = make_table();
    const int cpm[2] = {1, 1};
    sl::BLL_FIT raw, scaled;
    sl::Wrapper_Smooth_BivLL(&xv, 1, 3, 2, 1, cpm, 0, 0, 1, 1e-10, nullptr, &raw);
    sl::Wrapper_Smooth_BivLL(&xv, 1, 3, 2, 1, cpm, 1, 0, 1, 1e-10, nullptr, &scaled);
    // At every score point the density is the fitted frequency, whatever
    // the design columns of the fit.
    for (int i = 0; i < 13; i++)
        for (int j = 0; j < 5; j++) {
            SCOPED_TRACE(::testing::Message() << "x = " << i << ", v = " << j);
            EXPECT_NEAR(sl::cll_biv_exp_poly(&raw, i, j), raw.bfd[i][j], 1e-8 * raw.bfd[i][j]);
            EXPECT_NEAR(sl::cll_biv_exp_poly(&scaled, i, j), scaled.bfd[i][j],
                        1e-8 * scaled.bfd[i][j]);
        }
    std::vector<double> a(13), b(13);
    sl::cll_equate_chained(&raw, &raw, a.data());
    sl::cll_equate_chained(&scaled, &scaled, b.data());
    for (int i = 0; i < 13; i++) EXPECT_NEAR(a[i], b[i], 1e-3) << i;
}

TEST(CllBivariateDeath, MismatchedScalesAndUnusableFitsEnd)
{
    const sl::BLL_FIT p = fit_p1();
    sl::BLL_FIT q = fit_q2();
    q.nsv = 4;
    std::vector<double> eq(11);
    EXPECT_FATAL(sl::cll_equate_fe(&p, &q, 0.5, eq.data()),
                 "cll_equate_fe: the fits have different scales of the second variable \\(5 "
                 "categories from 0 by 1, and 4 from 0 by 1\\)");
    EXPECT_FATAL(sl::cll_equate_chained(&p, &q, eq.data()),
                 "cll_equate_chained: the fits have different scales of the second variable");
    sl::BLL_FIT g2 = fit_g2();
    g2.minx = 1.0;
    const sl::BLL_FIT g1 = fit_g1();
    EXPECT_FATAL(sl::cll_equate_cb(&g1, &g2, 0.5, 0.5, eq.data()),
                 "cll_equate_cb: the fits have different scales of the first variable");
    sl::BLL_FIT big = fit_g1();
    big.ap = 800.0;
    EXPECT_FATAL(sl::cll_equate_sg(&big, eq.data()),
                 "cll_equate_sg: the continuized distribution of the fit cannot be normalised");
}

}  // namespace
