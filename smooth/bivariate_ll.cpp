// Bivariate polynomial log-linear presmoothing (internal or external anchor,
// single-group use) and its report.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/support.hpp"
#include "scorelink/smooth/loglinear.hpp"
#include "smooth/loglinear_detail.hpp"
#include "smooth/loglinear_report.hpp"
#include "smooth/support.hpp"

namespace scorelink {

namespace {

// The labels of a bivariate report: p and q identify x and v, U (two
// characters) the first modelled variable u.
struct Labels {
    char p;
    char q;
    // Two characters and the terminating null. Print_Smooth_BivLL clears the array and lets
    // anchor_label fill it from p and the kind of anchor, which must happen before a print
    // function writes it with %s.
    char U[3];
};

// The column heads of a table over the v categories, ended by header_end.
void print_v_heads(std::FILE* fp, const BLL_FIT* bll, char q, const char* header_end)
{
    // Both head lines open with 16 characters, the width of the row labels below them: for u these
    // are two blanks, the two characters of U, an equals sign, a number of width 3 and a score of
    // width 8. Each category then takes 8 characters, so the values of a row must be 8 wide to
    // stay under their heads.
    std::fprintf(fp, "Category        ");
    for (int j = 0; j < bll->nsv; j++) std::fprintf(fp, "   %c=%3d", q, j);
    std::fprintf(fp, "\n           Score");
    for (int j = 0; j < bll->nsv; j++)
        std::fprintf(fp, "%8.3f", index_score(j, bll->minv, bll->incv));
    std::fprintf(fp, "%s", header_end);
}

// Writes the table of one set of frequencies in design order, u by rows.
void print_uv_table(std::FILE* fp, const BLL_FIT* bll, const Labels& l, const double* f,
                    const char* value_format, const char* header_end)
{
    std::fprintf(fp, "\n");
    print_v_heads(fp, bll, l.q, header_end);
    for (int i = 0; i < bll->nsu; i++) {
        std::fprintf(fp, "\n  %s=%3d%8.3f", l.U, i, index_score(i, bll->minu, bll->incu));
        // value_format is used as the printf format itself, so it must take exactly one double.
        // The cells lie row by row: with nsv = 4 the value for u = 2 and v = 1 is f[9].
        for (int j = 0; j < bll->nsv; j++) std::fprintf(fp, value_format, f[i * bll->nsv + j]);
    }
}

// lead holds the line breaks written before the title. The four vectors are read by category
// number without a check of their own, so each needs at least ncat entries.
void print_marginal(std::FILE* fp, const char* lead, char id, int ncat, double min, double inc,
                    const std::vector<double>& fd, const std::vector<double>& density,
                    const std::vector<double>& crfd, const std::vector<double>& prd)
{
    std::fprintf(fp, "%s                         FITTED MARGINAL DISTRIBUTION OF %c\n", lead, id);
    detail::print_chars(fp, ' ', 17);
    detail::print_chars(fp, '-', 51);
    std::fprintf(fp, "\nCategory   Score         Freq     Rel Freq    Cum RFreq    Perc Rank\n\n");
    for (int i = 0; i < ncat; i++)
        std::fprintf(fp, "%8d%8.3f %12.5f %12.5f %12.5f %12.5f\n", i, index_score(i, min, inc),
                     fd[i], density[i], crfd[i], prd[i]);
}

// Title, input file, the note on the variables, the categories, persons,
// degrees and cross products, and the number of columns of the design.
void print_heading(std::FILE* fp, const char* title, const BSTATS* xv, const BLL_FIT* bll,
                   const Labels& l)
{
    const char p = l.p, q = l.q;
    const char* U = l.U;
    detail::print_title(fp, title);
    std::fprintf(fp, "Input filename:  %s\n\n", xv->filename.c_str());
    std::fprintf(fp, "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n");
    // The arguments repeat p, U, q three times to match %c, %s, %c in the text. A change of
    // wording must keep each argument with its own format, since U is a string and p and q are
    // single characters.
    if (bll->anchor)
        std::fprintf(fp,
                     "NOTE: In this output, variables are identified as\n%c, %s, and %c, where "
                     "%c = %s + %c; i.e., %c is the \ntotal score, %s is the non-common-item "
                     "score, and\n%c is the common-item score.\n\n",
                     p, U, q, p, U, q, p, U, q);
    else
        std::fprintf(fp,
                     "NOTE: In this output, variables are identified as %c and %c.\nSince the "
                     "anchor is external (explcitly if the design is CG;\nimplicitly if the "
                     "design is SG), %c does not include %c\n\n",
                     p, q, p, q);

    std::fprintf(fp, "Number of score categories for %s  = %d\n", U, bll->nsu);
    std::fprintf(fp, "Number of score categories for %c  = %d\n", q, bll->nsv);
    std::fprintf(fp, "Total number of score categories = %d\n\n", bll->ns);
    std::fprintf(fp, "Number of persons (i.e., total of frequencies) = %7d\n\n", bll->n);
    std::fprintf(fp, "Polynomial degree for %s  = %d\n", U, bll->cu);
    std::fprintf(fp, "Polynomial degree for %c  = %d\n", q, bll->cv);
    std::fprintf(fp, "Number of cross-products (%s,%c) = %d\n", U, q, bll->cuv);
    // With cuv = 0 the table cpm has no rows, so there are no cross products to list.
    if (bll->cuv > 0) {
        std::fprintf(fp, "Cross-Product moments: ");
        detail::print_cross_products(fp, "  (%s%d,%c%d)%c", U, q, bll);
    }
    std::fprintf(fp, "\nNumber of columns in design matrix = %d\n\n", bll->nc);
}

// print_freq 1: actual and fitted frequencies in design order; 2: both as
// tables over u and v.
void print_frequencies(std::FILE* fp, const BLL_FIT* bll, const Labels& l, int print_freq)
{
    if (print_freq == 1) {
        std::fprintf(fp, "\n\n                      Actual      Fitted\n");
        std::fprintf(fp, "                      freqs:      freqs:\n");
        std::fprintf(fp, "Category               nct[]       mct[]\n\n");
        for (int i = 0; i < bll->ns; i++)
            std::fprintf(fp, "%8d        %12.0f%12.5f\n", i, bll->nct[i], bll->mct[i]);
    }
    if (print_freq == 2) {
        std::fprintf(fp, "\n\n\nACTUAL FREQUENCIES\n");
        print_uv_table(fp, bll, l, bll->nct.data(), "%8.0f", "\n");
        std::fprintf(fp, "\n\n\nFITTED FREQUENCIES\n");
        print_uv_table(fp, bll, l, bll->mct.data(), "%8.3f", "\n\n");
    }
}

// One block of moments per set of design columns (u, v, cross products),
// each under its heading: heads[k] is written with the labels.
void print_moment_blocks(std::FILE* fp, const BLL_FIT* bll, const Labels& l, bool raw,
                         const char* const heads[3], const double* actual, const double* fitted)
{
    // The moments follow the order of the design columns: powers of u, powers of v, then cross
    // products. With cu = 3, cv = 2 and cuv = 1 the blocks start at 0, 3 and 5, and together they
    // use all nc = 6 entries of actual and fitted.
    const int first[3] = {0, bll->cu, bll->cu + bll->cv};
    const int count[3] = {bll->cu, bll->cv, bll->cuv};
    // The headings are formats, and their arguments are fixed by position: heads[0] takes the
    // string U, heads[1] the character q, and heads[2] both in that order. A heading is written
    // even when its block has no moments.
    std::fprintf(fp, heads[0], l.U);
    detail::print_moment_rows(fp, raw, count[0], actual + first[0], fitted + first[0]);
    std::fprintf(fp, heads[1], l.q);
    detail::print_moment_rows(fp, raw, count[1], actual + first[1], fitted + first[1]);
    std::fprintf(fp, heads[2], l.U, l.q);
    detail::print_moment_rows(fp, raw, count[2], actual + first[2], fitted + first[2]);
}

// The moments based on B and on B_raw that print_mts selects.
void print_moments(std::FILE* fp, const BLL_FIT* bll, const Labels& l, int print_mts)
{
    // The two tests are independent, so one call can write the scaled moments, the raw ones or
    // both, depending on print_mts and on whether the fit was scaled. The column heads are written
    // only in this first part.
    if (detail::shows_scaled(print_mts, bll->scale)) {
        std::fprintf(fp, "\n\nMOMENTS\n");
        std::fprintf(fp, "                    Based on    Based on\n");
        std::fprintf(fp, "                      Actual      Fitted\n");
        std::fprintf(fp, "                       nct[]       mct[]");
        static const char* const heads[3] = {"\n\n%s moments based on B:\n\n",
                                             "\n %c moments based on B:\n\n",
                                             "\n%s%c moments based on B:\n\n"};
        print_moment_blocks(fp, bll, l, false, heads, bll->n_mts.data(), bll->m_mts.data());
    }
    if (detail::shows_raw(print_mts, bll->scale)) {
        static const char* const heads[3] = {"\n\n%s (central) moments based on B_raw:\n\n",
                                             "\n %c (central) moments based on B_raw:\n\n",
                                             "\n%s%c (central) moments based on B_raw:\n\n"};
        print_moment_blocks(fp, bll, l, true, heads, bll->n_mts_raw.data(),
                            bll->m_mts_raw.data());
    }
}

// The notes on the moments shown.
void print_notes(std::FILE* fp, const BLL_FIT* bll, const Labels& l, int print_mts)
{
    if (print_mts == 0) return;
    const int cu = bll->cu, cv = bll->cv, cuv = bll->cuv;
    std::fprintf(fp, "\nNOTES:\n\n");
    // This note depends only on the scale of the fit, so it also appears when print_mts selects
    // just the raw moments. The text after it explains mts_raw and is left out when those moments
    // are not shown.
    if (bll->scale != 0)
        detail::print_ll_scaled_note(
            fp, " (Experience suggests that scale=1 is more likely to lead to\n convergence.)");
    if (!detail::shows_raw(print_mts, bll->scale)) return;
    std::fprintf(fp,
                 " mts_raw[] are based on (a) above (i.e, no scaling). Importantly,\n"
                 " however, the moments greater than or equal to 3 are central moments\n"
                 " associated with matrix B_raw in the following sense.\n"
                 " (i)   The first %d columns of B_raw are associated with the %d moments\n"
                 "       of %s:  mts_raw[1] = mean,  mts_raw[2] = sd, and for j = 3,...,%d,\n"
                 "       mts_raw[j] =  sum_i(B_raw[i][j-1] - mean)^(j)*rf[i]/sd^(j),\n"
                 "       where mean = sum_i(B_raw[i][0]*f[i]).\n"
                 " (ii)  The next %d columns of B_raw are associated with the\n"
                 "       (central) moments of of %c.\n",
                 cu, cu, l.U, cu, cv, l.q);
    // One cross product and several need different wording. With none, the note ends after part
    // (ii).
    if (cuv == 1)
        std::fprintf(fp,
                     " (iii) The last columns of B_raw is associated with a (central)\n"
                     "       cross-product moment.  (For example, if cpm[0][0] = 1 and\n"
                     "       cpm[0][1] = 1, then the cross-product moment is\n"
                     "       the correlation between %s and %c.)\n\n",
                     l.U, l.q);
    else if (cuv > 1)
        std::fprintf(fp,
                     " (iii) The next %d columns of B_raw are associated with %d (central)\n"
                     "       cross-product moments.  (For example, if cpm[0][0] = 1 and\n"
                     "       cpm[0][1] = 1, then the 1st cross-product moment is\n"
                     "       the correlation between %s and %c.)\n\n",
                     cuv, cuv, l.U, l.q);
}

// print_bfd 1: the fitted bivariate distribution of x and v; any non-zero
// value: both fitted marginal distributions.
void print_fitted(std::FILE* fp, const BLL_FIT* bll, const Labels& l, int print_bfd)
{
    if (print_bfd == 1) {
        std::fprintf(fp, "\n\nFITTED BIVARIATE FREQUENCY DISTRIBUTION OF %c AND %c: bfd[][]\n\n",
                     l.p, l.q);
        print_v_heads(fp, bll, l.q, "\n\n");
        // Rows here are categories of x, not of u, so nsx and the x scale apply. With an internal
        // anchor, cells whose x and v cannot occur together show the zeros that
        // Wrapper_Smooth_BivLL left in bfd.
        for (int i = 0; i < bll->nsx; i++) {
            std::fprintf(fp, "\n   %c=%3d%8.3f", l.p, i, index_score(i, bll->minx, bll->incx));
            for (int j = 0; j < bll->nsv; j++) std::fprintf(fp, "%8.3f", bll->bfd[i][j]);
        }
    }
    if (print_bfd != 0) {
        print_marginal(fp, "\n\n\n", l.p, bll->nsx, bll->minx, bll->incx, bll->fd_x,
                       bll->density_x, bll->crfd_x, bll->prd_x);
        print_marginal(fp, "\n\n", l.q, bll->nsv, bll->minv, bll->incv, bll->fd_v,
                       bll->density_v, bll->crfd_v, bll->prd_v);
    }
}

}  // namespace

// Turns the observed x by v table into a u by v table, fits that with Smooth_BLL, and carries the
// fitted values back to x by v. With an external anchor u is x itself; with an internal anchor u
// is x less v. The marginals, densities and cumulative densities are then derived from the table
// carried back, so they always refer to x and v.
void Wrapper_Smooth_BivLL(const BSTATS* xv, int anchor, int cu, int cv, int cuv, const int* cpm,
                          int scale, int raw_crit, int rel_crit, double crit, std::FILE* fp,
                          BLL_FIT* bll)
{
    const char* who = "Wrapper_Smooth_BivLL";
    detail::require_bstats(who, "xv", xv);
    detail::require_pointer(who, "bll", bll);
    const int nsx = xv->ncat1;
    const int nsv = xv->ncat2;
    // An internal anchor takes its items out of the total: 11 total scores and 4 anchor scores
    // leave 11 - 4 + 1 = 8 categories of u. The lowest u is likewise the lowest total less the
    // lowest anchor score, while the step stays that of x.
    const int nsu = anchor ? nsx - nsv + 1 : nsx;
    const double minu = anchor ? xv->min1 - xv->min2 : xv->min1;
    const double incu = xv->inc1;
    // This must come before nct is sized: a negative nsu would turn into a huge unsigned size in
    // the cast below.
    if (nsu < 1)
        detail::fatal_format(
            "Internal anchor: %s has %d categories for the total score and "
            "%d for the anchor",
            xv->filename.c_str(), nsx, nsv);
    // With an internal anchor the persons outside the band of cells it
    // leaves would be dropped from the fit.
    detail::require_anchor(who, anchor, "xv", xv);

    std::vector<double> nct;
    detail::size_vector(nct, static_cast<std::size_t>(nsu) * nsv);
    for (int i = 0; i < nsx; i++)
        for (int j = 0; j < nsv; j++) {
            if (!anchor)
                nct[i * nsv + j] = xv->dbfd[i][j];
            else if (j <= i && i - j <= nsx - nsv)
                nct[(i - j) * nsv + j] = xv->dbfd[i][j];
        }

    Smooth_BLL(xv->n, nsu, minu, incu, nsv, xv->min2, xv->inc2, nct.data(), anchor, cu, cv, cuv,
               cpm, scale, raw_crit, rel_crit, crit, fp, bll);

    // The zero fill matters for an internal anchor: pairs outside the band get no value in the
    // loop below and must count as zero in the marginals. The loop uses the same condition and
    // index as the one that filled nct, and the two must stay in step.
    bll->bfd.assign(nsx, nsv, 0.0);
    for (int i = 0; i < nsx; i++)
        for (int j = 0; j < nsv; j++) {
            if (!anchor)
                bll->bfd[i][j] = bll->mct[i * nsv + j];
            else if (j <= i && i - j <= nsx - nsv)
                bll->bfd[i][j] = bll->mct[(i - j) * nsv + j];
        }

    // complete_bll_margins reads nsx and writes into vectors and a matrix that already have their
    // size, so all of this has to be set before the call.
    bll->nsx = nsx;
    bll->minx = xv->min1;
    bll->incx = xv->inc1;
    for (std::vector<double>* v : {&bll->fd_x, &bll->density_x, &bll->crfd_x, &bll->prd_x})
        detail::size_vector(*v, static_cast<std::size_t>(nsx));
    for (std::vector<double>* v : {&bll->fd_v, &bll->density_v, &bll->crfd_v, &bll->prd_v})
        detail::size_vector(*v, static_cast<std::size_t>(nsv));
    bll->bdensity.assign(nsx, nsv, 0.0);
    detail::complete_bll_margins(bll);

    // The sum runs on through the cells row by row, so an entry covers all earlier rows in full
    // and its own row up to j; it is not the joint probability of x <= i and v <= j. For rows (1,
    // 2) and (3, 4) with n = 10 the entries are 0.1, 0.3, 0.6 and 1.0.
    detail::size_vector(bll->cum_bdensity, static_cast<std::size_t>(nsx) * nsv);
    const double n = bll->n;
    double running = 0.0;
    for (int i = 0; i < nsx; i++)
        for (int j = 0; j < nsv; j++) {
            running += bll->bfd[i][j];
            bll->cum_bdensity[i * nsv + j] = running / n;
        }
}

namespace detail {

// Derives both marginals and bdensity from bfd alone, so it can be run again after bfd has
// changed. The caller must have set nsx, nsv, n and the sizes of the outputs, and n must not be
// zero. cum_bdensity is not updated here; Wrapper_Smooth_BivLL fills it after this call.
void complete_bll_margins(BLL_FIT* bll)
{
    const int nsx = bll->nsx, nsv = bll->nsv;
    const double n = bll->n;
    // The loop adds to these sums, so without the reset a second call would count the earlier
    // frequencies again.
    std::fill(bll->fd_x.begin(), bll->fd_x.end(), 0.0);
    std::fill(bll->fd_v.begin(), bll->fd_v.end(), 0.0);
    for (int i = 0; i < nsx; i++)
        for (int j = 0; j < nsv; j++) {
            bll->fd_x[i] += bll->bfd[i][j];
            bll->fd_v[j] += bll->bfd[i][j];
            bll->bdensity[i][j] = bll->bfd[i][j] / n;
        }
    // The scores are passed as category numbers 0 to nsx - 1 in steps of 1, not on the scale of
    // minx and incx. The call for v does the same.
    frequencies_to_ranks(0, nsx - 1, 1, nsx, bll->fd_x.data(), n, bll->density_x.data(),
                         bll->crfd_x.data(), bll->prd_x.data());
    frequencies_to_ranks(0, nsv - 1, 1, nsv, bll->fd_v.data(), n, bll->density_v.data(),
                         bll->crfd_v.data(), bll->prd_v.data());
}

}  // namespace detail

// Checks the input, records the settings in bll, sizes the outputs, builds the design and runs the
// fit. It works on u and v only: nsx, bfd and the marginals are left to Wrapper_Smooth_BivLL, and
// the report needs those as well.
void Smooth_BLL(int n, int nsu, double minu, double incu, int nsv, double minv, double incv,
                const double* nct, int anchor, int cu, int cv, int cuv, const int* cpm, int scale,
                int raw_crit, int rel_crit, double crit, std::FILE* fp, BLL_FIT* bll)
{
    const char* who = "Smooth_BLL";
    detail::require_pointer(who, "bll", bll);
    detail::require_pointer(who, "nct", nct);
    if (nsu < 1 || nsv < 1)
        detail::fatal_format(
            "\n%s: nsu = %d and nsv = %d; both variables need at least one "
            "category",
            who, nsu, nsv);
    // The highest score is derived from the lowest, the step and the number of categories. A
    // variable with one category therefore has equal lowest and highest scores.
    detail::check_scale(who, "the scale of u (minu, incu)", minu, minu + (nsu - 1) * incu, incu);
    detail::check_scale(who, "the scale of v (minv, incv)", minv, minv + (nsv - 1) * incv, incv);
    detail::check_degrees(who, cu, cv, cuv);
    // A variable of k categories has k - 1 independent powers, and the
    // nsu*nsv categories determine at most nsu*nsv - 1 coefficients.
    if (cu > nsu - 1 || cv > nsv - 1 || cu + cv + cuv > nsu * nsv - 1)
        detail::fatal_format(
            "\n%s: degrees %d and %d with %d cross product(s) need more categories than the %d "
            "of u and %d of v (at most %d and %d, and %d columns in all)",
            who, cu, cv, cuv, nsu, nsv, nsu - 1, nsv - 1, nsu * nsv - 1);
    detail::check_fit_settings(who, n, crit);
    if (anchor != 0 && anchor != 1)
        detail::fatal_format(
            "\n%s: anchor = %d; use 1 for an internal and 0 for an external "
            "anchor",
            who, anchor);
    bll->anchor = anchor;
    bll->n = n;
    bll->nsu = nsu;
    bll->minu = minu;
    bll->incu = incu;
    bll->nsv = nsv;
    bll->minv = minv;
    bll->incv = incv;
    bll->cu = cu;
    bll->cv = cv;
    bll->cuv = cuv;
    bll->scale = scale;
    bll->raw_crit = raw_crit;
    bll->rel_crit = rel_crit;
    bll->crit = crit;
    // The limit on iterations that is handed to ll_fit; callers cannot choose it through the
    // arguments.
    bll->max_nit = 40;

    // Without cross products, or without a table, bll->cpm is emptied so that no rows of an
    // earlier fit remain, and ll_design and ll_fit receive a null table.
    const bool have_cpm = cuv > 0 && cpm != nullptr;
    bll->cpm.assign(have_cpm ? cuv : 0, 2, 0);
    if (have_cpm)
        for (int f = 0; f < cuv; f++) {
            // The caller's table is flat, two powers to a cross product: the array {1, 1, 2, 1}
            // with cuv = 2 becomes the rows (1, 1) and (2, 1).
            bll->cpm[f][0] = cpm[2 * f];
            bll->cpm[f][1] = cpm[2 * f + 1];
        }

    bll->ns = nsu * nsv;
    bll->nc = cu + cv + cuv;
    const int ns = bll->ns;
    const int nc = bll->nc;
    // A caller may pass the frequencies already held in bll to fit them again. In that case, with
    // the size unchanged, they are in place and the vector is not copied onto itself.
    if (bll->nct.data() != nct || static_cast<int>(bll->nct.size()) != ns)
        detail::copy_vector(bll->nct, nct, static_cast<std::size_t>(ns));
    // ll_fit writes through plain pointers and cannot enlarge a vector, so mct needs its ns
    // entries and the coefficients and moments their nc entries before the call.
    detail::size_vector(bll->mct, static_cast<std::size_t>(ns));
    for (std::vector<double>* v :
         {&bll->Beta, &bll->n_mts, &bll->m_mts, &bll->n_mts_raw, &bll->m_mts_raw})
        detail::size_vector(*v, static_cast<std::size_t>(nc));

    const Matrix<int>* table = have_cpm ? &bll->cpm : nullptr;
    // The design has to exist before the fit, which reads both B and B_raw. Both matrices stay in
    // bll, where the report later prints them.
    ll_design(nsu, minu, incu, nsv, minv, incv, cu, cv, cuv, table, scale, bll->B_raw, bll->B);
    bll->nit = ll_fit(fp, bll->B, bll->B_raw, bll->nct.data(), n, ns, cu, cv, cuv, table,
                      bll->max_nit, rel_crit, raw_crit, crit, bll->Beta.data(), bll->mct.data(),
                      bll->n_mts.data(), bll->m_mts.data(), bll->n_mts_raw.data(),
                      bll->m_mts_raw.data(), &bll->lrchisq, &bll->nzero, &bll->ap);
}

// Checks everything before the first character is written, then prints heading, fit summary,
// design, frequencies, moments, notes and fitted distributions in that order. The print settings
// only select parts; nothing is fitted or changed here.
void Print_Smooth_BivLL(std::FILE* fp, const char* title, const BSTATS* xv, const BLL_FIT* bll,
                        int print_B, int print_mts, int print_freq, int print_bfd)
{
    const char* who = "Print_Smooth_BivLL";
    detail::require_output(who, fp);
    detail::require_pointer(who, "xv", xv);
    detail::require_pointer(who, "bll", bll);
    {
        const int nc = bll->nc;
        // Compares the recorded dimensions with the actual sizes, because the print functions
        // index these arrays without checks. bfd and the marginals are included, so a fit has to
        // have passed through the steps that follow Smooth_BLL in the wrapper. The products and
        // sums of the dimensions are tested too, since the moment blocks rely on nc = cu + cv +
        // cuv.
        const bool made =
            bll->ns == bll->nsu * bll->nsv && detail::sized_for(bll->nct, bll->ns) &&
            detail::sized_for(bll->mct, bll->ns) && nc >= 0 &&
            bll->Beta.size() == static_cast<std::size_t>(nc) &&
            bll->n_mts.size() == bll->Beta.size() && bll->m_mts.size() == bll->Beta.size() &&
            bll->n_mts_raw.size() == bll->Beta.size() &&
            bll->m_mts_raw.size() == bll->Beta.size() && nc == bll->cu + bll->cv + bll->cuv &&
            detail::holds(bll->B, bll->ns, nc) && detail::holds(bll->B_raw, bll->ns, nc) &&
            bll->cpm.rows() >= bll->cuv && detail::holds(bll->bfd, bll->nsx, bll->nsv) &&
            detail::sized_for(bll->fd_x, bll->nsx) && detail::sized_for(bll->density_x, bll->nsx) &&
            detail::sized_for(bll->crfd_x, bll->nsx) && detail::sized_for(bll->prd_x, bll->nsx) &&
            detail::sized_for(bll->fd_v, bll->nsv) && detail::sized_for(bll->density_v, bll->nsv) &&
            detail::sized_for(bll->crfd_v, bll->nsv) && detail::sized_for(bll->prd_v, bll->nsv);
        if (!made)
            detail::fatal_format(
                "\n%s: the fit bll holds no fitted distribution; "
                "Wrapper_Smooth_BivLL makes it",
                who);
    }
    // The empty braces fill U with null characters before anchor_label writes to it.
    Labels l{xv->varid1, xv->varid2, {}};
    detail::anchor_label(l.p, bll->anchor != 0, l.U);

    print_heading(fp, title, xv, bll, l);
    detail::print_ll_fit_summary(fp, bll->scale, bll->rel_crit, bll->raw_crit, bll->crit, bll->ns,
                                 bll->nc, bll->nit, bll->lrchisq, bll->Beta.data());
    detail::print_ll_design(fp, print_B, bll->scale, bll->B, bll->B_raw, bll->ns, bll->nc, false,
                            0.0, 0.0);
    print_frequencies(fp, bll, l, print_freq);
    print_moments(fp, bll, l, print_mts);
    print_notes(fp, bll, l, print_mts);
    detail::print_chars(fp, '-', 70);
    print_fitted(fp, bll, l, print_bfd);
    std::fprintf(fp, "\n\n");
    detail::print_chars(fp, '*', 70);
}

}  // namespace scorelink
