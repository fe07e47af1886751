// Observed-score equating: random groups, single group and common-item
// non-equivalent groups, and the equated-score table shared by every report.
#pragma once

#include <cstdio>

#include "scorelink/core.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Equipercentile core
// ---------------------------------------------------------------------------

// The score on Y's scale whose percentile rank is pr (0..100), given Y's
// cumulative relative frequencies crfd_y[0..ncat_y-1].
double inverse_pr(int ncat_y, double min_y, double inc_y, const double* crfd_y, double pr);

// eq[i] = inverse_pr(..., prd_x[i]) for i = 0 .. ncat_x-1.
void equipercentile_equate(int ncat_y, double min_y, double inc_y, const double* crfd_y,
                           int ncat_x, const double* prd_x, double* eq);

// ---------------------------------------------------------------------------
// Equated-score tables
// ---------------------------------------------------------------------------

// The equated raw-score table of an equating report: heading indented by
// the number of methods, method numbers and labels, one row per X location,
// the moments, and a closing rule of asterisks. Reports differ only in the
// identifier of X in "Raw Score (x)", in whether one or two line ends follow
// the labels, and in the width of the closing rule.
void print_equated_raw_table(std::FILE* fp, const INALL* inall, const RAWEQ_RESULTS* r,
                             char xid = 'x', bool single_line_after_labels = false,
                             int closing_width = 63);

}  // namespace scorelink

#include "scorelink/equate/cineg.hpp"
#include "scorelink/equate/rgsg.hpp"
