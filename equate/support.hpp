// The equating room's internal API for the other rooms of the library: the
// wrapper steps shared by the equatings of observed and of presmoothed
// distributions, and the pieces every equating report is made of. Include it
// as "equate/support.hpp".
#pragma once

#include <cstdio>

#include "core/support.hpp"
#include "scorelink/equate.hpp"

namespace scorelink::detail {

// ---------------------------------------------------------------------------
// Equated-score tables
// ---------------------------------------------------------------------------

// The general table behind print_equated_raw_table and the scale-score
// reports. heading is written after (nmeth*12 - 18)/2 + 15 blanks and is
// followed by "\n\n"; after_labels follows the line of labels; each row is
// "\n %12.5f  " with the X score and score_fmt for each method. When mts is
// given the moments and "\n\n" plus closing_width asterisks end the table;
// otherwise it ends after the last row.
void print_score_table(std::FILE* fp, const char* heading, int nmeth, const Matrix<char>& names,
                       char xid, const char* after_labels, double min, double max, double inc,
                       const Matrix<double>& scores, const char* score_fmt,
                       const Matrix<double>* mts, int closing_width);

// Sizes names to rows x 12 and writes label k into row k (at most 11 characters).
void set_method_names(Matrix<char>& names, int rows, const char* const* labels, int nlabels);


// ---------------------------------------------------------------------------
// Wrapper steps
// ---------------------------------------------------------------------------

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
