// Mean, linear and equipercentile equating for the random-groups and
// single-group designs, and the analytic standard error of random-groups
// equipercentile equating.
#include "scorelink/equate/rgsg.hpp"

#include <cmath>

#include "equate/support.hpp"

namespace scorelink {

namespace detail {

namespace {

// Equates X to Y by the mean, linear or equipercentile method for two designs that differ mainly
// in where the statistics come from. Both wrappers check their input, store the settings when rep
// is 0, size the results and hand over to one shared routine. Later replications reuse the scale
// and X frequencies stored by the rep 0 call, so that call has to come first. The settings keep
// pointers to the caller's records and frequencies, not copies, so those records must outlive
// them. The standard errors are a separate computation that needs no settings.
void store_single_settings(char design, char method, char smooth, double min, double max,
                           double inc, const int* xfd, int n, INALL* inall)
{
    static const char* const label[] = {"   y-equiv"};
    inall->family = EquatingFamily::observed;
    inall->design = design;
    inall->method = method;
    inall->smooth = smooth;
    inall->nmeth = 1;
    set_method_names(inall->names, 1, label, 1);
    inall->min = min;
    inall->max = max;
    inall->inc = inc;
    inall->xfd = xfd;
    inall->n = n;
}

}  // namespace

void store_random_groups_settings(char design, char method, char smooth, const USTATS* x,
                                  const USTATS* y, INALL* inall)
{
    inall->xfile = x->filename;
    inall->yfile = y->filename;
    inall->x = x;
    inall->y = y;
    // The scale, frequencies and sample size stored are those of X, because equated scores are
    // tabulated and weighted by X score.
    store_single_settings(design, method, smooth, x->min, x->max, x->inc, x->fd.data(), x->n,
                          inall);
}

void store_single_group_settings(char design, char method, char smooth, const BSTATS* xy,
                                 INALL* inall)
{
    inall->xyfile = xy->filename;
    inall->xy = xy;
    store_single_settings(design, method, smooth, xy->min1, xy->max1, xy->inc1, xy->fd1.data(),
                          xy->n, inall);
}

}  // namespace detail

namespace {

// Equates into eraw[0] and computes the moments of the equated scores with
// the X frequencies of the settings (the actual data's, in a replication).
int equate_one(char method, const double* mts_x, const double* mts_y, int ncat_x,
               const double* prd_x, int ncat_y, double min_y, double inc_y, const double* crfd_y,
               const INALL* inall, RAWEQ_RESULTS* r)
{
    // The equipercentile branch leaves a[0] and b[0] unset by this call; reports must not print
    // them for 'E'.
    if (method == 'E')
        equipercentile_equate(ncat_y, min_y, inc_y, crfd_y, ncat_x, prd_x, r->eraw[0]);
    else
        linear_equate(mts_x[0], mts_x[1], mts_y[0], mts_y[1], method, inall->min, inall->max,
                      inall->inc, &r->a[0], &r->b[0], r->eraw[0]);
    return freq_moments(inall->min, inall->max, inall->inc, r->eraw[0], inall->xfd, r->mts[0]);
}

}  // namespace

// Checks come before anything is written to inall or r, then the steps follow a fixed order:
// settings, result sizes, equating.
int Wrapper_RGEquate(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                     int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    const char* who = "Wrapper_RGEquate";
    detail::require_codes(who, design, smooth, 'R', 'N');
    detail::require_code(who, "method code", method, "MLE");
    detail::require_ustats(who, "x", x);
    detail::require_ustats(who, "y", y);
    // Mean equating fixes the slope at 1 and equipercentile equating uses no standard deviation,
    // so constant scores are refused for 'L' alone.
    if (method == 'L') {
        detail::require_spread(who, rep, "X", x->filename, x->mts[1]);
        detail::require_spread(who, rep, "Y", y->filename, y->mts[1]);
    }
    detail::require_replication_settings(who, rep, inall, x->ncat);
    inall->bootrep = rep;
    // In a replication x and y may be resampled data, so the settings of the rep 0 call are left
    // in place and just bootrep changes.
    if (rep == 0) detail::store_random_groups_settings(design, method, smooth, x, y, inall);
    // The size is taken from the scale in inall, so this must follow the storing of the settings.
    detail::size_equating_results(who, method, rep, 1, nscores(inall->max, inall->min, inall->inc),
                                  0, r);
    return equate_one(method, x->mts, y->mts, x->ncat, x->prd.data(), y->ncat, y->min, y->inc,
                      y->crfd.data(), inall, r);
}

// Follows the same steps as Wrapper_RGEquate, with variable 1 of xy as X and variable 2 as Y. Only
// their separate distributions enter the equating; the pairing of the scores is not used.
int Wrapper_SGEquate(char design, char method, char smooth, const BSTATS* xy, int rep, INALL* inall,
                     RAWEQ_RESULTS* r)
{
    const char* who = "Wrapper_SGEquate";
    detail::require_codes(who, design, smooth, 'S', 'N');
    detail::require_code(who, "method code", method, "MLE");
    detail::require_bstats(who, "xy", xy);
    if (method == 'L') {
        detail::require_spread(who, rep, "X (variable 1 of xy)", xy->filename, xy->mts1[1]);
        detail::require_spread(who, rep, "Y (variable 2 of xy)", xy->filename, xy->mts2[1]);
    }
    detail::require_replication_settings(who, rep, inall, xy->ncat1);
    inall->bootrep = rep;
    if (rep == 0) detail::store_single_group_settings(design, method, smooth, xy, inall);
    detail::size_equating_results(who, method, rep, 1, nscores(inall->max, inall->min, inall->inc),
                                  0, r);
    return equate_one(method, xy->mts1, xy->mts2, xy->ncat1, xy->prd1.data(), xy->ncat2, xy->min2,
                      xy->inc2, xy->crfd2.data(), inall, r);
}

// The line sends the mean of X to the mean of Y. For 'L' with means 20 and 22 and standard
// deviations 4 and 5, the slope is 1.25 and the intercept 22 - 25 = -3, so a score of 24 becomes
// 27. A method other than 'M' divides by sd_x, which must not be 0.
int linear_equate(double mean_x, double sd_x, double mean_y, double sd_y, char method, double min,
                  double max, double inc, double* slope, double* intercept, double* eq)
{
    const double a = method == 'M' ? 1.0 : sd_y / sd_x;
    const double b = mean_y - a * mean_x;
    // This is the index of the last score, not a count, so eq needs last + 1 elements.
    const int last = score_index(max, min, inc);
    for (int i = 0; i <= last; i++) eq[i] = a * index_score(i, min, inc) + b;
    *slope = a;
    *intercept = b;
    return last;
}

// Writes one standard error per X location, in Y score units. It uses the share of Y scores at the
// location where the rank falls: the smaller that share, the larger the error.
void se_equipercentile_rg(int ncat_y, double n_y, const double* crfd_y, int ncat_x, double inc_y,
                          double n_x, const double* prd_x, double* se)
{
    const double* g_cum = crfd_y;
    // Equals 1 / n_x + 1 / n_y; two samples of 100 give 200 / 10000 = 0.02.
    const double sampling = (n_x + n_y) / (n_x * n_y);
    for (int i = 0; i < ncat_x; i++) {
        const double p = prd_x[i] / 100.0;
        se[i] = 0.0;
        // At a rank of 100 the error stays at the 0 just stored.
        if (p >= 1.0) continue;
        // The Y location just above p (the last one if none); the proportion
        // below location 0 is 0.
        int u = 0;
        while (u < ncat_y - 1 && !(p < g_cum[u])) u++;
        const double below = u > 0 ? g_cum[u - 1] : 0.0;
        const double g = g_cum[u] - below;
        // The share can be 0 when the search stopped at the last location without finding a
        // proportion above p; the error then stays 0 instead of dividing by 0.
        if (g == 0.0) continue;
        // With 100 persons per group, p = 0.5, g_cum[u] = 0.6 and below = 0.4, g is 0.2 and v is
        // (0.25 * 0.02 - 0.01 / 20) / 0.04 = 0.1125. An increment of 1 then gives a standard error
        // of about 0.335.
        const double v =
            (p * (1.0 - p) * sampling - (g_cum[u] - p) * (p - below) / (n_y * g)) / (g * g);
        // A v that is 0 or negative leaves the error at 0, so no root of a negative number is
        // taken.
        if (v > 0.0) se[i] = inc_y * std::sqrt(v);
    }
}

}  // namespace scorelink
