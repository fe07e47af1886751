// CINEG linear methods: Tucker, Levine observed-score, Levine true-score and
// chained linear, mean or linear, for a synthetic population.
#include <cmath>

#include "scorelink/equate.hpp"

namespace scorelink {

// For method 'M' the slope is read and not written, so the caller must set it to 1 beforehand; ssx
// and ssy are left untouched as well.
void synthetic_linear(double mnx1, double sdx1, double mnv1, double sdv1, double mny2,
                      double sdy2, double mnv2, double sdv2, double w1, char method,
                      double gamma1, double gamma2, double* msx, double* msy, double* ssx,
                      double* ssy, double* slope, double* intercept)
{
    const double w2 = 1.0 - w1;
    // With w1 = 0.5, both gammas 2, anchor means 10 and 8, and mnx1 = 50, mny2 = 48, d is 2, msx
    // is 48 and msy is 50; mean equating then gets intercept 2.
    const double d = mnv1 - mnv2;
    *msx = mnx1 - w2 * gamma1 * d;
    *msy = mny2 + w1 * gamma2 * d;
    if (method != 'M') {
        const double dvar = sdv1 * sdv1 - sdv2 * sdv2;
        // Continuing with sdx1 = 10, sdy2 = 9 and anchor deviations 3 and 2, dvar is 5, varx is
        // 100 - 10 + 4 = 94 and vary is 81 + 10 + 4 = 95.
        const double varx = sdx1 * sdx1 - w2 * gamma1 * gamma1 * dvar +
                            w1 * w2 * gamma1 * gamma1 * d * d;
        const double vary = sdy2 * sdy2 + w1 * gamma2 * gamma2 * dvar +
                            w1 * w2 * gamma2 * gamma2 * d * d;
        *slope = std::sqrt(vary / varx);
        *ssx = std::sqrt(varx);
        *ssy = std::sqrt(vary);
    }
    *intercept = *msy - *slope * *msx;
}

// Computes coefficients for all four methods, then equated scores for the first nmeth rows. The
// coefficient order is the column order of Print_CGEquate.
int cineg_linear(double mnx1, double sdx1, double mnv1, double sdv1, double covxv1,
                 double mny2, double sdy2, double mnv2, double sdv2, double covyv2, double w1,
                 int anchor, char method, double min, double max, double inc, int nmeth,
                 RAWEQ_RESULTS* r)
{
    // Must precede the calls of synthetic_linear, which read these slopes for mean equating.
    if (method == 'M') {
        for (int k = 0; k < 4; k++) {
            r->a[k] = 1.0;
            r->ssx[k] = 0.0;
            r->ssy[k] = 0.0;
        }
    }
    // The Levine true-score method has no synthetic population.
    r->ssx[2] = r->ssy[2] = r->msx[2] = r->msy[2] = 0.0;

    const double varx1 = sdx1 * sdx1, varv1 = sdv1 * sdv1;
    const double vary2 = sdy2 * sdy2, varv2 = sdv2 * sdv2;

    // Tucker
    r->gamma1[0] = covxv1 / varv1;
    r->gamma2[0] = covyv2 / varv2;
    synthetic_linear(mnx1, sdx1, mnv1, sdv1, mny2, sdy2, mnv2, sdv2, w1, method, r->gamma1[0],
                     r->gamma2[0], &r->msx[0], &r->msy[0], &r->ssx[0], &r->ssy[0], &r->a[0],
                     &r->b[0]);

    // Levine observed-score
    if (anchor) {
        r->gamma1[1] = varx1 / covxv1;
        r->gamma2[1] = vary2 / covyv2;
    } else {
        // For variances 100 and 9 and covariance 24, this external form gives 124 / 33 = 3.76, the
        // internal one 100 / 24 = 4.17.
        r->gamma1[1] = (varx1 + covxv1) / (varv1 + covxv1);
        r->gamma2[1] = (vary2 + covyv2) / (varv2 + covyv2);
    }
    synthetic_linear(mnx1, sdx1, mnv1, sdv1, mny2, sdy2, mnv2, sdv2, w1, method, r->gamma1[1],
                     r->gamma2[1], &r->msx[1], &r->msy[1], &r->ssx[1], &r->ssy[1], &r->a[1],
                     &r->b[1]);

    // Levine true-score: the gammas of Levine observed-score
    r->gamma1[2] = r->gamma1[1];
    r->gamma2[2] = r->gamma2[1];
    if (method != 'M') r->a[2] = r->gamma2[2] / r->gamma1[2];
    // The weight w1 does not enter. Slope 1 with the numbers used above gives 48 - 50 + 2 * 2 = 2.
    r->b[2] = mny2 - r->a[2] * mnx1 + r->gamma2[2] * (mnv1 - mnv2);

    // Chained linear
    r->gamma1[3] = sdx1 / sdv1;
    r->gamma2[3] = sdy2 / sdv2;
    // With these ratios as gammas, the weight cancels from the linear slope and intercept, leaving
    // slope gamma2 / gamma1; in mean equating it still affects the intercept.
    synthetic_linear(mnx1, sdx1, mnv1, sdv1, mny2, sdy2, mnv2, sdv2, w1, method, r->gamma1[3],
                     r->gamma2[3], &r->msx[3], &r->msy[3], &r->ssx[3], &r->ssy[3], &r->a[3],
                     &r->b[3]);

    // The last location is inclusive: 0 to 40 by 1 gives 40, so each eraw row needs 41 places.
    const int last = score_index(max, min, inc);
    for (int k = 0; k < nmeth; k++)
        for (int j = 0; j <= last; j++)
            r->eraw[k][j] = r->a[k] * index_score(j, min, inc) + r->b[k];
    // Returns the highest method index, not the number of methods.
    return nmeth - 1;
}

}  // namespace scorelink
