// Polynomial log-linear fitting engine: design matrices, moments, starting
// values, Newton-Raphson iterations and the iteration trace.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/support.hpp"
#include "scorelink/numeric.hpp"
#include "scorelink/smooth/loglinear.hpp"
#include "smooth/loglinear_detail.hpp"

namespace scorelink {

namespace {

// Categories shown per line of the iteration trace.
constexpr int kTraceCategories = 250;

// Exponents below this give frequencies that are exactly zero.
const double kLogMin = std::log(DBL_MIN);

// Length of the upper triangle stored row by row. For nc = 3 the 6 places hold the column pairs
// (0,0), (0,1), (0,2), (1,1), (1,2) and (2,2).
int packed_size(int nc) { return nc * (nc + 1) / 2; }

// Every format returned takes exactly one double, the criterion that ll_trace_header passes with
// it.
const char* trace_criterion_format(int rel_crit, int raw_crit)
{
    if (!raw_crit)
        return rel_crit ? "|n[i] - m[i])/n[i]| <= %15.10f" : "|(n[i] - m[i]| <= %15.10f";
    return rel_crit ? "|n_raw[i] - m_raw[i])/n_raw[i]| <= %15.10f"
                    : "|(n_raw[i] - m_raw[i]| <= %15.10f";
}

void trace_iteration(std::FILE* fp, int it, double ap, const double* Beta, const double* m_mts,
                     const double* m_mts_raw, double lrchisq, int nzero, const double* mct, int ns,
                     int nc)
{
    // The columns follow the headings of ll_trace_header in order and width, so the two must
    // change together. Beyond kTraceCategories the fitted frequencies are cut off and marked by
    // dots.
    const int shown = ns < kTraceCategories ? ns : kTraceCategories;
    std::fprintf(fp, "\n        %2d    ", it);
    std::fprintf(fp, "  %10.5f", ap);
    // The column headed u is a constant 0 in this trace; the normalizing constant stands in the
    // column before it.
    std::fprintf(fp, "  %10.5f", 0.0);
    for (int j = 0; j < nc; j++) std::fprintf(fp, "%12.3f", Beta[j]);
    for (int j = 0; j < nc; j++) std::fprintf(fp, "%12.5f", m_mts[j]);
    for (int j = 0; j < nc; j++) std::fprintf(fp, "%12.5f", m_mts_raw[j]);
    std::fprintf(fp, "%12.5f", lrchisq);
    std::fprintf(fp, "%7d", nzero);
    for (int i = 0; i < shown; i++) std::fprintf(fp, "%12.5f", mct[i]);
    if (ns > shown) std::fprintf(fp, "  ...");
}

// Solves the 1-based system held in w.a and w.b; the solution is left in w.b.
void solve_work_system(detail::LL_WORK& w)
{
    // mv_ludcmp requires a place for d, but the solution does not use it. Both w.a and w.b have to
    // be filled afresh for each system, as ll_start does once and ll_info and ll_gradient do in
    // each Newton step.
    double d = 0.0;
    mv_ludcmp(w.a, w.nc, w.indx.data(), &d);
    mv_solve(w.a, w.indx.data(), w.nc, w.b.data());
}

}  // namespace

// Builds one row per category and one column per term: cu powers of u, then cv powers of v, then
// cuv cross products. There is no column of ones, because ll_fitted supplies the constant through
// its normalization. Both matrices are replaced, whatever they held.
void ll_design(int nsu, double minu, double incu, int nsv, double minv, double incv, int cu,
               int cv, int cuv, const Matrix<int>* cpm, int scale, Matrix<double>& B_raw,
               Matrix<double>& B)
{
    detail::check_degrees("ll_design", cu, cv, cuv);
    if (nsu < 1 || nsv < 0)
        detail::fatal_format(
            "\nll_design: nsu = %d and nsv = %d; a design needs at least one "
            "category of u (and none or some of v)",
            nsu, nsv);
    // Categories of v and powers of v must come together: one without the other ends the program,
    // as do cross products without v.
    if (nsv > 0 && cv == 0) fatal_exit("cv or nsv misspecified");
    if (nsv <= 0 && (cv != 0 || cuv != 0)) fatal_exit("cv or nsv misspecified");
    if (cuv > 0 && (cpm == nullptr || cpm->rows() < cuv || cpm->cols() < 2))
        fatal_exit("cuv of cpm misspecified");
    for (int f = 0; f < cuv; f++) {
        const int a = (*cpm)[f][0];
        const int b = (*cpm)[f][1];
        // A cross product is formed from the power columns already in the row, so both of its
        // powers must be among those columns.
        if (a < 1 || a > cu || b < 1 || b > cv)
            detail::fatal_format(
                "Cross-product term %d has powers (%d,%d); the power of u must lie in 1..%d "
                "and the power of v in 1..%d",
                f + 1, a, b, cu, cv);
    }

    const int nc = cu + cv + cuv;
    const int ns = nsv > 0 ? nsu * nsv : nsu;
    B_raw.assign(ns, nc, 0.0);

    if (nsv <= 0) {
        for (int i = 0; i < ns; i++) {
            const double x = index_score(i, minu, incu);
            for (int p = 1; p <= cu; p++) B_raw[i][p - 1] = std::pow(x, static_cast<double>(p));
        }
    } else {
        for (int iu = 0; iu < nsu; iu++) {
            const double u = index_score(iu, minu, incu);
            for (int iv = 0; iv < nsv; iv++) {
                const double v = index_score(iv, minv, incv);
                // v runs fastest: with nsv = 4 the pair iu = 2, iv = 1 is row 9. The frequencies
                // passed to ll_fit must be in the same order.
                double* row = B_raw[iu * nsv + iv];
                for (int p = 1; p <= cu; p++) row[p - 1] = std::pow(u, static_cast<double>(p));
                for (int p = 1; p <= cv; p++)
                    row[cu + p - 1] = std::pow(v, static_cast<double>(p));
                // The power columns must be filled first. With cu = 3 and cv = 2, a term with
                // powers (2,1) multiplies column 1, u squared, by column 3, which is v.
                for (int f = 0; f < cuv; f++)
                    row[cu + cv + f] = row[(*cpm)[f][0] - 1] * row[cu + (*cpm)[f][1] - 1];
            }
        }
    }

    B = B_raw;
    // Each column is centered and divided by the root of its sum of squared deviations, which
    // gives it length 1. A column 1, 2, 3 has mean 2 and root sqrt(14 - 12) = 1.414 and becomes
    // -0.707, 0, 0.707. This evens out the very different sizes of the powers. The fitted
    // frequencies stay the same in exact arithmetic, since coefficients and normalizing constant
    // absorb the change.
    if (scale != 0) {
        for (int j = 0; j < nc; j++) {
            double sum = 0.0, sumsq = 0.0;
            for (int i = 0; i < ns; i++) {
                sum += B[i][j];
                sumsq += B[i][j] * B[i][j];
            }
            const double mean = sum / ns;
            const double root = std::sqrt(sumsq - ns * mean * mean);
            for (int i = 0; i < ns; i++) B[i][j] = (B[i][j] - mean) / root;
        }
    }
}

namespace detail {

void check_degrees(const char* who, int cu, int cv, int cuv)
{
    // The three are tested one by one because a negative count could hide in a positive sum: 3, -1
    // and 0 would still give two columns.
    if (cu < 0 || cv < 0 || cuv < 0)
        fatal_format(
            "\n%s: the degrees %d and %d and the number of cross products %d cannot be "
            "negative",
            who, cu, cv, cuv);
}

void check_fit_settings(const char* who, int n, double crit)
{
    if (n < 1) fatal_format("\n%s: n = %d; a fit needs at least one person", who, n);
    // Written as a negation so that a crit that is not a number is refused too; the second test
    // refuses infinity.
    if (!(crit > 0.0) || !std::isfinite(crit))
        fatal_format("\n%s: crit = %g; the convergence criterion must be a number above 0", who,
                     crit);
}

// Must run before any of the steps below that take a work record. The system arrays get one place
// more than nc because they are used from index 1. The products in bb belong to this B, so another
// design needs a new call.
void LL_WORK::size(const Matrix<double>& B, int ns_, int nc_)
{
    ns = ns_;
    nc = nc_;
    rf.assign(ns, 0.0);
    t.assign(ns, 0.0);
    q.assign(nc, 0.0);
    packed.assign(packed_size(nc), 0.0);
    a.assign(nc + 1, nc + 1, 0.0);
    b.assign(nc + 1, 0.0);
    indx.assign(nc + 1, 0);
    // The products of design entries do not change during a fit.
    bb.assign(ns, packed_size(nc), 0.0);
    for (int i = 0; i < ns; i++) {
        const double* row = B[i];
        double* out = bb[i];
        int p = 0;
        // The order of the pairs, k from j upward, is the one in which ll_start and ll_info unpack
        // their sums.
        for (int j = 0; j < nc; j++)
            for (int k = j; k < nc; k++) out[p++] = row[j] * row[k];
    }
}

void ll_moments(const Matrix<double>& B, const Matrix<double>& B_raw, const double* f, double N,
                int ns, int cu, int cv, int cuv, const Matrix<int>* cpm, double* mts,
                double* mts_raw, LL_WORK& w)
{
    const int nc = cu + cv + cuv;
    double* rf = w.rf.data();
    // Dividing by N turns frequencies into weights, so the same code serves the observed counts
    // and the fitted ones, and the two sets of moments can be compared directly. w.rf is
    // overwritten by each call.
    for (int i = 0; i < ns; i++) rf[i] = f[i] / N;

    for (int j = 0; j < nc; j++) mts[j] = 0.0;
    for (int i = 0; i < ns; i++) {
        const double* row = B[i];
        for (int j = 0; j < nc; j++) mts[j] += row[j] * rf[i];
    }

    for (int j = 0; j < nc; j++) mts_raw[j] = 0.0;

    // Mean, s.d. and standardized central moments of the variable in column col.
    auto central = [&](int col, int degree, int first, double& mean, double& sd) {
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < ns; i++) {
            const double x = B_raw[i][col];
            s1 += x * rf[i];
            s2 += x * x * rf[i];
        }
        mean = s1;
        // The variance is the mean square minus the squared mean, with N and not N - 1 as divisor.
        sd = std::sqrt(s2 - mean * mean);
        if (degree > 0) mts_raw[first] = mean;
        if (degree > 1) mts_raw[first + 1] = sd;
        // Place j holds the moment of order j + 1, because the first two places are taken by mean
        // and s.d. So j = 2 gives the skewness and j = 3 the kurtosis, from which 3 is not
        // subtracted.
        for (int j = 2; j < degree; j++) {
            const double order = j + 1;
            double s = 0.0;
            for (int i = 0; i < ns; i++) s += std::pow(B_raw[i][col] - mean, order) * rf[i];
            mts_raw[first + j] = s / std::pow(sd, order);
        }
    };

    double mu = 0.0, su = 0.0, mv = 0.0, sv = 0.0;
    // Column 0 is u itself and column cu is v itself, the first powers, so mean and s.d. are those
    // of the scores. The moments of v go behind the cu places of u.
    if (cu > 0) central(0, cu, 0, mu, su);
    if (cv > 0) central(cu, cv, cu, mv, sv);
    if (cuv > 0 && cu > 1 && cv > 1) {
        for (int j = cu + cv; j < nc; j++) {
            // Each term uses its own powers on the deviations from the two means and is divided by
            // the matching powers of the standard deviations. For powers (1,1) the result is the
            // correlation of u and v.
            const double a = (*cpm)[j - cu - cv][0];
            const double b = (*cpm)[j - cu - cv][1];
            double s = 0.0;
            for (int i = 0; i < ns; i++)
                s += std::pow(B_raw[i][0] - mu, a) * std::pow(B_raw[i][cu] - mv, b) * rf[i];
            mts_raw[j] = s / (std::pow(su, a) * std::pow(sv, b));
        }
    }
}

void ll_start(const Matrix<double>& B, const double* nct, double N, int ns, int nc, double* Beta,
              LL_WORK& w)
{
    std::vector<double> a(ns), la(ns);
    double s = 0.0;
    for (int i = 0; i < ns; i++) {
        // Mixing in a share of the uniform frequency keeps a positive, so the logarithm exists for
        // empty categories. With N = 100 and ns = 20, a count of 0 becomes 1 and a count of 10
        // becomes 9. When the counts sum to N, so do these values, which is why N is the total
        // weight below.
        a[i] = 0.8 * nct[i] + 0.2 * N / ns;
        la[i] = std::log(a[i]);
        s += a[i] * la[i];
    }

    std::vector<double> p(nc, 0.0), cross(packed_size(nc), 0.0), rhs(nc, 0.0);
    const int np = packed_size(nc);
    for (int i = 0; i < ns; i++) {
        const double* row = B[i];
        const double* prod = w.bb[i];
        for (int j = 0; j < nc; j++) {
            p[j] += row[j] * a[i];
            rhs[j] += row[j] * a[i] * la[i];
        }
        for (int k = 0; k < np; k++) cross[k] += prod[k] * a[i];
    }

    int idx = 0;
    for (int j = 0; j < nc; j++) {
        for (int k = j; k < nc; k++, idx++) {
            // Subtracting the product of the column totals over N centers the sums, which takes
            // the intercept out of the regression. Only the nc slopes remain to be solved for.
            const double v = cross[idx] - p[j] * p[k] / N;
            w.a[j + 1][k + 1] = v;
            w.a[k + 1][j + 1] = v;
        }
        w.b[j + 1] = rhs[j] - p[j] * s / N;
    }
    // With no columns there is nothing to solve; ll_fitted then spreads N evenly over the
    // categories.
    if (nc > 0) solve_work_system(w);
    for (int j = 0; j < nc; j++) Beta[j] = w.b[j + 1];
}

// The fitted frequency is exp(ap + t[i]), with ap chosen so that the frequencies sum to N. With
// all coefficients 0, N = 100 and 4 categories, S is 4, ap is ln 25 and each category gets 25.
double ll_fitted(const Matrix<double>& B, const double* Beta, double N, int ns, int nc,
                 double* mct, LL_WORK& w)
{
    double* t = w.t.data();
    double S = 0.0;
    for (int i = 0; i < ns; i++) {
        const double* row = B[i];
        double sum = 0.0;
        for (int j = 0; j < nc; j++) sum += row[j] * Beta[j];
        t[i] = sum;
        // Terms too small for a normal double are left out of the sum.
        if (sum >= kLogMin) S += std::exp(sum);
    }
    const double ap = std::log(N) - std::log(S);
    for (int i = 0; i < ns; i++) {
        // The limit is applied again because adding ap moves the exponent. A frequency set to 0
        // here is later counted by ll_fit in nzero and skipped in the chi-square.
        const double e = ap + t[i];
        mct[i] = e < kLogMin ? 0.0 : std::exp(e);
    }
    return ap;
}

// The matrix is B'(M - mm'/N)B, with m the fitted frequencies and M the diagonal matrix of them.
// It is the negative second derivative of the log-likelihood with the total held at N. Only pairs
// with k >= j are summed, from the products stored by LL_WORK::size, so w must have been sized for
// this same B.
void ll_info(const Matrix<double>& B, const double* mct, double N, int ns, int nc, LL_WORK& w)
{
    const int np = packed_size(nc);
    double* q = w.q.data();
    for (int j = 0; j < nc; j++) q[j] = 0.0;
    // Packed sums for k >= j, accumulated over the categories in order.
    double* packed = w.packed.data();
    for (int k = 0; k < np; k++) packed[k] = 0.0;
    for (int i = 0; i < ns; i++) {
        const double* row = B[i];
        const double* prod = w.bb[i];
        const double m = mct[i];
        // The weighted column totals are gathered in the same pass, since the correction for the
        // fixed total needs all of them complete.
        for (int j = 0; j < nc; j++) q[j] += row[j] * m;
        for (int k = 0; k < np; k++) packed[k] += prod[k] * m;
    }
    int idx = 0;
    for (int j = 0; j < nc; j++)
        for (int k = j; k < nc; k++, idx++) {
            const double v = packed[idx] - q[j] * q[k] / N;
            // Both triangles are filled, as the solver is given the full matrix.
            w.a[j + 1][k + 1] = v;
            w.a[k + 1][j + 1] = v;
        }
}

void ll_gradient(const Matrix<double>& B, const double* nct, const double* mct, int ns, int nc,
                 double* g)
{
    // Index 0 is not touched, so g needs nc + 1 places. The gradient is N times the differences
    // between the observed and fitted moments of B, hence it vanishes exactly where these agree.
    for (int j = 1; j <= nc; j++) g[j] = 0.0;
    for (int i = 0; i < ns; i++) {
        const double* row = B[i];
        const double d = nct[i] - mct[i];
        for (int j = 0; j < nc; j++) g[j + 1] += d * row[j];
    }
}

bool ll_converged(const double* actual, const double* fitted, int nc, int cu, int rel_crit,
                  int raw_crit, double crit)
{
    for (int j = 0; j < nc; j++) {
        // With the raw criterion the means, the first moment of u at 0 and of v at cu, are not
        // tested.
        if (raw_crit && (j == 0 || j == cu)) continue;
        double d = actual[j] - fitted[j];
        if (rel_crit) {
            // An observed moment of exactly 0 ends the program, because a relative difference has
            // no meaning there.
            if (actual[j] == 0.0)
                fatal_detail("\n\nRelative criterion and n_mts[] = 0",
                             "ll_fit: the observed moment %s[%d] is exactly 0 and cannot divide "
                             "the difference; use the absolute criterion (rel_crit = 0)",
                             raw_crit ? "n_mts_raw" : "n_mts", j + 1);
            d = d / actual[j];
        }
        // A moment that is not a number never satisfies the criterion.
        if (!(std::fabs(d) <= crit)) return false;
    }
    return true;
}

void ll_trace_header(std::FILE* fp, const double* nct, int ns, int nc, int rel_crit, int raw_crit,
                     double crit, const double* n_mts, const double* n_mts_raw)
{
    // Each moment takes 12 characters, so w is the width of one block of nc columns and both
    // titles are centered over theirs. With nc = 4, w is 48, and the first title has 15 blanks on
    // each side of its 18 characters.
    const int w = 12 * nc;
    const int shown = ns < kTraceCategories ? ns : kTraceCategories;

    std::fprintf(fp, "\n\n\nRESULTS FOR ITERATIONS");
    std::fprintf(fp, "\n\n              ");
    // These blanks pass over the columns for ap and u, 12 characters each, and the nc
    // coefficients, which have no observed counterpart.
    print_chars(fp, ' ', w + 24);
    print_chars(fp, ' ', (w - 18) / 2);
    std::fprintf(fp, "Moments Based on B");
    print_chars(fp, ' ', (w - 18) / 2);
    print_chars(fp, ' ', (w - 30) / 2);
    std::fprintf(fp, "Central Moments Based on B_raw");
    print_chars(fp, ' ', (w - 30) / 2);

    std::fprintf(fp, "\n              ");
    print_chars(fp, ' ', w + 24);
    std::fprintf(fp, " ");
    // One blank and w - 1 dashes fill a block exactly, with a gap between the two rules.
    print_chars(fp, '-', w - 1);
    std::fprintf(fp, " ");
    print_chars(fp, '-', w - 1);

    std::fprintf(fp, "\n              ");
    print_chars(fp, ' ', w + 24);
    for (int j = 1; j <= nc; j++) std::fprintf(fp, "       n[%2d]", j);
    for (int j = 1; j <= nc; j++) std::fprintf(fp, "   n_raw[%2d]", j);
    // The 19 blanks stand over the chi-square, 12 characters wide, and the zero count, 7 wide.
    print_chars(fp, ' ', 19);
    for (int i = 0; i < shown; i++) std::fprintf(fp, "    nct[%3d]", i);
    if (ns > shown) std::fprintf(fp, "  ...");

    std::fprintf(fp, "\n\n        Actual");
    print_chars(fp, ' ', w + 24);
    for (int j = 0; j < nc; j++) std::fprintf(fp, "%12.5f", n_mts[j]);
    for (int j = 0; j < nc; j++) std::fprintf(fp, "%12.5f", n_mts_raw[j]);
    print_chars(fp, ' ', 19);
    for (int i = 0; i < shown; i++) std::fprintf(fp, "%12.5f", nct[i]);
    if (ns > shown) std::fprintf(fp, "  ...");

    std::fprintf(fp, "\n\n    Criterion:  ");
    std::fprintf(fp, trace_criterion_format(rel_crit, raw_crit), crit);
    std::fprintf(fp, "  for i = 1 to %d", nc);

    std::fprintf(fp, "\n\n     Iteration");
    std::fprintf(fp, "          ap");
    std::fprintf(fp, "           u");
    for (int j = 1; j <= nc; j++) std::fprintf(fp, "    Beta[%2d]", j);
    for (int j = 1; j <= nc; j++) std::fprintf(fp, "       m[%2d]", j);
    for (int j = 1; j <= nc; j++) std::fprintf(fp, "   m_raw[%2d]", j);
    std::fprintf(fp, "     LR Chi2");
    std::fprintf(fp, "  nzero");
    for (int i = 0; i < shown; i++) std::fprintf(fp, "    mct[%3d]", i);
    if (ns > shown) std::fprintf(fp, "  ...");
    std::fprintf(fp, "\n");
}

}  // namespace detail

// Returns the number of Newton steps taken, 0 when the starting values already meet the criterion.
// On return Beta, ap, mct and the fitted moments belong together, since no step follows a test
// that succeeds. A fit that does not converge ends the program. fp may be null, which turns the
// trace off.
int ll_fit(std::FILE* fp, const Matrix<double>& B, const Matrix<double>& B_raw,
           const double* nct, double N, int ns, int cu, int cv, int cuv, const Matrix<int>* cpm,
           int max_nit, int rel_crit, int raw_crit, double crit, double* Beta, double* mct,
           double* n_mts, double* m_mts, double* n_mts_raw, double* m_mts_raw, double* lrchisq,
           int* nzero, double* ap)
{
    detail::check_degrees("ll_fit", cu, cv, cuv);
    const int nc = cu + cv + cuv;
    // Larger matrices are accepted; only the first ns rows and nc columns are used.
    if (B.rows() < ns || B.cols() < nc || B_raw.rows() < ns || B_raw.cols() < nc)
        detail::fatal_format("ll_fit: the design matrices have fewer than %d rows or %d columns",
                             ns, nc);
    if (cuv > 0 && (cpm == nullptr || cpm->rows() < cuv || cpm->cols() < 2))
        fatal_exit("cuv of cpm misspecified");

    detail::LL_WORK w;
    w.size(B, ns, nc);

    // The observed moments do not change, so they are computed once, before the iterations they
    // are compared with.
    detail::ll_moments(B, B_raw, nct, N, ns, cu, cv, cuv, cpm, n_mts, n_mts_raw, w);
    if (fp) detail::ll_trace_header(fp, nct, ns, nc, rel_crit, raw_crit, crit, n_mts, n_mts_raw);

    detail::ll_start(B, nct, N, ns, nc, Beta, w);

    // The criterion looks at one set of moments, while both sets are computed and traced in each
    // round.
    const double* actual = raw_crit ? n_mts_raw : n_mts;
    const double* fitted = raw_crit ? m_mts_raw : m_mts;
    for (int it = 0; it <= max_nit; it++) {
        *ap = detail::ll_fitted(B, Beta, N, ns, nc, mct, w);

        double sum = 0.0;
        int zeros = 0;
        for (int i = 0; i < ns; i++) {
            // A term n ln(n/m) is added only when both frequencies are positive; a category where
            // either is 0 adds nothing and is counted. With n = 10 and m = 8 the term is 10 ln
            // 1.25 = 2.231, which adds 4.463 to the chi-square.
            if (nct[i] != 0.0 && mct[i] != 0.0)
                sum += nct[i] * std::log(nct[i] / mct[i]);
            else
                zeros++;
        }
        *lrchisq = 2.0 * sum;
        *nzero = zeros;

        detail::ll_moments(B, B_raw, mct, N, ns, cu, cv, cuv, cpm, m_mts, m_mts_raw, w);
        if (fp)
            trace_iteration(fp, it, *ap, Beta, m_mts, m_mts_raw, *lrchisq, *nzero, mct, ns, nc);

        if (detail::ll_converged(actual, fitted, nc, cu, rel_crit, raw_crit, crit)) return it;
        // Leaving here means at most max_nit steps and max_nit + 1 tests, and max_nit = 0 just
        // tests the starting values.
        if (it == max_nit) break;  // a further step could not be tested

        // The Newton step solves information times change = gradient. ll_gradient writes the
        // right-hand side straight into w.b, where the solver leaves the change. Both have to be
        // formed from the current mct, before Beta moves.
        detail::ll_info(B, mct, N, ns, nc, w);
        detail::ll_gradient(B, nct, mct, ns, nc, w.b.data());
        solve_work_system(w);
        for (int j = 0; j < nc; j++) Beta[j] += w.b[j + 1];
    }
    // The moment farthest from the criterion names how far the fit stayed.
    double worst = 0.0;
    int worst_j = 0;
    for (int j = 0; j < nc; j++) {
        // The same moments are left out and the same division is made as in ll_converged, so that
        // the reported distance can be read against crit.
        if (raw_crit && (j == 0 || j == cu)) continue;
        double d = std::fabs(actual[j] - fitted[j]);
        if (rel_crit) d /= std::fabs(actual[j]);
        if (!(d <= worst)) {
            worst = d;
            worst_j = j;
        }
    }
    char fit[96];
    // Without powers of v and cross products the design had one variable, so the message names one
    // degree.
    if (cv == 0 && cuv == 0)
        std::snprintf(fit, sizeof fit, "univariate log-linear fit of degree %d", cu);
    else
        std::snprintf(fit, sizeof fit,
                      "bivariate log-linear fit of degrees %d and %d with %d cross product(s)", cu,
                      cv, cuv);
    detail::fatal_detail("Criterion not satisfied after max_nit iterations",
                         "ll_fit: the %s of %d categories did not converge within %d Newton steps; "
                         "moment %d is still %g from the observed one (criterion %g)",
                         fit, ns, max_nit, worst_j + 1, worst, crit);
}

}  // namespace scorelink
