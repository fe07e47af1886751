// Checks of the data and arguments of the equating wrappers: spread of the
// scores for linear methods, an internal anchor that fits the data, the
// scales CINEG methods share, and the anchor reliabilities.
#include <cmath>
#include <cstdio>

#include "equate/support.hpp"

namespace scorelink::detail {

// Returns quietly for a usable standard deviation; otherwise builds one message and ends the run
// through fatal_format.
void require_spread(const char* who, int rep, const char* variable, const std::string& file,
                    double sd)
{
    // Written as a test for success, so a NaN deviation fails it too and reaches the error along
    // with zero.
    if (sd > 0.0) return;
    // Stays empty outside the bootstrap, so the message then ends after the deviation. The fixed
    // text takes 26 characters and a 32-bit rep at most 10 digits, so 48 bytes hold both.
    char where[48] = "";
    if (rep > 0) std::snprintf(where, sizeof where, " in bootstrap replication %d", rep);
    fatal_format(
        "\n%s: linear equating needs scores that vary, but %s (from %s) has standard "
        "deviation %g%s",
        who, variable, file.c_str(), sd, where);
}

// Tests the flag itself first, then, for an internal anchor, whether the bivariate frequencies
// could come from a total score that contains the anchor.
void require_anchor(const char* who, int anchor, const char* name, const BSTATS* b)
{
    if (anchor != 0 && anchor != 1)
        fatal_format(
            "\n%s: anchor = %d; use 1 for an internal anchor (part of the total score) and 0 "
            "for an external one",
            who, anchor);
    // An external anchor is not part of X, so neither its increment nor its joint scores with X
    // are restricted.
    if (anchor == 0) return;
    if (b->inc1 != b->inc2)
        fatal_format(
            "\n%s: an internal anchor is part of the total score, so both need one increment, "
            "but %s (%s) has increments %g and %g",
            who, name, b->filename.c_str(), b->inc1, b->inc2);
    // X = U + V: the non-common score U = X - V has the locations 0 .. ncat1 - ncat2.
    const int span = b->ncat1 - b->ncat2;
    // With X on 0 to 40 and V on 0 to 12 by 1, span is 41 - 13 = 28, and U must lie between lo = 0
    // and hi = 28.
    const double lo = b->min1 - b->min2;
    const double hi = lo + span * b->inc1;
    int outside = 0, first_i = 0, first_j = 0;
    // Both scales share one increment here, so i - j is the location of U and the test needs no
    // rounding tolerance. With span 28, i = 5 and j = 6 puts U one step below its range, and i =
    // 35 and j = 3 gives 32, above it.
    for (int i = 0; i < b->ncat1; i++)
        for (int j = 0; j < b->ncat2; j++)
            if (b->bfd[i][j] != 0 && (j > i || i - j > span)) {
                // Remembers the first misfit in order of total score, then anchor score, as the
                // example for the message.
                if (outside == 0) {
                    first_i = i;
                    first_j = j;
                }
                // Adds the cell's frequency, so outside counts persons and not cells.
                outside += b->bfd[i][j];
            }
    if (outside == 0) return;
    const double x = index_score(first_i, b->min1, b->inc1);
    const double v = index_score(first_j, b->min2, b->inc2);
    fatal_format(
        "\n%s: an internal anchor is part of the total score, but %s (%s) has %d person(s) "
        "whose scores do not fit it, the first with total score %g and anchor score %g: the "
        "non-common score X - V = %g lies outside %g to %g",
        who, name, b->filename.c_str(), outside, x, v, x - v, lo, hi);
}

// The anchor check applies to both groups. After it the linear methods are held to nonzero spread,
// and the others to matching scales.
void check_cineg_data(const char* who, int rep, const CinegMethod& m, int anchor, const BSTATS* xv,
                      const BSTATS* yv)
{
    require_anchor(who, anchor, "xv", xv);
    require_anchor(who, anchor, "yv", yv);
    if (m.linear) {
        // The linear formulas divide by the anchor variances and standard deviations, and the
        // slope divides by a spread of X, so a constant variable is stopped here.
        require_spread(who, rep, "X (variable 1 of xv)", xv->filename, xv->mts1[1]);
        require_spread(who, rep, "the anchor V (variable 2 of xv)", xv->filename, xv->mts2[1]);
        require_spread(who, rep, "Y (variable 1 of yv)", yv->filename, yv->mts1[1]);
        require_spread(who, rep, "the anchor V (variable 2 of yv)", yv->filename, yv->mts2[1]);
        // Levine's internal-anchor gammas divide by the covariances.
        if (anchor && (xv->cov12 == 0.0 || yv->cov12 == 0.0))
            fatal_format(
                "\n%s: the Levine methods with an internal anchor divide by the covariance of "
                "the total and anchor scores, which is %g in xv (%s) and %g in yv (%s)",
                who, xv->cov12, xv->filename.c_str(), yv->cov12, yv->filename.c_str());
        // Linear methods work from moments, not from shared score locations, so the scale
        // comparisons below do not apply to them.
        return;
    }
    // The equipercentile methods index both anchor distributions by the same
    // locations and equate X and Y on one increment.
    if (xv->ncat2 != yv->ncat2 || xv->min2 != yv->min2 || xv->inc2 != yv->inc2)
        fatal_detail("\nThe anchor scores of xv and yv must have the same score scale",
                     "%s: the anchor of xv is on %g to %g by %g, that of yv on %g to %g by %g", who,
                     xv->min2, xv->max2, xv->inc2, yv->min2, yv->max2, yv->inc2);
    // The comparison is exact. run_freq_estimation hands on just the increment of Y, which
    // therefore has to hold for X as well.
    if (xv->inc1 != yv->inc1)
        fatal_format(
            "\n%s: the equipercentile methods need X and Y on one increment, but X (xv, %s) "
            "has increment %g and Y (yv, %s) %g",
            who, xv->filename.c_str(), xv->inc1, yv->filename.c_str(), yv->inc1);
}

// NaN alone is refused. It would fail the range test in store_cineg_settings and be silently
// replaced by the proportional weight.
void check_weight(const char* who, double w1)
{
    if (!std::isnan(w1)) return;
    fatal_format(
        "\n%s: w1 = %g; give the weight of population 1 in [0, 1], or a value outside it for "
        "weights proportional to the sample sizes",
        who, w1);
}

// Both bounds are allowed, and NaN fails the comparisons. store_cineg_settings rejects zeros
// before it calls this for modified frequency estimation.
void check_reliabilities(const char* who, double rv1, double rv2)
{
    if (rv1 >= 0.0 && rv1 <= 1.0 && rv2 >= 0.0 && rv2 <= 1.0) return;
    fatal_detail("\nrv1 or rv2 invalid", "%s: rv1 = %g and rv2 = %g; each must lie in [0, 1]", who,
                 rv1, rv2);
}

}  // namespace scorelink::detail
