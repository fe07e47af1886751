// Kernel equating with polynomial log-linear presmoothing: one wrapper per
// data-collection design fills the INALL settings and the RAWEQ_RESULTS, one
// print function per design writes the report.
//
// Every wrapper takes the codes design, method and smooth first and ends
// with rep, inall and r. The codes are stored; design and smooth must be
// those of the wrapper ('R', 'S' or 'C' with smoothing 'L'; the
// counterbalanced wrapper takes any), the method code selects the CINEG
// columns and is only stored by the other designs.
//
// rep 0 equates the actual data: it writes the settings (file names,
// records, codes, the label "   y-equiv" or the CINEG labels, X's scale, X's
// frequencies xfd and n) and sizes eraw [nmeth][ncat of X] and mts
// [nmeth][4]. rep 1, the first bootstrap replication, leaves the settings
// alone and sizes a second results record; rep 2 and later overwrite the
// arrays of that record in place. The moments of each column are those of
// the equated scores weighted by the settings' xfd (the actual data's X
// frequencies, also in a replication). Wrapper_BootLoop does not run these
// wrappers: a caller bootstraps them by calling them with rep > 0 on its own
// resampled fits (the settings are marked as this family's, and
// Wrapper_BootLoop refuses them).
//
// The random-groups and counterbalanced wrappers equate through
// kernel_see_rg and kernel_see_cb and discard the standard errors; both
// write "Bmatrix.out" in the current directory.
//
// Endings (fatal_exit, with a message naming the wrapper):
// - codes that are not the wrapper's, null records, statistics records the
//   readers did not fill and fits the smoothers did not make;
// - a fit whose score scale is not that of its statistics record (x and
//   ullx, y and ully, xy and bllxy, xv and bllxv, yv and bllyv), fits that
//   must share a scale and do not (fit1 and fit2; the anchors of bllxv and
//   bllyv), and a fit whose anchor kind (internal, external) is not the
//   design's: external for single group and counterbalanced, the anchor
//   argument for CINEG;
// - a CINEG method code outside 'E', 'F', 'G', 'C', 'H', 'A';
// - "\nMFE cannot be conducted since rv1 == 0 or rv2 == 0" for 'F', 'G' or
//   'A' with a zero reliability (rep 0 only);
// - a call with rep > 0 on an INALL that no call with rep 0 filled, or with
//   rep >= 2 on results that no call with rep 0 or 1 sized;
// - a score distribution with zero variance (all probability on one score
//   point), which cannot be continuized (from the equating routines).
#pragma once

#include <cstdio>

#include "scorelink/core.hpp"
#include "scorelink/smooth/loglinear.hpp"

namespace scorelink {

// Random groups: x, y the statistics of the new form X and the old form Y,
// ullx, ully their univariate log-linear fits (fitted probabilities `density`).
void Wrapper_RGKernel(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                      const ULL_FIT* ullx, const ULL_FIT* ully, int rep, INALL* inall,
                      RAWEQ_RESULTS* r);

// Single group: xy the statistics of X (variable 1) and Y (variable 2),
// bllxy its bivariate fit (external anchor). Sets anchor = 0.
void Wrapper_SGKernel(char design, char method, char smooth, const BSTATS* xy, const BLL_FIT* bllxy,
                      int rep, INALL* inall, RAWEQ_RESULTS* r);

// Counterbalanced: fit1, fit2 the bivariate fits of (X, Y) in groups 1 and 2
// (same scales, external anchor); wx the weight of group 1 for X and wy the
// weight of group 2 for Y, both in [0, 1]: r = wx r1 + (1 - wx) r2,
// s = wy s2 + (1 - wy) s1.
//
// No statistics record enters, so the caller supplies X's scale: before the
// call with rep 0 set inall->min, max and inc to the scale of fit1's first
// variable, inall->xfd to the frequencies of X that weight the moments (an
// array of that many locations the caller keeps alive, for example group 1's
// fd1) and inall->n to their number of persons; the wrapper ends the program
// when they are missing or the scale is not fit1's. It writes only design,
// method, smooth, anchor = 0, nmeth = 1 and the label. There is no print
// function for this design: the equated scores and moments are in r.
void Wrapper_CBKernel(char design, char method, char smooth, double wx, double wy,
                      const BLL_FIT* fit1, const BLL_FIT* fit2, int rep, INALL* inall,
                      RAWEQ_RESULTS* r);

// CINEG: xv, yv the statistics of (X, V) in population 1 and (Y, V) in
// population 2, bllxv, bllyv their bivariate fits; w1 the weight of
// population 1 (outside [0, 1]: n1/(n1 + n2)); anchor 1 internal, 0
// external; rv1, rv2 the anchor reliabilities. Method codes and columns:
//   'E' FE; 'F' MFE; 'G' FE, MFE; 'C' ChainedE; 'H' FE, ChainedE;
//   'A' FE, MFE, ChainedE.
// FE is post-stratification (kernel_equate_pse with the settings' w1),
// ChainedE chained equating (kernel_equate_chained).
// No kernel version of modified frequency estimation exists: the MFE column
// is reserved and labelled but not computed. Its row of eraw and its four
// moments are zeros, so the report shows a column of 0.00000 under "MFE"
// (the moments of a constant column would not be finite), and a scale-score
// conversion of it converts raw score 0. fxs and gys are sized and left at
// zero.
void Wrapper_CGKernel(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, const BLL_FIT* bllxv,
                      const BLL_FIT* bllyv, int rep, INALL* inall, RAWEQ_RESULTS* r);

// The reports of the random-groups, single-group and CINEG wrappers, with the
// caller's title line tt. Each ends the program before writing anything when
// fp is not open, inall holds no settings of its wrapper (its codes and
// records) or r no results for them.
void Print_RGKernel(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r);
void Print_SGKernel(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r);
void Print_CGKernel(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r);

}  // namespace scorelink
