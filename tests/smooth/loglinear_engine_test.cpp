// The log-linear fitting engine: design matrices, fitted frequencies against
// an independent maximum-likelihood fit, preserved moments, the convergence
// test and its endings, and the iteration trace.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/smooth/loglinear.hpp"
#include "smooth/loglinear_detail.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;

namespace {

// ---------------------------------------------------------------------------
// Independent maximum-likelihood fit: Poisson log-likelihood in long double on
// an orthonormalized basis (constant plus the model's columns), Newton steps
// solved by Cholesky with step halving. Its fitted frequencies are the
// multinomial ML fit of the same model.
// ---------------------------------------------------------------------------
using Real = long double;

// Rows of features are categories and columns are model terms, one row per entry of counts. The
// columns must be linearly independent of each other and of the constant, otherwise a norm below
// comes out at or near zero and the division by it ruins the basis. At least one count must be
// positive, because the start takes the log of the total.
std::vector<double> reference_fit(const std::vector<std::vector<double>>& features,
                                  const std::vector<double>& counts)
{
    const int ns = static_cast<int>(counts.size());
    const int p = static_cast<int>(features[0].size());
    // Columns: constant, then the features; modified Gram-Schmidt.
    std::vector<std::vector<Real>> q;
    // Index -1 stands for the constant column. It goes first so that every feature is
    // orthogonalized against it, and q ends up with p + 1 columns, stored column by column as
    // q[j][i].
    for (int j = -1; j < p; j++) {
        std::vector<Real> col(ns);
        for (int i = 0; i < ns; i++) col[i] = j < 0 ? 1.0L : features[i][j];
        for (const auto& b : q) {
            // The projection is taken from the partly reduced column, not from the original
            // feature. That keeps nearly collinear powers such as x^4 and x^5 closer to orthogonal
            // than projecting the original would.
            Real dot = 0;
            for (int i = 0; i < ns; i++) dot += b[i] * col[i];
            for (int i = 0; i < ns; i++) col[i] -= dot * b[i];
        }
        Real norm = 0;
        for (int i = 0; i < ns; i++) norm += col[i] * col[i];
        norm = std::sqrt(norm);
        for (int i = 0; i < ns; i++) col[i] /= norm;
        q.push_back(col);
    }
    const int k = static_cast<int>(q.size());
    Real total = 0;
    for (double c : counts) total += c;

    // The log of each frequency is linear in th, so fitted values cannot go negative whatever step
    // Newton proposes.
    auto fitted = [&](const std::vector<Real>& th) {
        std::vector<Real> m(ns);
        for (int i = 0; i < ns; i++) {
            Real eta = 0;
            for (int j = 0; j < k; j++) eta += q[j][i] * th[j];
            m[i] = std::exp(eta);
        }
        return m;
    };
    auto loglik = [&](const std::vector<Real>& m) {
        Real l = 0;
        // The log-factorial of the counts is dropped because it does not depend on th and cancels
        // when two fits are compared. A zero count contributes only -m[i], which avoids
        // multiplying zero by a log that may be infinite.
        for (int i = 0; i < ns; i++) l += (counts[i] > 0 ? counts[i] * std::log(m[i]) : 0) - m[i];
        return l;
    };

    std::vector<Real> th(k, 0);
    // Each entry of q[0] is 1/sqrt(ns), so c0 is sqrt(ns) and the product c0 * q[0][i] is 1. With
    // ns = 25 and 700 persons, th[0] = 5 log 28 and each eta = 0.2 * 5 log 28 = log 28.
    Real c0 = 0;
    for (int i = 0; i < ns; i++) c0 += q[0][i];
    th[0] = std::log(total / ns) * c0;  // q[0] is constant: every m starts at N/ns
    std::vector<Real> m = fitted(th);
    for (int iter = 0; iter < 200; iter++) {
        std::vector<Real> g(k, 0);
        std::vector<std::vector<Real>> h(k, std::vector<Real>(k, 0));
        for (int i = 0; i < ns; i++)
            for (int a = 0; a < k; a++) {
                // The gradient is observed minus fitted moments on the basis, so a zero gradient
                // means all moments agree, including the total through the constant column. h is
                // the negated second derivative, hence positive definite for independent columns,
                // and only its lower triangle is filled because the Cholesky step reads nothing
                // else.
                g[a] += q[a][i] * (counts[i] - m[i]);
                for (int b = 0; b <= a; b++) h[a][b] += q[a][i] * q[b][i] * m[i];
            }
        Real gmax = 0;
        for (Real v : g) gmax = std::max(gmax, std::fabs(v));
        // The tolerance scales with the number of persons because the gradient does. If 200 steps
        // pass without reaching it, the last m is returned with no error.
        if (gmax < 1e-14L * total) break;
        // Cholesky of h (lower), then two triangular solves.
        std::vector<std::vector<Real>> l(k, std::vector<Real>(k, 0));
        for (int a = 0; a < k; a++)
            for (int b = 0; b <= a; b++) {
                Real s = h[a][b];
                for (int c = 0; c < b; c++) s -= l[a][c] * l[b][c];
                // Rows are completed top to bottom, so l[b][b] for b < a already exists when it is
                // used as divisor.
                l[a][b] = a == b ? std::sqrt(s) : s / l[b][b];
            }
        // Forward substitution solves L y = g, then back substitution solves L' d = y. The second
        // loop reads l[c][a] with the indices swapped because the transpose is never stored.
        std::vector<Real> y(k), d(k);
        for (int a = 0; a < k; a++) {
            Real s = g[a];
            for (int c = 0; c < a; c++) s -= l[a][c] * y[c];
            y[a] = s / l[a][a];
        }
        for (int a = k - 1; a >= 0; a--) {
            Real s = y[a];
            for (int c = a + 1; c < k; c++) s -= l[c][a] * d[c];
            d[a] = s / l[a][a];
        }
        const Real base = loglik(m);
        Real step = 1;
        // A step is taken only if the likelihood does not fall. An overflowing trial gives
        // infinity or not-a-number in the likelihood, fails the comparison and is halved too. The
        // floor on step guarantees an exit: 2^-20, about 9.5e-7, is accepted unconditionally, so
        // the loop makes at most 21 trials.
        for (;;) {
            std::vector<Real> t(k);
            for (int a = 0; a < k; a++) t[a] = th[a] + step * d[a];
            std::vector<Real> mt = fitted(t);
            if (loglik(mt) >= base || step < 1e-6L) {
                th = t;
                m = mt;
                break;
            }
            step /= 2;
        }
    }
    return std::vector<double>(m.begin(), m.end());
}

// Deterministic multinomial sample of size n from weights w.
std::vector<double> sample_counts(const std::vector<double>& w, int n, std::uint64_t seed)
{
    // Running sums of the weights, which need not add to 1 because the draw below is scaled by
    // their total s.
    std::vector<double> cum(w.size());
    double s = 0;
    for (size_t i = 0; i < w.size(); i++) cum[i] = (s += w[i]);
    std::vector<double> counts(w.size(), 0.0);
    std::uint64_t state = seed;
    for (int r = 0; r < n; r++) {
        // Unsigned 64-bit arithmetic wraps, so this is a congruential generator modulo 2^64 and a
        // given seed repeats the same draws on each run.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits fit a double exactly. Dividing by 2^53 gives a value in [0, 1), which is
        // then stretched to the range of cum.
        const double u = static_cast<double>(state >> 11) / 9007199254740992.0 * s;
        // The search stops at the first category whose running sum exceeds u. With weights 1 and
        // 3, cum is 1, 4: u = 0.5 falls in category 0 and u = 1 in category 1. The bound i + 1
        // keeps a u rounded up to s in the last category.
        size_t i = 0;
        while (i + 1 < cum.size() && cum[i] <= u) i++;
        counts[i] += 1;
    }
    return counts;
}

// Differences are divided by b, so b takes the reference fit, whose values are exponentials, and
// must be at least as long as a.
double max_relative_difference(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0;
    for (size_t i = 0; i < a.size(); i++)
        worst = std::max(worst, std::fabs(a[i] - b[i]) / std::fabs(b[i]));
    return worst;
}

}  // namespace

// ---------------------------------------------------------------------------
// Design matrices
// ---------------------------------------------------------------------------

TEST(LlDesign, UnivariatePowersOfScores)
{
    sl::Matrix<double> raw, b;
    sl::ll_design(4, -1.0, 0.5, 0, 0, 0, 3, 0, 0, nullptr, 0, raw, b);
    ASSERT_EQ(raw.rows(), 4);
    ASSERT_EQ(raw.cols(), 3);
    const double x[4] = {-1.0, -0.5, 0.0, 0.5};
    for (int i = 0; i < 4; i++)
        for (int p = 1; p <= 3; p++) {
            EXPECT_DOUBLE_EQ(raw[i][p - 1], std::pow(x[i], p));
            // Exact equality is intended: with scaling off, b must hold the same values as raw,
            // not merely close ones.
            EXPECT_EQ(b[i][p - 1], raw[i][p - 1]);
        }
}

TEST(LlDesign, BivariateRowOrderCrossProductsAndScaling)
{
    // Each row of cpm gives the power of u and the power of v, so the two terms are u*v and u^2*v.
    // With degrees 2 and 1 that makes 2 + 1 + 2 = 5 columns.
    sl::Matrix<int> cpm(2, 2);
    cpm[0][0] = 1;
    cpm[0][1] = 1;
    cpm[1][0] = 2;
    cpm[1][1] = 1;
    sl::Matrix<double> raw, b;
    // u = 1, 2, 3 and v = 0, 2 (min 0, inc 2).
    sl::ll_design(3, 1.0, 1.0, 2, 0.0, 2.0, 2, 1, 2, &cpm, 1, raw, b);
    ASSERT_EQ(raw.rows(), 6);
    ASSERT_EQ(raw.cols(), 5);
    for (int iu = 0; iu < 3; iu++)
        for (int iv = 0; iv < 2; iv++) {
            // For iu = 2, iv = 1 the row index is 5, u = 3 and v = 2, and the columns read 3, 9,
            // 2, 6, 18.
            const double u = 1 + iu, v = 2.0 * iv;
            const double* row = raw[iu * 2 + iv];  // v varies fastest
            EXPECT_DOUBLE_EQ(row[0], u);
            EXPECT_DOUBLE_EQ(row[1], u * u);
            EXPECT_DOUBLE_EQ(row[2], v);
            EXPECT_DOUBLE_EQ(row[3], u * v);
            EXPECT_DOUBLE_EQ(row[4], u * u * v);
        }
    for (int j = 0; j < 5; j++) {
        double s = 0, ss = 0;
        for (int i = 0; i < 6; i++) {
            s += b[i][j];
            ss += b[i][j] * b[i][j];
        }
        // Scaled columns have sum 0 and sum of squares 1, which is unit length rather than unit
        // variance.
        EXPECT_NEAR(s, 0.0, 1e-14);
        EXPECT_NEAR(ss, 1.0, 1e-14);
    }
    // Standardizing is linear: the scaled column is a shift and stretch of the raw one.
    const double slope = (b[5][4] - b[0][4]) / (raw[5][4] - raw[0][4]);
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(b[i][4], b[0][4] + slope * (raw[i][4] - raw[0][4]), 1e-14);
}

TEST(LlDesignDeath, MisspecifiedVariablesAndCrossProducts)
{
    sl::Matrix<double> raw, b;
    // Two v categories with degree 0 for v contradict each other. The next call asks for one
    // cross-product but passes no matrix.
    EXPECT_FATAL(sl::ll_design(3, 0, 1, 2, 0, 1, 2, 0, 0, nullptr, 0, raw, b),
                 "^cv or nsv misspecified\n\n\nType return to exit\n");
    EXPECT_FATAL(sl::ll_design(3, 0, 1, 2, 0, 1, 2, 1, 1, nullptr, 0, raw, b),
                 "^cuv of cpm misspecified\n");
    sl::Matrix<int> cpm(1, 2);
    cpm[0][0] = 1;
    cpm[0][1] = 2;  // v has degree 1 only
    EXPECT_FATAL(sl::ll_design(3, 0, 1, 2, 0, 1, 2, 1, 1, &cpm, 0, raw, b),
                 "^Cross-product term 1 has powers \\(1,2\\)");
}

// ---------------------------------------------------------------------------
// Engine steps
// ---------------------------------------------------------------------------

TEST(LlFitted, ExponentsBelowTheSmallestNormalizedDoubleGiveZero)
{
    sl::Matrix<double> b(3, 1);
    b[0][0] = 0;
    b[1][0] = 1;
    b[2][0] = 800;  // t = -800 < ln(DBL_MIN) = -708.4
    const double beta[1] = {-1.0};
    sl::detail::LL_WORK w;
    w.size(b, 3, 1);
    double mct[3];
    const double ap = sl::detail::ll_fitted(b, beta, 10.0, 3, 1, mct, w);
    // The returned value is the normalizing constant: each frequency is exp(ap + t). Here ap is
    // about 1.989, giving frequencies of about 7.31 and 2.69 that add to the 10 persons, with
    // nothing left for the third category.
    EXPECT_NEAR(ap, std::log(10.0) - std::log(1.0 + std::exp(-1.0)), 1e-15);
    EXPECT_NEAR(mct[0] + mct[1], 10.0, 1e-13);
    EXPECT_EQ(mct[2], 0.0);
}

TEST(LlConverged, RawCriterionSkipsTheMeansAndNotANumberNeverConverges)
{
    // Columns: u mean, u sd, v mean, v sd (cu = 2).
    const double actual[4] = {10.0, 2.0, 5.0, 1.0};
    const double means_off[4] = {10.5, 2.0, 4.0, 1.0};
    // The means sit in columns 0 and cu = 2, and they are off by 0.5 and 1. The sixth argument
    // selects the raw criterion that ignores them; the fifth selects relative differences.
    EXPECT_TRUE(sl::detail::ll_converged(actual, means_off, 4, 2, 0, 1, 1e-6));
    EXPECT_FALSE(sl::detail::ll_converged(actual, means_off, 4, 2, 0, 0, 1e-6));
    const double sd_off[4] = {10.0, 2.0, 5.0, 1.01};
    // The last s.d. differs by 0.01, ten times the absolute tolerance. Relative to the observed
    // 1.0 it is also 0.01, which lies between the two tolerances tried next.
    EXPECT_FALSE(sl::detail::ll_converged(actual, sd_off, 4, 2, 0, 1, 1e-3));
    EXPECT_TRUE(sl::detail::ll_converged(actual, sd_off, 4, 2, 1, 1, 0.011));  // relative 1%
    EXPECT_FALSE(sl::detail::ll_converged(actual, sd_off, 4, 2, 1, 1, 0.009));
    // Comparisons with not-a-number are false, so a test written as "difference exceeds the
    // criterion" would let this fit pass.
    const double nan_fit[4] = {10.0, std::nan(""), 5.0, 1.0};
    EXPECT_FALSE(sl::detail::ll_converged(actual, nan_fit, 4, 2, 0, 0, 1e-6));
}

TEST(LlConvergedDeath, RelativeCriterionWithAZeroMoment)
{
    // Fitted and observed agree exactly, yet the call must still stop: a zero divisor is an error
    // even when the difference is zero. The message counts moments from 1.
    const double actual[2] = {0.0, 1.0};
    const double fitted[2] = {0.0, 1.0};
    EXPECT_FATAL(sl::detail::ll_converged(actual, fitted, 2, 2, 1, 0, 1e-6),
                 "^\n\nRelative criterion and n_mts\\[\\] = 0\n"
                 "ll_fit: the observed moment n_mts\\[1\\] is exactly 0 and cannot divide the "
                 "difference; use the absolute criterion \\(rel_crit = 0\\)\n\n\nType return "
                 "to exit\n");
    // With the raw criterion the mean is not tested, so its zero does not matter.
    EXPECT_TRUE(sl::detail::ll_converged(actual, fitted, 2, 2, 1, 1, 1e-6));
}

// ---------------------------------------------------------------------------
// Whole fits
// ---------------------------------------------------------------------------

TEST(LlFit, UnivariateFitEqualsTheIndependentMaximumLikelihoodFit)
{
    // A skewed, two-humped distribution on 0..24, 700 persons.
    std::vector<double> w(25);
    for (int i = 0; i < 25; i++)
        w[i] = std::exp(-0.5 * std::pow((i - 15.0) / 4.0, 2)) +
               0.4 * std::exp(-0.5 * std::pow((i - 5.0) / 2.5, 2));
    const std::vector<double> nct = sample_counts(w, 700, 20240611);
    // Degree 2 cannot reproduce two humps, but the comparison needs only the same maximum, not a
    // good fit.
    for (int c : {2, 4, 5}) {
        for (int scale : {0, 1}) {
            sl::ULL_FIT fit;
            // After the scale flag come the raw-criterion flag and then the relative flag, the
            // reverse of their order in ll_converged.
            sl::Fit_UniLL(700, 25, 0.0, 1.0, nct.data(), c, scale, 0, 1, 1e-10, nullptr, &fit);
            // Powers of i/24 span the same space as powers of i, so the fitted frequencies are the
            // same, while the entries stay within 0..1.
            std::vector<std::vector<double>> f(25, std::vector<double>(c));
            for (int i = 0; i < 25; i++)
                for (int p = 1; p <= c; p++) f[i][p - 1] = std::pow(i / 24.0, p);
            const std::vector<double> ref = reference_fit(f, nct);
            EXPECT_LT(max_relative_difference(fit.mct, ref), 1e-6)
                << "c=" << c << " scale=" << scale;
            // The first c power moments of the fit equal the observed ones.
            for (int p = 1; p <= c; p++) {
                // Moments are taken on the unscaled scores for both settings of scale, since
                // standardizing changes the columns but not the space they span.
                double mo = 0, mf = 0;
                for (int i = 0; i < 25; i++) {
                    mo += std::pow(i, p) * nct[i];
                    mf += std::pow(i, p) * fit.mct[i];
                }
                EXPECT_NEAR(mf / mo, 1.0, 1e-9) << "c=" << c << " p=" << p;
            }
            // Chi-square recomputed from the fitted frequencies.
            double lr = 0;
            // Categories left out of the chi-square, where a zero frequency makes the log term
            // unusable, are the ones nzero must count.
            int zeros = 0;
            for (int i = 0; i < 25; i++) {
                if (nct[i] > 0 && fit.mct[i] > 0)
                    lr += 2 * nct[i] * std::log(nct[i] / fit.mct[i]);
                else
                    zeros++;
            }
            EXPECT_NEAR(fit.lrchisq, lr, 1e-9);
            EXPECT_EQ(fit.nzero, zeros);
        }
    }
}

TEST(LlFit, BivariateFitEqualsTheIndependentMaximumLikelihoodFit)
{
    // External variables: u on 0..8, v on 0..5, correlated, 900 persons.
    std::vector<double> w;
    // v varies fastest here and in the feature rows below, matching the row order of the design
    // matrix; swapping the loops would pair counts with the wrong cells.
    for (int u = 0; u < 9; u++)
        for (int v = 0; v < 6; v++)
            w.push_back(std::exp(-0.5 * (std::pow((u - 4.5) / 2.0, 2) +
                                         std::pow((v - 2.0) / 1.4, 2) -
                                         0.9 * (u - 4.5) / 2.0 * (v - 2.0) / 1.4)));
    const std::vector<double> nct = sample_counts(w, 900, 777);
    // Read in pairs, these are the terms u*v and u*v^2, which correspond to the last two entries
    // of each feature row below.
    const int cpm[4] = {1, 1, 1, 2};
    sl::BLL_FIT fit;
    sl::Smooth_BLL(900, 9, 0.0, 1.0, 6, 0.0, 1.0, nct.data(), 0, 3, 2, 2, cpm, 1, 0, 0, 1e-11,
                   nullptr, &fit);
    std::vector<std::vector<double>> f;
    for (int u = 0; u < 9; u++)
        for (int v = 0; v < 6; v++) {
            const double a = u / 8.0, b = v / 5.0;
            f.push_back({a, a * a, a * a * a, b, b * b, a * b, a * b * b});
        }
    EXPECT_LT(max_relative_difference(fit.mct, reference_fit(f, nct)), 1e-6);
    EXPECT_EQ(fit.nct, nct);  // an owned copy of the frequencies
    EXPECT_GT(fit.nit, 0);
}

TEST(LlFit, CrossProductRawMomentsStayZeroWhenADegreeIsOne)
{
    const std::vector<double> nct = {4, 6, 3, 8, 12, 7, 2, 9, 14};
    // One cross-product u*v, with degree 1 for u and 2 for v. The columns are u, v, v^2, u*v, so
    // the cross-product moment has index 3.
    const int cpm[2] = {1, 1};
    sl::BLL_FIT fit;
    sl::Smooth_BLL(65, 3, 0.0, 1.0, 3, 0.0, 1.0, nct.data(), 0, 1, 2, 1, cpm, 1, 0, 0, 1e-10,
                   nullptr, &fit);
    EXPECT_EQ(fit.n_mts_raw[3], 0.0);
    EXPECT_EQ(fit.m_mts_raw[3], 0.0);
    // Still fitted through B: the u*v moment is preserved.
    EXPECT_NEAR(fit.m_mts[3], fit.n_mts[3], 1e-10);
    // The moment is recomputed from the cells because the raw entries above are zero. The observed
    // sum is 12 + 14 + 18 + 56 = 100, and the fitted one must match it.
    double so = 0, sf = 0;
    for (int iu = 0; iu < 3; iu++)
        for (int iv = 0; iv < 3; iv++) {
            so += iu * iv * nct[iu * 3 + iv];
            sf += iu * iv * fit.mct[iu * 3 + iv];
        }
    EXPECT_NEAR(sf / so, 1.0, 1e-8);
}

TEST(LlFit, StartingValuesThatSatisfyTheCriterionTakeNoStep)
{
    const std::vector<double> nct = {5, 9, 14, 9, 5};
    sl::ULL_FIT fit;
    // The criterion of 1.0 is deliberately loose, so the check made before the first Newton step
    // already succeeds and the step count stays at 0.
    sl::Fit_UniLL(42, 5, 0.0, 1.0, nct.data(), 2, 1, 0, 0, 1.0, nullptr, &fit);
    EXPECT_EQ(fit.nit, 0);
}

TEST(LlFitDeath, NoConvergenceWithinTheIterationLimit)
{
    const std::vector<double> nct = {3, 8, 15, 22, 14, 9, 2};
    sl::Matrix<double> raw, b;
    sl::ll_design(7, 0, 1, 0, 0, 0, 3, 0, 0, nullptr, 1, raw, b);
    // ll_fit writes into arrays owned by the caller: one coefficient and one moment per design
    // column, one fitted frequency per category.
    std::vector<double> beta(3), mct(7), nm(3), mm(3), nr(3), mr(3);
    double lr, ap;
    int nz;
    // The limit is a single step and the criterion is 1e-300, far below the rounding error of
    // moments in double, so the limit is what ends the fit.
    EXPECT_FATAL(sl::ll_fit(nullptr, b, raw, nct.data(), 73, 7, 3, 0, 0, nullptr, 1, 0, 0, 1e-300,
                            beta.data(), mct.data(), nm.data(), mm.data(), nr.data(), mr.data(),
                            &lr, &nz, &ap),
                 "^Criterion not satisfied after max_nit iterations\n"
                 "ll_fit: the univariate log-linear fit of degree 3 of 7 categories did not "
                 "converge within 1 Newton steps; moment [0-9] is still [0-9.e-]+ from the "
                 "observed one \\(criterion 1e-300\\)\n\n\nType return to exit\n");
}

TEST(LlFitDeath, RelativeCriterionMeetsAZeroObservedMoment)
{
    // Scores -1, 0, 1 with frequencies 1, 2, 1: the mean (column 1 of B) is 0.
    const std::vector<double> sym = {1, 2, 1};
    sl::ULL_FIT fit;
    EXPECT_FATAL(sl::Fit_UniLL(4, 3, -1.0, 1.0, sym.data(), 2, 0, 0, 1, 1e-8, nullptr, &fit),
                 "^\n\nRelative criterion and n_mts\\[\\] = 0\n");
    // Raw criterion on 0..3 with 1, 3, 3, 1: the mean is skipped, the s.d. is
    // tested first and the zero skewness is reached once the s.d. agrees.
    const std::vector<double> sym4 = {1, 3, 3, 1};
    EXPECT_FATAL(sl::Fit_UniLL(8, 4, 0.0, 1.0, sym4.data(), 3, 1, 1, 1, 1e-8, nullptr, &fit),
                 "^\n\nRelative criterion and n_mts\\[\\] = 0\n");
}

// ---------------------------------------------------------------------------
// Iteration trace
// ---------------------------------------------------------------------------

TEST(LlTrace, MoreThan250CategoriesAreCut)
{
    std::vector<double> nct(300);
    // Adding 1 after the floor keeps every category occupied and every frequency whole, so the sum
    // converts to the integer n without loss.
    for (int i = 0; i < 300; i++)
        nct[i] = 1 + std::floor(50 * std::exp(-0.5 * std::pow((i - 140) / 60.0, 2)));
    double n = 0;
    for (double v : nct) n += v;
    sl::ULL_FIT fit;
    const std::string trace = capture([&](std::FILE* fp) {
        sl::Fit_UniLL(static_cast<int>(n), 300, 0.0, 1.0, nct.data(), 2, 1, 0, 0, 1e-8, fp, &fit);
    });
    // Labels of categories 0..249 in the header and the iteration heading, no more.
    EXPECT_NE(trace.find("    nct[249]  ..."), std::string::npos);
    EXPECT_EQ(trace.find("nct[250]"), std::string::npos);
    EXPECT_NE(trace.find("    mct[249]  ...\n"), std::string::npos);
    EXPECT_EQ(trace.find("mct[250]"), std::string::npos);
    // The two header lines with categories, the heading and every iteration
    // line end in "  ...".
    const std::regex iteration_line("^        [ 0-9][0-9]    .*");
    int lines_cut = 0, iteration_lines = 0;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        // The length is checked first because size() - 5 would wrap around on a shorter line and
        // make compare throw.
        if (line.size() >= 5 && line.compare(line.size() - 5, 5, "  ...") == 0) lines_cut++;
        if (std::regex_match(line, iteration_line)) iteration_lines++;
    }
    // The starting values are printed as a line of their own, so a fit with 4 steps gives 5
    // iteration lines and, with the 3 heading lines, 8 cut lines.
    EXPECT_EQ(iteration_lines, fit.nit + 1);
    EXPECT_EQ(lines_cut, 3 + fit.nit + 1);
}
