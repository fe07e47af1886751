// Univariate polynomial log-linear presmoothing and its report.
#include <cstdio>

#include "core/support.hpp"
#include "scorelink/smooth/loglinear.hpp"
#include "smooth/loglinear_detail.hpp"
#include "smooth/loglinear_report.hpp"

namespace scorelink {

// Unpacks the record and leaves the work to Fit_UniLL. The fit keeps a pointer to x->dfd, so x
// must stay alive and unchanged for as long as the fit is printed.
void Wrapper_Smooth_UniLL(const USTATS* x, int c, int scale, int raw_crit, int rel_crit,
                          double crit, std::FILE* fp, ULL_FIT* ull)
{
    detail::require_ustats("Wrapper_Smooth_UniLL", "x", x);
    Fit_UniLL(x->n, x->ncat, x->min, x->inc, x->dfd.data(), c, scale, raw_crit, rel_crit, crit, fp,
              ull);
}

void Fit_UniLL(int n, int ns, double min, double inc, const double* nct, int c, int scale,
               int raw_crit, int rel_crit, double crit, std::FILE* fp, ULL_FIT* ull)
{
    const char* who = "Fit_UniLL";
    detail::require_pointer(who, "ull", ull);
    detail::require_pointer(who, "nct", nct);
    // Tested before the scale, whose highest score is computed from ns: 41 categories from 0 in
    // steps of 1 end at 0 + 40 * 1 = 40.
    if (ns < 1) detail::fatal_format("\n%s: ns = %d; a fit needs at least one category", who, ns);
    detail::check_scale(who, "the score scale (min, inc)", min, min + (ns - 1) * inc, inc);
    // The two zeros stand for the second variable and the cross products, which a univariate fit
    // does not have.
    detail::check_degrees(who, c, 0, 0);
    // With the normalizing constant, ns categories determine at most ns - 1
    // coefficients; more would leave the system singular.
    if (c > ns - 1)
        detail::fatal_format(
            "\n%s: the degree c = %d needs at least %d score categories, but "
            "there are %d",
            who, c, c + 1, ns);
    detail::check_fit_settings(who, n, crit);

    ull->n = n;
    ull->ns = ns;
    ull->min = min;
    ull->inc = inc;
    ull->c = c;
    // Only the pointer is stored, not the frequencies. Print_Smooth_UniLL reads ns values through
    // it later, so the caller's array has to outlive the fit.
    ull->nct = nct;
    ull->scale = scale;
    // The iteration limit is fixed here and is not a parameter; ll_fit gets it below together with
    // the caller's criterion.
    ull->max_nit = 40;
    ull->rel_crit = rel_crit;
    ull->raw_crit = raw_crit;
    ull->crit = crit;

    // Arrays over the categories get ns entries, and the coefficients and moments get c. The sizes
    // must be set before the fit, which receives bare pointers, and the report later tests for
    // exactly these sizes.
    const std::size_t cats = static_cast<std::size_t>(ns), cols = static_cast<std::size_t>(c);
    detail::size_vector(ull->mct, cats);
    detail::size_vector(ull->density, cats);
    detail::size_vector(ull->crfd, cats);
    detail::size_vector(ull->prd, cats);
    detail::size_vector(ull->Beta, cols);
    detail::size_vector(ull->n_mts, cols);
    detail::size_vector(ull->m_mts, cols);
    detail::size_vector(ull->n_mts_raw, cols);
    detail::size_vector(ull->m_mts_raw, cols);

    // The design matrices must be built before the fit uses them. This call takes B_raw before B,
    // while ll_fit takes B before B_raw; a mix-up would not be caught by the compiler if both have
    // one type.
    ll_design(ns, min, inc, 0, 0.0, 0.0, c, 0, 0, nullptr, scale, ull->B_raw, ull->B);

    ull->nit = ll_fit(fp, ull->B, ull->B_raw, nct, n, ns, c, 0, 0, nullptr, ull->max_nit, rel_crit,
                      raw_crit, crit, ull->Beta.data(), ull->mct.data(), ull->n_mts.data(),
                      ull->m_mts.data(), ull->n_mts_raw.data(), ull->m_mts_raw.data(),
                      &ull->lrchisq, &ull->nzero, &ull->ap);

    // This needs the fitted frequencies, so it follows ll_fit. It works on category numbers 0 to
    // ns - 1 in steps of 1, not on the score scale. With n = 10 and fitted frequencies 2, 5 and 3,
    // the proportions are 0.2, 0.5 and 0.3 and the cumulative ones 0.2, 0.7 and 1.0.
    detail::frequencies_to_ranks(0, ns - 1, 1, ns, ull->mct.data(), n, ull->density.data(),
                                 ull->crfd.data(), ull->prd.data());
}

// Prints a stored fit without computing it again. The record x supplies only the input file name;
// the counts, scale and results all come from ull.
void Print_Smooth_UniLL(std::FILE* fp, const char* title, const USTATS* x, const ULL_FIT* ull,
                        int print_B, int print_mts)
{
    const char* who = "Print_Smooth_UniLL";
    detail::require_output(who, fp);
    detail::require_pointer(who, "x", x);
    detail::require_pointer(who, "ull", ull);
    {
        // Negative counts become 0 before the cast. The size tests guarantee that the loops and
        // helpers below stay inside the arrays. For nct only null can be detected, since a bare
        // pointer carries no length.
        const std::size_t k = ull->ns > 0 ? static_cast<std::size_t>(ull->ns) : 0;
        const std::size_t c = ull->c >= 0 ? static_cast<std::size_t>(ull->c) : 0;
        if (k == 0 || !ull->nct || ull->mct.size() != k || ull->density.size() != k ||
            ull->crfd.size() != k || ull->prd.size() != k || ull->Beta.size() != c ||
            ull->n_mts.size() != c || ull->m_mts.size() != c || ull->n_mts_raw.size() != c ||
            ull->m_mts_raw.size() != c || !detail::holds(ull->B, ull->ns, ull->c) ||
            !detail::holds(ull->B_raw, ull->ns, ull->c))
            detail::fatal_format(
                "\n%s: the fit ull holds no fitted distribution; "
                "Wrapper_Smooth_UniLL makes it",
                who);
    }
    const int c = ull->c;
    const int ns = ull->ns;
    const bool scaled = ull->scale != 0;

    detail::print_title(fp, title);
    std::fprintf(fp, "Input filename:  %s\n\n", x->filename.c_str());
    std::fprintf(fp, "Univariate Log-Linear Smoothing using the Multinomial Model\n\n");

    std::fprintf(fp, "Number of score categories = %d\n", ns);
    std::fprintf(fp, "Number of persons (i.e., total of frequencies) = %7d\n\n", ull->n);
    std::fprintf(fp, "Polynomial degree = %d\n\n", c);

    detail::print_ll_fit_summary(fp, ull->scale, ull->rel_crit, ull->raw_crit, ull->crit, ns, c,
                                 ull->nit, ull->lrchisq, ull->Beta.data());
    detail::print_ll_design(fp, print_B, ull->scale, ull->B, ull->B_raw, ns, c, true, ull->min,
                            ull->inc);

    std::fprintf(fp, "\n\n");
    detail::print_chars(fp, '-', 93);
    std::fprintf(fp, "\n\n                      Actual      Fitted\n");
    std::fprintf(fp, "                      freqs:      freqs:\n");
    std::fprintf(fp,
                 "Category   Score       nct[]       mct[]          prop  fitted-prop  "
                 "fitted-crfd   fitted-prd\n\n");
    // Rows are numbered from 0. The observed proportion is a floating-point division because nct
    // holds doubles: 30 of 200 persons gives 0.15000, to be compared with the fitted proportion
    // beside it.
    for (int i = 0; i < ns; i++)
        std::fprintf(fp, "%8d%8.3f%12.0f%12.5f       %7.5f %12.5f %12.5f %12.5f\n", i,
                     index_score(i, ull->min, ull->inc), ull->nct[i], ull->mct[i],
                     ull->nct[i] / ull->n, ull->density[i], ull->crfd[i], ull->prd[i]);

    // Kept in a variable because it controls both the raw moment rows and the note that explains
    // them, which must appear together.
    const bool show_raw = detail::shows_raw(print_mts, ull->scale);
    if (detail::shows_scaled(print_mts, ull->scale)) {
        std::fprintf(fp, "\n");
        detail::print_moment_rows(fp, false, c, ull->n_mts.data(), ull->m_mts.data());
    }
    if (show_raw) {
        std::fprintf(fp, "\n");
        detail::print_moment_rows(fp, true, c, ull->n_mts_raw.data(), ull->m_mts_raw.data());
    }
    // A print_mts of 0 leaves out the notes altogether. The note on scaling depends on how the fit
    // was made, the raw one on whether raw moments were shown.
    if (print_mts != 0) {
        std::fprintf(fp, "\nNOTES:\n\n");
        if (scaled)
            detail::print_ll_scaled_note(
                fp,
                " (Experience suggests that scale=1 leads to more numerical\n"
                " stability.)");
        // The degree c fills the upper end of the range in the text, since there is one moment for
        // each power: a fit of degree 6 reads "j = 3,...,6".
        if (show_raw)
            std::fprintf(fp,
                         " mts_raw[] are based on no scaling of the design matrix. Importantly,\n"
                         " however, they are central moments associated with the design\n"
                         " matrix B_raw in the sense that mts_raw[1] = mean,\n"
                         " mts_raw[2] = sd, and for j = 3,...,%d, the jth central moment\n"
                         " is mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
                         " where mean = sum_i(B_raw[i][0]*f[i]).\n\n",
                         c);
    }
    detail::print_chars(fp, '*', 70);
}

}  // namespace scorelink
