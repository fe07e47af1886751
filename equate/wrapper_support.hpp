// Steps shared by the equating wrappers that work on observed data and by
// those that work on presmoothed distributions.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink::detail {

// Random groups (x, y) and single group (xy): the settings of a one-method
// equating (label "   y-equiv"), written on the actual-data call only.
void store_random_groups_settings(char design, char method, char smooth, const USTATS* x,
                                  const USTATS* y, INALL* inall);
void store_single_group_settings(char design, char method, char smooth, const BSTATS* xy,
                                 INALL* inall);

// Sizes eraw [1][ncat] and mts [1][4] on rep 0 and 1 (and whenever they are
// too small); later replications overwrite them in place.
void size_single_results(int rep, int ncat, RAWEQ_RESULTS* r);

// CINEG: the labels of a method code; returns their number, or 0 for a code
// that selects no methods. allow_linear admits 'M' and 'L'.
int cineg_method_labels(char method, bool allow_linear, const char* labels[5]);
bool cineg_has_fe(char method);
bool cineg_has_mfe(char method);

// CINEG settings of the actual-data call: file names, records, codes, the
// weight w1 (outside [0, 1]: proportional to the sample sizes), anchor,
// reliabilities (refused for MFE when either is 0), labels and X's scale.
void store_cineg_settings(char design, char method, char smooth, double w1, int anchor,
                          double rv1, double rv2, const BSTATS* xv, const BSTATS* yv,
                          const char* const* labels, int nmeth, INALL* inall);

// Sizes eraw, mts, fxs and gys on rep 0 and 1; later replications must find
// them sized for the method.
void size_cineg_results(const char* wrapper, char method, int rep, int nmeth, int ncat_x,
                        int ncat_y, RAWEQ_RESULTS* r);

// The distributions the CINEG equipercentile methods work on: joint
// proportions of X and V in population 1 and of Y and V in population 2,
// X's percentile ranks and V's cumulative proportions in population 1, and
// Y's and V's cumulative proportions in population 2 (observed or fitted).
struct CinegDistributions {
    const Matrix<double>* bxv;
    const Matrix<double>* byv;
    const double* prd_x1;
    const double* crfd_v1;
    const double* crfd_y2;
    const double* crfd_v2;
};

// Frequency estimation, modified frequency estimation, their Braun-Holland
// lines and chained equipercentile equating as the method code selects, into
// the rows of r of that method; then the moments of every column, weighted
// by the X frequencies xfd.
void cineg_equipercentile(const INALL* inall, char method, const BSTATS* xv, const BSTATS* yv,
                          const CinegDistributions& d, const int* xfd, RAWEQ_RESULTS* r);

}  // namespace scorelink::detail
