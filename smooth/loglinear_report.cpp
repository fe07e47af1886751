/*
 * Writes sections of a log-linear fit report to an open stream, from values the caller has already
 * computed. Two small predicates turn a report option and the scale flag into a choice between B
 * and B_raw, and the design printer uses them to decide which tables go to one common matrix
 * routine. No state is kept between calls, so the caller sets the order of the sections.
 */
#include "smooth/loglinear_report.hpp"

namespace scorelink::detail {

namespace {

// Each string holds exactly one floating-point conversion, which the caller fills with crit; a new
// variant must keep to that.
const char* criterion_format(int rel_crit, int raw_crit)
{
    if (!raw_crit)
        return rel_crit ? "|n_mts[i] - m_mts[i])/n_mts[i]| <= %15.10f"
                        : "|(n_mts[i] - m_mts[i]| <= %15.10f";
    return rel_crit ? "|n_mts_raw[i] - m_mts_raw[i])/n_mts_raw[i]| <= %15.10f"
                    : "|(n_mts_raw[i] - m_mts_raw[i]| <= %15.10f";
}

// The formats arrive as arguments and must fit the values: column_format takes one int, the degree
// from 1 to nc, and value_format one double. Both should give the same width, or the headings
// drift away from their columns.
void print_matrix(std::FILE* fp, const char* heading, const char* column_format,
                  const char* value_format, const Matrix<double>& m, int ns, int nc,
                  bool with_scores, double min, double inc)
{
    std::fprintf(fp, "%s", heading);
    std::fprintf(fp, with_scores ? "\n\nCategory   Score" : "\n\nCategory");
    for (int k = 1; k <= nc; k++) std::fprintf(fp, column_format, k);
    std::fprintf(fp, "\n");
    for (int j = 0; j < ns; j++) {
        if (with_scores)
            std::fprintf(fp, "\n%8d%8.3f", j, index_score(j, min, inc));
        else
            std::fprintf(fp, "\n%8d", j);
        for (int k = 0; k < nc; k++) std::fprintf(fp, value_format, m[j][k]);
    }
}

}  // namespace

void print_ll_fit_summary(std::FILE* fp, int scale, int rel_crit, int raw_crit, double crit, int ns,
                          int nc, int nit, double lrchisq, const double* Beta)
{
    if (scale != 0)
        std::fprintf(fp,
                     "Design matrix B is scaled powers of raw scores\n"
                     "such that for any column of B, sum(elements) = 0 and\n"
                     "sum(elements^2) = 1\n\n");
    else
        std::fprintf(fp, "Design matrix B is powers of raw scores\n\n");
    std::fprintf(fp, "Convergence criterion:  ");
    std::fprintf(fp, criterion_format(rel_crit, raw_crit), crit);
    std::fprintf(fp, "  for i = 1 to %d\n\n", nc);
    std::fprintf(fp, "Number of iterations to convergence = %d\n\n", nit);
    // Each of the nc coefficients costs one degree of freedom, and one more is taken off: 41
    // categories and 6 coefficients leave 34.
    std::fprintf(fp, "Likelihood-ratio chi-square = %12.5f with %d degrees of freedom\n\n", lrchisq,
                 ns - nc - 1);
    if (scale == 0) std::fprintf(fp, "Since scale=0, B_raw=B is the design matrix\n\n");
    std::fprintf(fp, "COEFFICIENTS:\n\n");
    for (int i = 1; i <= nc; i++) std::fprintf(fp, "   Beta[%2d] = %12.5f\n", i, Beta[i - 1]);
}

bool shows_scaled(int option, int scale)
{
    return option != 0 && scale != 0;
}

bool shows_raw(int option, int scale)
{
    // With option 1, scale 1 selects B alone and scale 0 selects B_raw alone; option 2 with scale
    // 1 selects both.
    return (option == 2 && scale != 0) || (option != 0 && scale == 0);
}

void print_moment_rows(std::FILE* fp, bool raw, int count, const double* actual,
                       const double* fitted)
{
    // The raw label is four characters longer and has four fewer leading blanks, so both kinds of
    // row line up.
    const char* format =
        raw ? "     mts_raw[%2d]%12.5f%12.5f\n" : "         mts[%2d]%12.5f%12.5f\n";
    for (int i = 1; i <= count; i++) std::fprintf(fp, format, i, actual[i - 1], fitted[i - 1]);
}

void print_ll_design(std::FILE* fp, int print_B, int scale, const Matrix<double>& B,
                     const Matrix<double>& B_raw, int ns, int nc, bool with_scores, double min,
                     double inc)
{
    // Two separate tests, not an else, because option 2 of a scaled design prints both tables.
    // Headings here are ten characters wide to match %10.5f; those below are twenty wide to match
    // %20.5f.
    if (shows_scaled(print_B, scale))
        print_matrix(fp, "\n\nB DESIGN MATRIX", "    Deg %2d", "%10.5f", B, ns, nc, with_scores,
                     min, inc);
    if (shows_raw(print_B, scale))
        print_matrix(fp, "\n\nB_raw DESIGN MATRIX", "           Degree %2d", "%20.5f", B_raw, ns,
                     nc, with_scores, min, inc);
}

void print_ll_scaled_note(std::FILE* fp, const char* experience)
{
    std::fprintf(fp,
                 " mts[] are moments associated with the design matrix B that is\n"
                 " used to obtain the log-linear solution. Columns of B are either:\n"
                 " (a) powers of raw scores (using min and inc); this is\n"
                 "     accomplished by setting scale=0 in Smooth_BLL(); or\n"
                 " (b) scaled powers of raw scores such that for each column of\n"
                 "     B, sum(elements) = 0 and sum(elements^2) = 1; this is\n"
                 "     accomplished by setting scale=1 in Smooth_BLL().\n"
                 "%s Letting i be a score category, the jth moment is\n"
                 " mts[j] = sum_i(B[i][j-1]*rf[i]) where rf[] is either actual\n"
                 " relative frequencies or fitted relative frequencies.\n\n",
                 experience);
}

}  // namespace scorelink::detail
