// Continuized log-linear (CLL) equating with polynomial log-linear fits: one
// wrapper per data-collection design fills the INALL settings and the
// RAWEQ_RESULTS, one print function per design writes the report.
//
// The wrappers take the arguments of the kernel wrappers
// (scorelink/kernel/wrappers.hpp), write the same settings, follow the same
// replication rule and method table, and their reports have the same layout
// under their own title lines. Briefly:
// - rep 0 writes the settings and sizes eraw [nmeth][ncat of X] and mts
//   [nmeth][4]; rep 1 sizes a second results record and leaves the settings
//   alone; rep 2 and later overwrite that record in place.
// - The moments of each column are those of the equated scores weighted by
//   the settings' X frequencies xfd.
// - Wrapper_BootLoop refuses their settings (see the kernel wrappers).
// - Random groups equates through the fits' densities on [min, max] of each
//   form (cll_equate_rg) at X's raw scores min + i inc. The densities are on
//   the raw-score scale whichever design matrix the fit used: a fit with
//   standardized columns (scale = 1) is converted first, so both kinds of fit
//   of the same data equate alike.
// - CINEG: 'E' FE; 'F' MFE; 'G' FE, MFE; 'C' ChainedE; 'H' FE, ChainedE;
//   'A' FE, MFE, ChainedE; FE is frequency estimation through the synthetic
//   population (cll_equate_fe with the settings' w1), ChainedE chained
//   equating (cll_equate_chained). No CLL version of modified frequency
//   estimation exists: the MFE column is reserved and labelled, and its row
//   of eraw and its four moments are zeros (the report shows 0.00000 under
//   "MFE"). fxs and gys are sized and left at zero.
// - Counterbalanced: the caller sets inall->min, max, inc (the scale of
//   fit1's first variable), xfd and n before the call with rep 0, as for
//   Wrapper_CBKernel; there is no print function for this design.
//
// Endings (fatal_exit, with a message naming the wrapper): codes that are
// not the wrapper's ('R', 'S' or 'C' with smoothing 'L'; the counterbalanced
// wrapper stores any), null records, records never filled; fits whose scales
// are not those of their statistics records or of each other, or whose
// anchor kind is not the design's; CINEG codes outside the table; "\nMFE
// cannot be conducted since rv1 == 0 or rv2 == 0"; replications on settings
// or results that no earlier call made; densities that cannot be normalised
// (for example a form with a single score point, whose continuized
// distribution has no width: the equating routines end the program).
#pragma once

#include <cstdio>

#include "scorelink/core.hpp"
#include "scorelink/smooth/loglinear.hpp"

namespace scorelink {

// Random groups: x, y the statistics of X and Y, ullx, ully their
// univariate log-linear fits.
void Wrapper_RGContLL(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                      const ULL_FIT* ullx, const ULL_FIT* ully, int rep, INALL* inall,
                      RAWEQ_RESULTS* r);

// Single group: xy the statistics of X (variable 1) and Y (variable 2),
// bllxy its bivariate fit (external anchor). Sets anchor = 0.
void Wrapper_SGContLL(char design, char method, char smooth, const BSTATS* xy, const BLL_FIT* bllxy,
                      int rep, INALL* inall, RAWEQ_RESULTS* r);

// Counterbalanced: fit1, fit2 the bivariate fits of (X, Y) in groups 1 and 2
// (same scales, external anchor), wx, wy in [0, 1] as cll_equate_cb takes
// them: X's distribution is wx (group 1) + (1 - wx) (group 2) and Y's
// wy (group 1) + (1 - wy) (group 2). (Wrapper_CBKernel's wy is the weight
// of group 2.)
void Wrapper_CBContLL(char design, char method, char smooth, double wx, double wy,
                      const BLL_FIT* fit1, const BLL_FIT* fit2, int rep, INALL* inall,
                      RAWEQ_RESULTS* r);

// CINEG: the arguments of Wrapper_CGKernel (w1 outside [0, 1] weights the
// populations by their numbers of persons).
void Wrapper_CGContLL(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, const BLL_FIT* bllxv,
                      const BLL_FIT* bllyv, int rep, INALL* inall, RAWEQ_RESULTS* r);

// The reports of the random-groups, single-group and CINEG wrappers, with the
// caller's title line tt. Each ends the program before writing anything when
// fp is not open, inall holds no settings of its wrapper (its codes and
// records) or r no results for them.
void Print_RGContLL(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r);
void Print_SGContLL(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r);
void Print_CGContLL(std::FILE* fp, const char* tt, const INALL* inall, const RAWEQ_RESULTS* r);

}  // namespace scorelink
