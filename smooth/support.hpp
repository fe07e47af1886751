// The presmoothing room's internal API for the other rooms of the library:
// the reports of equating with log-linear fits, whose layouts the kernel and
// continuized log-linear reports share with their own title lines. Include
// it as "smooth/support.hpp".
#pragma once

#include <cstdio>

#include "equate/support.hpp"
#include "scorelink/smooth.hpp"

namespace scorelink::detail {

// The fitted margins of bll from its table bfd of n persons (nsx x nsv):
// fd_x, fd_v and their relative frequencies, cumulative relative frequencies
// and percentile ranks on the location scales, and bdensity = bfd/n. The
// arrays must have their sizes.
void complete_bll_margins(BLL_FIT* bll);

// The two-character label of a form's non-common part: id followed by an
// apostrophe for an internal anchor ("x'"), otherwise a blank and id (" x").
void anchor_label(char id, bool internal, char label[3]);

// Random groups with the univariate log-linear fits inall->ullx and
// inall->ully: title, replication line, design_line (for example
// "Equipercentile Equating with Random Groups Design\nand Polynomial
// Log-Linear Smoothing"), the degrees of smoothing of both forms, their
// input files, 30 dashes and the equated raw-score table.
void print_rg_loglinear_report(std::FILE* fp, const char* title, const char* design_line,
                               const INALL* inall, const RAWEQ_RESULTS* r);

// Single group with the bivariate log-linear fit inall->bllxy of inall->xy:
// title, input file, replication line, design_line (for example
// "Equipercentile Equating with Single Group Design\nand Polynomial
// Log-Linear Smoothing\n\n"), the fit's categories, persons, degrees and
// cross products, 30 dashes and the table.
void print_sg_loglinear_report(std::FILE* fp, const char* title, const char* design_line,
                               const INALL* inall, const RAWEQ_RESULTS* r);

// The CINEG input files of (X, V) and (Y, V) named by their identifiers, and
// the note on how the report identifies the variables of both populations.
void print_cineg_variables(std::FILE* fp, const INALL* inall);

// The fits of both populations (inall->bllxv, inall->bllyv): persons,
// categories, degrees and cross products.
void print_cineg_populations(std::FILE* fp, const INALL* inall);

// CINEG with bivariate log-linear fits: title, replication line, the design
// line (line_format as for print_cineg_design_line), the variables and both
// populations' fits, then, as the method code of the settings in family
// says, its Braun-Holland lines and the dashed rule, and the table.
void print_cineg_loglinear_report(std::FILE* fp, const char* title, const char* line_format,
                                  CinegFamily family, const INALL* inall, const RAWEQ_RESULTS* r)
    __attribute__((format(printf, 3, 0)));

}  // namespace scorelink::detail
