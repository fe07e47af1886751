// Random-groups and single-group equating and their reports.
#pragma once

#include <cstdio>

#include "scorelink/core.hpp"

namespace scorelink {

// Random groups: equates X (x) to Y (y) by method 'M' (mean), 'L' (linear)
// or 'E' (equipercentile); other codes, design codes other than 'R' and
// smoothing codes other than 'N' end the program, and so does linear
// equating of scores that do not vary. With rep 0 the settings of inall are written and
// the results arrays of r sized; with rep 1 only the arrays are sized; later
// replications overwrite them. Returns the total frequency behind the
// moments of the equated scores.
int Wrapper_RGEquate(char design, char method, char smooth, const USTATS* x, const USTATS* y,
                     int rep, INALL* inall, RAWEQ_RESULTS* r);

// Single group: X is variable 1 and Y variable 2 of xy; otherwise as above.
int Wrapper_SGEquate(char design, char method, char smooth, const BSTATS* xy, int rep,
                     INALL* inall, RAWEQ_RESULTS* r);

// Mean ('M': slope 1) or linear (otherwise: slope sd_y/sd_x) equating of the
// X scale (min, max, inc) into eq; returns the last location filled.
int linear_equate(double mean_x, double sd_x, double mean_y, double sd_y, char method,
                  double min, double max, double inc, double* slope, double* intercept,
                  double* eq);

// Analytic standard errors, in Y score units, of random-groups equipercentile
// equivalents of the ncat_x X locations with percentile ranks prd_x.
void se_equipercentile_rg(int ncat_y, double n_y, const double* crfd_y, int ncat_x,
                          double inc_y, double n_x, const double* prd_x, double* se);

// Reports of one call of Wrapper_RGEquate and Wrapper_SGEquate.
void Print_RGEquate(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r);
void Print_SGEquate(std::FILE* fp, const char* title, const INALL* inall,
                    const RAWEQ_RESULTS* r);

}  // namespace scorelink
