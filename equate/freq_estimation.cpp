// CINEG equipercentile methods: frequency estimation, modified frequency
// estimation, Braun-Holland lines and chained equipercentile equating.
#include <cmath>
#include <vector>

#include "equate/support.hpp"
#include "scorelink/equate.hpp"

namespace scorelink {

namespace {

// Equates X to Y through an anchor V by two routes. Frequency estimation copies the joint
// proportions, mixes in a small uniform part, turns them into conditionals given V, shifts those
// if reliabilities are given, and blends both populations into synthetic densities that are then
// equated. The chained route needs no joint table: it goes from X to V in population 1 and from V
// to Y in population 2. The joint matrices are overwritten step by step, so the margins have to be
// taken before conditioning destroys them.
constexpr double kFloor = 1.0e-10;

// Sum over v of b[x][v] * h[v] for every row x: the distribution of the
// rows when the conditionals b are weighted by the anchor margin h.
double weighted_row(const Matrix<double>& b, int x, int ncat_v, const double* h)
{
    double s = 0.0;
    for (int v = 0; v < ncat_v; v++) s += b[x][v] * h[v];
    return s;
}

// The result is in locations 0 to ncat_v - 1, not in anchor scores, and is a mean only if h sums
// to 1: h = {0.25, 0.5, 0.25} gives 1.0.
double mean_location(int ncat_v, const double* h)
{
    double s = 0.0;
    for (int v = 0; v < ncat_v; v++) s += v * h[v];
    return s;
}

}  // namespace

// Reads f at a fractional location t and extends the end segments as straight lines outside 0 to n
// - 1. With f = {0.2, 0.4} and t = -2 the line gives 0.2 - 2 * 0.2 = -0.2, which is returned as
// kFloor.
double interp_positive(double t, int n, const double* f)
{
    double value;
    if (n < 2)
        value = f[0];  // one location: the function is constant
    else if (t <= 0.0)
        value = f[0] + t * (f[1] - f[0]);
    else if (t >= n - 1)
        value = f[n - 1] + (t - (n - 1)) * (f[n - 1] - f[n - 2]);
    else {
        // Here 0 < t < n - 1, so truncation rounds down and i + 1 is still a valid location.
        const int i = static_cast<int>(t);
        value = f[i] + (t - i) * (f[i + 1] - f[i]);
    }
    // Zero and negative values become kFloor; a positive value below kFloor is kept as it is.
    return value > 0.0 ? value : kFloor;
}

// Mixes b with a uniform distribution, weight eps on the latter, and collects both margins in the
// same pass. If b summed to 1 before, it still does, since (1 - eps) + eps = 1.
void floor_and_margins(int ncat_v, int n, double eps, Matrix<double>& b, double* row_margin,
                       double* v_margin)
{
    // For 4 anchor and 5 score locations and eps = 1e-10, each of the 20 cells receives 5e-12.
    // That keeps the margin of an anchor score nobody obtained above 0, so conditioning can divide
    // by it.
    const double uniform = eps / (static_cast<double>(ncat_v) * n);
    for (int v = 0; v < ncat_v; v++) v_margin[v] = 0.0;
    for (int x = 0; x < n; x++) {
        double rs = 0.0;
        for (int v = 0; v < ncat_v; v++) {
            b[x][v] = (1.0 - eps) * b[x][v] + uniform;
            rs += b[x][v];
            v_margin[v] += b[x][v];
        }
        row_margin[x] = rs;
    }
}

// Turns joint proportions into proportions given V, so that each column sums to 1. The margins
// must be those of this same b, and none may be 0.
void condition_on_anchor(int n, int ncat_v, Matrix<double>& b, const double* v_margin)
{
    for (int x = 0; x < n; x++)
        for (int v = 0; v < ncat_v; v++) b[x][v] /= v_margin[v];
}

// Replaces column v of the conditionals by the values interpolated at anchor location u * v + t,
// then rescales it. With both reliabilities 0.64, mean_own = 4 and mean_other = 5, u is 1 and t is
// 0.25 * 5 - 0.25 * 4 = 0.25, so column 2 is read at 2.25. Equal reliabilities and equal means
// give u = 1 and t = 0, which is no shift.
void mfe_shift_conditionals(int anchor, int ncat_v, int n, double rv_own, double rv_other,
                            double mean_own, double mean_other, Matrix<double>& b)
{
    // The shift divides by both square roots; a reliability that is not a
    // number would index the conditionals anywhere.
    if (!(rv_own > 0.0) || !(rv_other > 0.0))
        detail::fatal_detail("\nrv1 or rv2 invalid",
                             "mfe_shift_conditionals: rv_own = %g and rv_other = %g; each must lie "
                             "in (0, 1]",
                             rv_own, rv_other);
    detail::check_reliabilities("mfe_shift_conditionals", rv_own, rv_other);
    // A mean that is not finite would make t unusable, and interp_positive would convert it to an
    // int index.
    if (!std::isfinite(mean_own) || !std::isfinite(mean_other))
        detail::fatal_format(
            "\nmfe_shift_conditionals: the mean anchor locations %g and %g are "
            "not numbers",
            mean_own, mean_other);
    const double sq_own = std::sqrt(rv_own);
    const double sq_other = std::sqrt(rv_other);
    const double u = std::sqrt(rv_other / rv_own);
    const double t = ((1.0 - sq_other) / sq_own) * mean_other -
                     ((1.0 - sq_own) / sq_own) * mean_own;

    // The zeros matter for an internal anchor: cells outside the band x = v .. v + k are not
    // written below and stay impossible.
    Matrix<double> p(n, ncat_v, 0.0);
    if (!anchor) {
        for (int v = 0; v < ncat_v; v++) {
            const double tv = u * v + t;
            for (int x = 0; x < n; x++) p[x][v] = interp_positive(tv, ncat_v, b[x]);
        }
    } else {
        // The anchor is part of the total: column v can only hold x = v .. v + k.
        // Interpolate along the anchor the probabilities of each offset j = x - v.
        const int k = n - ncat_v;
        if (k >= 0) {
            Matrix<double> q(k + 1, ncat_v);
            // The largest row read is (ncat_v - 1) + k = n - 1. With n = 5 and ncat_v = 3, k is 2
            // and q[1] holds b[1][0], b[2][1] and b[3][2].
            for (int j = 0; j <= k; j++)
                for (int w = 0; w < ncat_v; w++) q[j][w] = b[w + j][w];
            for (int v = 0; v < ncat_v; v++) {
                const double tv = u * v + t;
                for (int j = 0; j <= k; j++) p[v + j][v] = interp_positive(tv, ncat_v, q[j]);
            }
        }
    }

    // Extrapolation and the floor can move a column's sum away from 1, so it is rescaled; a column
    // with no mass is set to 0 instead of being divided by 0.
    for (int v = 0; v < ncat_v; v++) {
        double s = 0.0;
        for (int x = 0; x < n; x++) s += p[x][v];
        for (int x = 0; x < n; x++) b[x][v] = s > 0.0 ? p[x][v] / s : 0.0;
    }
}

// Overwrites bxv and byv with conditionals given V, so callers pass copies if they still need the
// joint proportions. w1 is used as given, with 1 - w1 for population 2.
void fe_synthetic_densities(double w1, int anchor, int ncat_v, int ncat_x, Matrix<double>& bxv,
                            int ncat_y, Matrix<double>& byv, double rv1, double rv2, double* fxs,
                            double* gys)
{
    std::vector<double> f1(ncat_x), g2(ncat_y), h1(ncat_v), h2(ncat_v);
    floor_and_margins(ncat_v, ncat_x, kFloor, bxv, f1.data(), h1.data());
    floor_and_margins(ncat_v, ncat_y, kFloor, byv, g2.data(), h2.data());
    condition_on_anchor(ncat_x, ncat_v, bxv, h1.data());
    condition_on_anchor(ncat_y, ncat_v, byv, h2.data());

    // A reliability of 0 on either side selects plain frequency estimation and skips the shift.
    if (rv1 != 0.0 && rv2 != 0.0) {
        detail::check_reliabilities("fe_synthetic_densities", rv1, rv2);
        const double mu1 = mean_location(ncat_v, h1.data());
        const double mu2 = mean_location(ncat_v, h2.data());
        // For X the own population is 1, for Y it is 2, hence the swapped arguments in the second
        // call.
        mfe_shift_conditionals(anchor, ncat_v, ncat_x, rv1, rv2, mu1, mu2, bxv);
        mfe_shift_conditionals(anchor, ncat_v, ncat_y, rv2, rv1, mu2, mu1, byv);
    }

    const double w2 = 1.0 - w1;
    // X was not taken in population 2, so its distribution there is estimated from population 1's
    // conditionals and population 2's anchor margin h2. With w1 = 0.6, f1[x] = 0.10 and an
    // estimate of 0.14, fxs[x] is 0.06 + 0.056 = 0.116. Y mirrors this with h1.
    for (int x = 0; x < ncat_x; x++)
        fxs[x] = w1 * f1[x] + w2 * weighted_row(bxv, x, ncat_v, h2.data());
    for (int y = 0; y < ncat_y; y++)
        gys[y] = w2 * g2[y] + w1 * weighted_row(byv, y, ncat_v, h1.data());
}

// The line matches the means and standard deviations of the synthetic densities. Means 10 and 12
// with standard deviations 4 and 5 give slope 1.25 and intercept 12 - 12.5 = -0.5.
void braun_holland_line(double min_x, double max_x, double min_y, double max_y, double inc,
                        const double* fxs, const double* gys, double* slope, double* intercept)
{
    double mx[4], my[4];
    relfreq_moments(min_x, max_x, inc, nullptr, fxs, mx);
    relfreq_moments(min_y, max_y, inc, nullptr, gys, my);
    *slope = my[1] / mx[1];
    *intercept = my[0] - *slope * mx[0];
}

void freq_estimation_equate(double w1, int anchor, int ncat_v, int ncat_x, double min_x,
                            double max_x, int ncat_y, double min_y, double max_y, double inc,
                            const Matrix<double>& bxv, const Matrix<double>& byv, double rv1,
                            double rv2, double* fxs, double* gys, double* eq, double* bh_slope,
                            double* bh_intercept, double* eq_bh)
{
    // These copies are needed because fe_synthetic_densities overwrites its matrices, while the
    // caller's are const.
    Matrix<double> cx = bxv;
    Matrix<double> cy = byv;
    fe_synthetic_densities(w1, anchor, ncat_v, ncat_x, cx, ncat_y, cy, rv1, rv2, fxs, gys);

    std::vector<double> crx(ncat_x), cry(ncat_y), prx(ncat_x);
    // X is needed as percentile ranks and Y as cumulative proportions, the two forms
    // equipercentile_equate takes.
    detail::relative_to_ranks(min_x, max_x, inc, ncat_x, fxs, crx.data(), prx.data());
    cumulate_rfd(min_y, max_y, inc, gys, cry.data());
    equipercentile_equate(ncat_y, min_y, inc, cry.data(), ncat_x, prx.data(), eq);

    // The line is computed when all three outputs are given; one null pointer skips it entirely.
    if (bh_slope && bh_intercept && eq_bh) {
        braun_holland_line(min_x, max_x, min_y, max_y, inc, fxs, gys, bh_slope, bh_intercept);
        for (int i = 0; i < ncat_x; i++)
            eq_bh[i] = *bh_slope * index_score(i, min_x, inc) + *bh_intercept;
    }
}

// Both links use V, but with different distributions: crfd_v1 when mapping X to V, crfd_v2 when
// ranking the result for the step to Y. Swapping them would break the chain.
void chained_equate(int ncat_x, const double* prd_x1, double min_v, double max_v, double inc_v,
                    int ncat_v, const double* crfd_v1, double min_y, double inc_y, int ncat_y,
                    const double* crfd_y2, const double* crfd_v2, double* eq)
{
    std::vector<double> ev(ncat_x), prv(ncat_x);
    equipercentile_equate(ncat_v, min_v, inc_v, crfd_v1, ncat_x, prd_x1, ev.data());
    // ev[i] usually falls between anchor score points, so its rank is computed from the score
    // instead of being looked up by location.
    for (int i = 0; i < ncat_x; i++) prv[i] = pr_of_score(min_v, max_v, inc_v, crfd_v2, ev[i]);
    equipercentile_equate(ncat_y, min_y, inc_y, crfd_y2, ncat_x, prv.data(), eq);
}

}  // namespace scorelink
