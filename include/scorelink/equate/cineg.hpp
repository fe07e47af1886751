// Common-item non-equivalent groups (CINEG) equating and its reports.
//
// Population 1 took form X and population 2 form Y; both took the common
// items whose score V is the anchor. The linear methods (Tucker, Levine
// observed-score, Levine true-score, chained linear) work on moments; the
// equipercentile methods (frequency estimation, modified frequency
// estimation, their Braun-Holland lines, chained equipercentile) work on
// bivariate proportions, passed as Matrix<double> with X (or Y) in the rows
// and V in the columns, so that observed and smoothed proportions go through
// the same routines.
#pragma once

#include <cstdio>

#include "scorelink/core.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Linear methods
// ---------------------------------------------------------------------------

// Mean (method 'M') or linear (any other code) equating of X to Y by Tucker
// (k = 0), Levine observed-score (1), Levine true-score (2) and chained linear
// (3) for the synthetic population weighting population 1 by w1. Fills r's
// msx, msy, ssx, ssy, gamma1, gamma2, a, b and eraw[0 .. nmeth-1] over the X
// scale (min, max, inc); r->eraw must have nmeth rows of the X locations.
// anchor is non-zero for an internal anchor. Returns nmeth - 1.
int cineg_linear(double mnx1, double sdx1, double mnv1, double sdv1, double covxv1,
                 double mny2, double sdy2, double mnv2, double sdv2, double covyv2, double w1,
                 int anchor, char method, double min, double max, double inc, int nmeth,
                 RAWEQ_RESULTS* r);

// The synthetic-population step for given gammas. Writes the synthetic means
// *msx and *msy and the intercept *intercept = *msy - *slope * *msx. For a
// linear method it also writes the synthetic standard deviations *ssx, *ssy
// and *slope; for method 'M' those three are left as the caller set them
// (the slope normally 1) and the intercept uses the caller's slope.
void synthetic_linear(double mnx1, double sdx1, double mnv1, double sdv1, double mny2,
                      double sdy2, double mnv2, double sdv2, double w1, char method,
                      double gamma1, double gamma2, double* msx, double* msy, double* ssx,
                      double* ssy, double* slope, double* intercept);

// ---------------------------------------------------------------------------
// Frequency estimation, modified frequency estimation, Braun-Holland and
// chained equipercentile
// ---------------------------------------------------------------------------

// Frequency estimation (rv1 and rv2 both 0) or modified frequency estimation
// (both non-zero) of X (ncat_x locations from min_x to max_x) to Y (ncat_y
// locations from min_y to max_y); X and Y share the increment inc. bxv is
// [ncat_x][ncat_v], byv [ncat_y][ncat_v], both proportions; they are not
// changed. Writes the synthetic relative frequencies fxs[0..ncat_x-1] and
// gys[0..ncat_y-1] and the equipercentile equivalents eq[0..ncat_x-1]. When
// bh_slope, bh_intercept and eq_bh are all non-null, also writes the
// Braun-Holland line and its equivalents eq_bh[0..ncat_x-1].
void freq_estimation_equate(double w1, int anchor, int ncat_v, int ncat_x, double min_x,
                            double max_x, int ncat_y, double min_y, double max_y, double inc,
                            const Matrix<double>& bxv, const Matrix<double>& byv, double rv1,
                            double rv2, double* fxs, double* gys, double* eq, double* bh_slope,
                            double* bh_intercept, double* eq_bh);

// The synthetic relative frequencies fxs and gys. bxv and byv are overwritten
// with the conditional distributions of X given V and of Y given V, shifted
// along the anchor scale when rv1 and rv2 are both non-zero (then both must
// lie in [0, 1]).
void fe_synthetic_densities(double w1, int anchor, int ncat_v, int ncat_x, Matrix<double>& bxv,
                            int ncat_y, Matrix<double>& byv, double rv1, double rv2, double* fxs,
                            double* gys);

// Mixes the n x ncat_v proportions b with the uniform distribution,
// b[x][v] = (1 - eps) b[x][v] + eps/(ncat_v n), and writes the row sums
// row_margin[0..n-1] and the column sums v_margin[0..ncat_v-1].
void floor_and_margins(int ncat_v, int n, double eps, Matrix<double>& b, double* row_margin,
                       double* v_margin);

// b[x][v] /= v_margin[v]: the conditional distributions given V.
void condition_on_anchor(int n, int ncat_v, Matrix<double>& b, const double* v_margin);

// Shifts one population's conditional distributions b [n][ncat_v] so that
// column v holds the distribution at the anchor location of this population
// that corresponds to location v of the other population; columns are then
// normalised (a column summing to 0 becomes 0). With an internal anchor only
// the cells x = v .. v + n - ncat_v of column v can be non-zero.
void mfe_shift_conditionals(int anchor, int ncat_v, int n, double rv_own, double rv_other,
                            double mean_own, double mean_other, Matrix<double>& b);

// Linear interpolation of f[0..n-1] at the fractional location t, extrapolated
// linearly from the two end locations outside [0, n-1]; a result that is not
// positive becomes 1e-10.
double interp_positive(double t, int n, const double* f);

// Braun-Holland line: the linear equating of the synthetic distributions fxs
// (on min_x..max_x) and gys (on min_y..max_y).
void braun_holland_line(double min_x, double max_x, double min_y, double max_y, double inc,
                        const double* fxs, const double* gys, double* slope, double* intercept);

// Chained equipercentile equivalents eq[0..ncat_x-1]: X to V in population 1
// (percentile ranks prd_x1, anchor cumulative proportions crfd_v1), then V to
// Y in population 2 (crfd_v2 on the same anchor scale, crfd_y2).
void chained_equate(int ncat_x, const double* prd_x1, double min_v, double max_v, double inc_v,
                    int ncat_v, const double* crfd_v1, double min_y, double inc_y, int ncat_y,
                    const double* crfd_y2, const double* crfd_v2, double* eq);

// ---------------------------------------------------------------------------
// Wrapper and reports
// ---------------------------------------------------------------------------

// CINEG equating without smoothing. method selects the methods and the rows
// of r->eraw:
//   'M' mean, 'L' linear: Tucker, Lev Obs, Lev True, ChainedL
//   'E' FE, BH-FE            'F' MFE, BH-MFE
//   'G' FE, BH-FE, MFE, BH-MFE
//   'C' ChainedE             'H' FE, BH-FE, ChainedE
//   'A' FE, BH-FE, MFE, BH-MFE, ChainedE
// Any other code ends the program. w1 outside [0, 1] asks for weights
// proportional to the sample sizes. anchor is 1 for an internal, 0 for an
// external anchor; rv1 and rv2 are the anchor reliabilities (MFE only).
// rep 0 writes the settings into inall; rep 0 and 1 size the results; later
// replications overwrite them.
void Wrapper_CGEquate(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, int rep, INALL* inall,
                      RAWEQ_RESULTS* r);

// Report of the equated raw scores of Wrapper_CGEquate.
void Print_CGEquate(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r);

// Synthetic densities of frequency estimation (methods 'E', 'G', 'A', 'H')
// and of modified frequency estimation ('F', 'G', 'A') next to the equated
// scores, of Wrapper_CGEquate or Wrapper_CGLogLin; methods 'M', 'L' and 'C'
// end the program.
void Print_SynthDensities(std::FILE* fp, const char* title, const INALL* inall,
                          const RAWEQ_RESULTS* r);

}  // namespace scorelink
