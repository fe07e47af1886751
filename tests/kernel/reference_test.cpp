// Kernel equating against an independent model written from the formulas
// (tests/kernel/kernel_reference.py, with numpy). The expected values in
// reference_values.hpp come from that script; rerun it with
//     /usr/bin/python3 tests/kernel/kernel_reference.py > tests/kernel/reference_values.hpp
// Its standard errors come by two routes: the analytic gradients with the
// model covariance (D - pp')B'(B(D - pp')B')^+ B(D - pp')/N computed
// directly from the design matrix, and numerically differentiated equating
// functions with the same covariance.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/kernel_detail.hpp"
#include "scorelink/kernel.hpp"
#include "support/test_support.hpp"
#include "tests/kernel/reference_values.hpp"

namespace sl = scorelink;
namespace ref = kernel_reference;

namespace {

template <int R, int C>
sl::BLL_FIT make_fit(const int (&t)[R][C], int cu, int cv, std::vector<std::pair<int, int>> cpm)
{
    sl::BLL_FIT f;
    f.nsx = f.nsu = R;
    f.nsv = C;
    f.minx = f.minu = f.minv = 0.0;
    f.incx = f.incu = f.incv = 1.0;
    f.cu = cu;
    f.cv = cv;
    f.cuv = static_cast<int>(cpm.size());
    f.nc = cu + cv + f.cuv;
    f.cpm.assign(f.cuv, 2, 0);
    for (int m = 0; m < f.cuv; m++) {
        f.cpm[m][0] = cpm[m].first;
        f.cpm[m][1] = cpm[m].second;
    }
    f.bfd.assign(R, C, 0.0);
    int n = 0;
    for (int i = 0; i < R; i++)
        for (int j = 0; j < C; j++) {
            f.bfd[i][j] = t[i][j];
            n += t[i][j];
        }
    f.n = n;
    return f;
}

std::vector<double> probabilities(const int* counts, int n, int* total)
{
    *total = 0;
    for (int i = 0; i < n; i++) *total += counts[i];
    std::vector<double> r(n);
    for (int i = 0; i < n; i++) r[i] = static_cast<double>(counts[i]) / *total;
    return r;
}

std::vector<double> points(int n, double min)
{
    return sl::detail::score_points(n, min, 1.0);
}

struct Fixtures {
    sl::BLL_FIT sg1 = make_fit(ref::kSg1, 3, 3, {{1, 1}});
    sl::BLL_FIT sg2 = make_fit(ref::kSg2, 3, 3, {{1, 1}});
    sl::BLL_FIT xv = make_fit(ref::kXv, 3, 3, {{1, 1}});
    sl::BLL_FIT yv = make_fit(ref::kYv, 3, 3, {{1, 1}});
    // Internal anchors: X = U + V, cells outside the band have probability 0.
    sl::BLL_FIT xvi = make_fit(ref::kXvi, 3, 2, {{1, 1}});
    sl::BLL_FIT yvi = make_fit(ref::kYvi, 3, 2, {{1, 1}});
    int nx = 0, ny = 0;
    std::vector<double> rx = probabilities(ref::kRgX, 21, &nx);
    std::vector<double> ry = probabilities(ref::kRgY, 21, &ny);
    std::vector<double> xs = points(21, 0.0), ys = points(21, 2.0);
};

const Fixtures& fixtures()
{
    static const Fixtures f;
    return f;
}

void run_rg(double* eq, double* se)
{
    const Fixtures& f = fixtures();
    sl::kernel_see_rg(21, 3, f.nx, f.xs.data(), f.rx.data(), 21, 3, f.ny, f.ys.data(), f.ry.data(),
                      eq, se);
}

const double kWeights[2] = {0.6, 0.3};

struct SeCase {
    const char* name;
    std::function<void(double*, double*)> run;
    int n;
    const double* eq;
    const double* se;
    const double* se_numeric;
};

std::vector<SeCase> se_cases()
{
    const Fixtures& f = fixtures();
    return {
        {"random groups", run_rg, 21, ref::kRgEq, ref::kRgSe, ref::kRgSeNumeric},
        {"single group", [&f](double* e, double* s) { sl::kernel_see_sg(&f.sg1, e, s); }, 11,
         ref::kSgEq, ref::kSgSe, ref::kSgSeNumeric},
        {"counterbalanced",
         [&f](double* e, double* s) { sl::kernel_see_cb(&f.sg1, &f.sg2, kWeights, e, s); }, 11,
         ref::kCbEq, ref::kCbSe, ref::kCbSeNumeric},
        {"post-stratification",
         [&f](double* e, double* s) { sl::kernel_see_pse(&f.xv, &f.yv, 0.4, e, s); }, 13,
         ref::kPseEq, ref::kPseSe, ref::kPseSeNumeric},
        {"post-stratification, fixed bandwidths",
         [&f](double* e, double* s) { sl::kernel_see_pse_fixed_h(&f.xv, &f.yv, 0.4, e, s); }, 13,
         ref::kPseFixedEq, ref::kPseFixedSe, ref::kPseFixedSeNumeric},
        {"chained", [&f](double* e, double* s) { sl::kernel_see_chained(&f.xv, &f.yv, e, s); }, 13,
         ref::kChainedEq, ref::kChainedSe, ref::kChainedSeNumeric},
    };
}

TEST(KernelReference, EquivalentsAndStandardErrorsOfEveryDesign)
{
    sl::testing::TempDir dir;
    for (const SeCase& c : se_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<double> eq(c.n), se(c.n);
        c.run(eq.data(), se.data());
        for (int i = 0; i < c.n; i++) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(eq[i], c.eq[i], 1e-9);
            EXPECT_NEAR(se[i], c.se[i], 1e-9 * c.se[i]);
            // The numeric route solves the inverse to rounding instead of to
            // 1e-6 and uses the exact normal distribution function, so it
            // agrees to parts in 1e5 (1e4 at the extreme scores, where the
            // density is low).
            EXPECT_NEAR(se[i], c.se_numeric[i], 2e-4 * c.se[i]);
        }
    }
}

TEST(KernelReference, BandwidthsOfTheDesignDistributions)
{
    const Fixtures& f = fixtures();
    const sl::detail::Cells s1 = sl::detail::fit_cells(f.sg1, false);
    const sl::detail::Cells s2 = sl::detail::fit_cells(f.sg2, false);
    std::vector<double> rcb(11), scb(13);
    for (int i = 0; i < 11; i++) rcb[i] = 0.6 * s1.m1[i] + 0.4 * s2.m1[i];
    for (int j = 0; j < 13; j++) scb[j] = 0.3 * s2.m2[j] + 0.7 * s1.m2[j];
    sl::detail::PostStrat ps;
    sl::detail::post_stratify(f.xv, f.yv, 0.4, ps);
    const sl::detail::Cells cx = sl::detail::fit_cells(f.xv, false);
    const sl::detail::Cells cy = sl::detail::fit_cells(f.yv, false);
    const std::vector<double> x11 = points(11, 0), x13 = points(13, 0), v7 = points(7, 0);
    struct Case {
        const char* name;
        int J;
        const double* x;
        const double* r;
        double h;
    } cases[] = {
        {"random groups X", 21, f.xs.data(), f.rx.data(), ref::kRgH[0]},
        {"random groups Y", 21, f.ys.data(), f.ry.data(), ref::kRgH[1]},
        {"single group X", 11, x11.data(), s1.m1.data(), ref::kSgH[0]},
        {"single group Y", 13, x13.data(), s1.m2.data(), ref::kSgH[1]},
        {"counterbalanced X", 11, x11.data(), rcb.data(), ref::kCbH[0]},
        {"counterbalanced Y", 13, x13.data(), scb.data(), ref::kCbH[1]},
        {"post-stratified X", 13, x13.data(), ps.r.data(), ref::kPseH[0]},
        {"post-stratified Y", 13, x13.data(), ps.s.data(), ref::kPseH[1]},
        {"chained X in population 1", 13, x13.data(), cx.m1.data(), ref::kChainedH[0]},
        {"chained V in population 1", 7, v7.data(), cx.m2.data(), ref::kChainedH[1]},
        {"chained V in population 2", 7, v7.data(), cy.m2.data(), ref::kChainedH[2]},
        {"chained Y in population 2", 13, x13.data(), cy.m1.data(), ref::kChainedH[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(sl::kernel_bandwidth(c.J, c.x, c.r, 1.0), c.h, 1e-10);
    }
}

TEST(KernelReference, EquatingFunctionsMatchTheStandardErrorRoutines)
{
    sl::testing::TempDir dir;
    const Fixtures& f = fixtures();
    std::vector<double> eq(13), see(13), se(13);
    sl::kernel_equate_sg(&f.sg1, eq.data());
    sl::kernel_see_sg(&f.sg1, see.data(), se.data());
    for (int i = 0; i < 11; i++) EXPECT_EQ(eq[i], see[i]) << i;
    sl::kernel_equate_pse(&f.xv, &f.yv, 0.4, eq.data());
    sl::kernel_see_pse(&f.xv, &f.yv, 0.4, see.data(), se.data());
    for (int i = 0; i < 13; i++) EXPECT_EQ(eq[i], see[i]) << i;
    sl::kernel_equate_chained(&f.xv, &f.yv, eq.data());
    sl::kernel_see_chained(&f.xv, &f.yv, see.data(), se.data());
    for (int i = 0; i < 13; i++) EXPECT_EQ(eq[i], see[i]) << i;
}

TEST(KernelReference, PostStratificationWeightsOfZeroAndOne)
{
    const Fixtures& f = fixtures();
    sl::detail::PostStrat one, zero;
    sl::detail::post_stratify(f.xv, f.yv, 1.0, one);
    sl::detail::post_stratify(f.xv, f.yv, 0.0, zero);
    for (int i = 0; i < 13; i++) {
        EXPECT_EQ(one.r[i], one.P.m1[i]) << i;    // r = r_P
        EXPECT_EQ(one.s[i], one.sP[i]) << i;      // s = s_P
        EXPECT_EQ(zero.r[i], zero.rQ[i]) << i;    // r = r_Q
        EXPECT_EQ(zero.s[i], zero.Q.m1[i]) << i;  // s = s_Q
    }
    // r_Q is population 1's conditional distribution of X given V applied to
    // population 2's anchor distribution: it sums to 1 like r_P.
    double total = 0.0;
    for (double v : zero.rQ) total += v;
    EXPECT_NEAR(total, 1.0, 1e-14);
}

TEST(KernelReference, ChainedWithAnExactFirstLinkHasTheSecondLinksError)
{
    // A first-link fit without parameters has no sampling variance: se1 = 0,
    // so q = 0 and the standard error is that of the second link alone.
    sl::testing::TempDir dir;
    const Fixtures& f = fixtures();
    sl::BLL_FIT exact = make_fit(ref::kXv, 0, 0, {});
    std::vector<double> eq(13), se(13), ev(13), se1(13);
    sl::kernel_see_sg(&exact, ev.data(), se1.data());
    for (int i = 0; i < 13; i++) EXPECT_EQ(se1[i], 0.0) << i;
    sl::kernel_see_chained(&exact, &f.yv, eq.data(), se.data());
    for (int i = 0; i < 13; i++) {
        EXPECT_NEAR(eq[i], ref::kChainedEq[i], 1e-9) << i;
        EXPECT_NEAR(se[i], ref::kChainedSecondLinkSe[i], 1e-9 * se[i]) << i;
    }
}

TEST(KernelReference, RankDeficientDesignGivesStableStandardErrors)
{
    // The ten extra post-stratification rows are dependent here (the score
    // locations 5 and 10 of X and 5 of V carry four rows each), so five
    // directions of the premultiplied design are rounding noise. The
    // standard errors must not follow that noise: perturbing the table by
    // parts in 1e13 moves them by far less than 1e-10.
    sl::testing::TempDir dir;
    const Fixtures& f = fixtures();
    std::vector<double> eq(13), se(13), eq2(13), se2(13);
    sl::kernel_see_pse(&f.xv, &f.yv, 0.4, eq.data(), se.data());
    for (int pattern = 1; pattern <= 3; pattern++) {
        sl::BLL_FIT xv = f.xv, yv = f.yv;
        for (int i = 0; i < 13; i++)
            for (int j = 0; j < 7; j++) {
                xv.bfd[i][j] *= 1.0 + 1e-13 * ((i * 7 + j * pattern) % 5 - 2);
                yv.bfd[i][j] *= 1.0 - 1e-13 * ((i * pattern + j * 3) % 3 - 1);
            }
        sl::kernel_see_pse(&xv, &yv, 0.4, eq2.data(), se2.data());
        for (int i = 0; i < 13; i++) EXPECT_NEAR(se2[i], se[i], 1e-10) << pattern << " " << i;
    }
}

}  // namespace
