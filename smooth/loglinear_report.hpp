// Report sections shared by the univariate and bivariate log-linear fits.
#pragma once

#include <cstdio>

#include "core/support.hpp"
#include "scorelink/smooth/loglinear.hpp"

namespace scorelink::detail {

// From the design-matrix sentence through the coefficients: the scaling,
// the convergence criterion, the iteration count, the likelihood-ratio
// chi-square with ns - nc - 1 degrees of freedom and Beta[0..nc-1].
void print_ll_fit_summary(std::FILE* fp, int scale, int rel_crit, int raw_crit, double crit, int ns,
                          int nc, int nit, double lrchisq, const double* Beta);

// What a report option (print_B, print_mts: 0, 1 or 2) shows: the
// quantities based on B for a scaled design (option != 0), those based on
// B_raw for option 2 of a scaled design or any non-zero option of an
// unscaled one.
bool shows_scaled(int option, int scale);
bool shows_raw(int option, int scale);

// Rows of observed and fitted moments for i = 1..count with actual[i - 1]
// and fitted[i - 1]: "         mts[%2d]%12.5f%12.5f\n", or with raw
// "     mts_raw[%2d]%12.5f%12.5f\n".
void print_moment_rows(std::FILE* fp, bool raw, int count, const double* actual,
                       const double* fitted);

// The design matrices selected by print_B: B when scaled (print_B != 0),
// B_raw when print_B is 2 or the design is not scaled. With a score scale
// (with_scores) each row also shows min + j*inc.
void print_ll_design(std::FILE* fp, int print_B, int scale, const Matrix<double>& B,
                     const Matrix<double>& B_raw, int ns, int nc, bool with_scores, double min,
                     double inc);

// The cross-product terms of a bivariate fit: fmt ("  (%s%d,%c%d)%c", or
// "  (%c%d,%c%d)%c" for a one-character ulabel) for each term with ulabel,
// the power of u, vlabel, the power of v and a comma, or a blank after the
// last term.
template <class Label>
void print_cross_products(std::FILE* fp, const char* fmt, Label ulabel, char vlabel,
                          const BLL_FIT* bll)
{
    for (int f = 0; f < bll->cuv; f++)
        std::fprintf(fp, fmt, ulabel, bll->cpm[f][0], vlabel, bll->cpm[f][1],
                     f + 1 < bll->cuv ? ',' : ' ');
}

// The note on the moments based on B of a scaled design; experience is the
// two-line sentence that begins "(Experience suggests that scale=1" and
// ends with "stability.)" or "convergence.)".
void print_ll_scaled_note(std::FILE* fp, const char* experience);

}  // namespace scorelink::detail
