// CINEG equating without smoothing: the wrapper and its two reports.
#include "equate/support.hpp"
#include "scorelink/equate.hpp"

namespace scorelink {

namespace {

// Frequency estimation (rv1 = rv2 = 0) or its modification, written into row
// `row` of fxs and gys, a[row] and b[row], and the equated scores of eraw
// rows eq_row (equipercentile) and bh_row (Braun-Holland; none when -1).
void run_freq_estimation(const INALL* inall, const BSTATS* xv, const BSTATS* yv,
                         const detail::CinegDistributions& d, double rv1, double rv2, int row,
                         int eq_row, int bh_row, RAWEQ_RESULTS* r)
{
    // Without a Braun-Holland row, the slope, intercept and score pointers below are all passed as
    // null, so eraw is never indexed with -1.
    const bool bh = bh_row >= 0;
    // The reliabilities come from the parameters and not from inall, because plain frequency
    // estimation must run with zeros even when the settings hold other values.
    freq_estimation_equate(inall->w1, inall->anchor, xv->ncat2, xv->ncat1, xv->min1, xv->max1,
                           yv->ncat1, yv->min1, yv->max1, yv->inc1, *d.bxv, *d.byv, rv1, rv2,
                           r->fxs[row], r->gys[row], r->eraw[eq_row], bh ? &r->a[row] : nullptr,
                           bh ? &r->b[row] : nullptr, bh ? r->eraw[bh_row] : nullptr);
}

void print_input_files(std::FILE* fp, const INALL* inall)
{
    std::fprintf(fp, "Input file for xv and pop 1: %s\n", inall->xfile.c_str());
    std::fprintf(fp, "Input file for yv and pop 2: %s\n\n", inall->yfile.c_str());
}

// One block of the synthetic-density report: row `row` of fxs and gys next
// to the equated scores of eraw[eq_row].
void print_density_block(std::FILE* fp, const char* title, const INALL* inall,
                         const RAWEQ_RESULTS* r, const char* estimation, const char* column,
                         int row, int eq_row)
{
    const BSTATS* xv = inall->xv;
    const BSTATS* yv = inall->yv;
    const int ncat_x = xv->ncat1;
    const int ncat_y = yv->ncat1;
    // The density row (0 or 1) and the equated-score row are separate indexes: the first tells
    // plain from modified estimation, the second depends on the method's layout of eraw.
    const double* fxs = r->fxs[row];
    const double* gys = r->gys[row];

    detail::print_title(fp, title);
    std::fprintf(fp, "Synthetic Densities and Equated Scores Under\n%s (w1 = %7.5f)\n\n",
                 estimation, inall->w1);
    print_input_files(fp, inall);
    std::fprintf(fp, "      Raw (x)           fxs");
    std::fprintf(fp, "      Raw (y)           gys");
    std::fprintf(fp, "%s", column);

    // Equated scores exist for X scores, so this loop follows the X scale and carries Y alongside
    // while it lasts.
    for (int i = 0; i < ncat_x; i++) {
        std::fprintf(fp, "\n %12.5f  ", index_score(i, xv->min1, xv->inc1));
        std::fprintf(fp, "%12.9f", fxs[i]);
        // Y may have fewer categories than X. With 41 and 31, rows 31 to 40 print blanks instead
        // of reading gys past its end.
        if (i < ncat_y) {
            std::fprintf(fp, " %12.5f  ", index_score(i, yv->min1, yv->inc1));
            std::fprintf(fp, "%12.9f", gys[i]);
        } else {
            detail::print_chars(fp, ' ', 28);
        }
        std::fprintf(fp, "%12.5f", r->eraw[eq_row][i]);
    }
    // Runs when Y has more categories than X. These rows have no equated score, since eraw is
    // indexed by X locations.
    for (int i = ncat_x; i < ncat_y; i++) {
        detail::print_chars(fp, ' ', 15);
        std::fprintf(fp, "\n %12.5f  ", index_score(i, yv->min1, yv->inc1));
        std::fprintf(fp, "%12.5f", gys[i]);
    }

    double mx[4], my[4];
    // The moments are taken from the synthetic densities themselves, not from the observed
    // frequencies, and fill mean, S.D., skewness and kurtosis in the order of the labels below.
    relfreq_moments(xv->min1, xv->max1, xv->inc1, nullptr, fxs, mx);
    relfreq_moments(yv->min1, yv->max1, yv->inc1, nullptr, gys, my);
    const char* rows[4] = {"\n\n       Mean ", "\n       S.D. ", "\n       Skew ",
                           "\n       Kurt "};
    for (int m = 0; m < 4; m++) {
        std::fprintf(fp, "%s", rows[m]);
        std::fprintf(fp, "%15.9f            %15.9f", mx[m], my[m]);
    }
    // Complete relative frequencies add up to 1 apart from rounding, so the printed sums let a
    // reader check both densities.
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < ncat_x; i++) sx += fxs[i];
    for (int i = 0; i < ncat_y; i++) sy += gys[i];
    std::fprintf(fp, "\n\nSum of RF's ");
    std::fprintf(fp, "%15.9f            %15.9f", sx, sy);
    std::fprintf(fp, "\n\n");
    detail::print_chars(fp, '*', 63);
}

// The observed-score descriptor of method; other codes end the program.
const detail::CinegMethod& observed_method(char method)
{
    // The lookup is limited to the observed family and gives null for a code it does not find,
    // which must be caught before the dereference below.
    const detail::CinegMethod* m = detail::find_cineg_method(detail::CinegFamily::observed, method);
    if (!m)
        detail::fatal_format(
            "\nWrapper_CGEquate: method code %s is not a CINEG method: use M, L, E, F, G, C, H "
            "or A",
            detail::CodeText(method).text);
    return *m;
}

// The report's settings: those of Wrapper_CGEquate (or, with
// log_linear_too, of Wrapper_CGLogLin, whose synthetic densities come from
// the fits) with the data records they point to, and results of their
// method and X scale.
const detail::CinegMethod& report_method(const char* who, std::FILE* fp, const INALL* inall,
                                         const RAWEQ_RESULTS* r, bool log_linear_too)
{
    // The checks run from the outside in: output stream, settings, method, data pointers, then
    // results, because the later ones use what the earlier ones have established.
    detail::require_output(who, fp);
    // inall is tested before its smooth field is read; a null pointer goes to the other branch and
    // its check. Log-linear settings are likewise held to the unsmoothed codes when the caller
    // does not accept them.
    if (log_linear_too && inall && inall->smooth == 'L')
        detail::require_report_settings(who, inall, 'C', 'L', "Wrapper_CGLogLin");
    else
        detail::require_report_settings(who, inall, 'C', 'N', "Wrapper_CGEquate");
    const detail::CinegMethod& m =
        detail::settings_cineg_method(detail::CinegFamily::observed, inall, who);
    // The settings keep pointers to the data records, and the density report reads scales and
    // category counts through them.
    detail::require_pointer(who, "the settings' xv", inall->xv);
    detail::require_pointer(who, "the settings' yv", inall->yv);
    detail::require_equated_scores(who, inall, r);
    return m;
}

}  // namespace

// Call with rep = 0 first: that run stores the settings, and later replications read the weight
// and reliabilities from inall. In a replication xv and yv are that replication's data, while
// inall keeps pointing to the records of the first run.
void Wrapper_CGEquate(char design, char method, char smooth, double w1, int anchor, double rv1,
                      double rv2, const BSTATS* xv, const BSTATS* yv, int rep, INALL* inall,
                      RAWEQ_RESULTS* r)
{
    const char* who = "Wrapper_CGEquate";
    detail::require_codes(who, design, smooth, 'C', 'N');
    const detail::CinegMethod& m = observed_method(method);
    detail::check_weight(who, w1);
    // Both records are checked before check_cineg_data reads their fields.
    detail::require_bstats(who, "xv", xv);
    detail::require_bstats(who, "yv", yv);
    // Repeated in each replication, because a resampled group can lose its spread even when the
    // original data had enough.
    detail::check_cineg_data(who, rep, m, anchor, xv, yv);
    detail::require_replication_settings(who, rep, inall, xv->ncat1);
    inall->bootrep = rep;
    // A replication leaves the stored settings alone, so a weight worked out from the original
    // sample sizes stays the same throughout the bootstrap.
    if (rep == 0)
        detail::store_cineg_settings(who, design, smooth, w1, anchor, rv1, rv2, xv, yv, m, inall);
    // Both branches below write straight into the rows of r, so the sizes must be set first.
    detail::size_equating_results("Wrapper_CGEquate", method, rep, m.nmeth, xv->ncat1, yv->ncat1,
                                  r);

    if (m.linear) {
        // Index 0 of mts1 and mts2 is the mean and index 1 the standard deviation. The weight is
        // taken from inall, since the argument w1 may be an out-of-range request for proportional
        // weights.
        cineg_linear(xv->mts1[0], xv->mts1[1], xv->mts2[0], xv->mts2[1], xv->cov12, yv->mts1[0],
                     yv->mts1[1], yv->mts2[0], yv->mts2[1], yv->cov12, inall->w1, anchor, method,
                     xv->min1, xv->max1, xv->inc1, m.nmeth, r);
        // Each method's equated scores are weighted by the frequencies of X in population 1.
        for (int k = 0; k < m.nmeth; k++)
            freq_moments(xv->min1, xv->max1, xv->inc1, r->eraw[k], xv->fd1.data(), r->mts[k]);
        return;
    }
    // The initializer is positional, so its order must follow the struct. It borrows pointers into
    // xv and yv, which have to stay alive and unresized during the call.
    const detail::CinegDistributions observed{&xv->bp12,        &yv->bp12,        xv->prd1.data(),
                                              xv->crfd2.data(), yv->crfd1.data(), yv->crfd2.data()};
    detail::cineg_equipercentile(inall, m, xv, yv, observed, xv->fd1.data(), r);
}

// Passing false makes report_method refuse settings from the log-linear wrapper. The body then
// follows the descriptor: moments and coefficients for linear methods, Braun-Holland lines for the
// rest, and one table of equated scores for both.
void Print_CGEquate(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    const detail::CinegMethod& m = report_method("Print_CGEquate", fp, inall, r, false);

    std::fprintf(fp, "\n\n");
    detail::print_chars(fp, '*', m.width);
    detail::print_title_and_replication(fp, title, inall->bootrep);

    if (m.linear) {
        std::fprintf(fp, "%s Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n\n",
                     m.code == 'M' ? "Mean" : "Linear", detail::anchor_kind(inall->anchor),
                     inall->w1);
        print_input_files(fp, inall);
        std::fprintf(fp, "                  Method 0:   Method 1:   Method 2:   Method 3:\n");
        std::fprintf(fp, "                 %s  %s  %s  %s\n\n", inall->names[0], inall->names[1],
                     inall->names[2], inall->names[3]);
        // Columns 0 and 1 are Tucker and Levine observed-score. Levine true-score has no synthetic
        // means, and those of chained linear are computed but not printed.
        std::fprintf(fp, "          msx  %12.5f%12.5f\n", r->msx[0], r->msx[1]);
        std::fprintf(fp, "          msy  %12.5f%12.5f\n", r->msy[0], r->msy[1]);
        // Mean equating sets no synthetic standard deviations; cineg_linear leaves zeros there, so
        // the two lines are left out.
        if (m.code == 'L') {
            std::fprintf(fp, "          ssx  %12.5f%12.5f\n", r->ssx[0], r->ssx[1]);
            std::fprintf(fp, "          ssy  %12.5f%12.5f\n", r->ssy[0], r->ssy[1]);
        }
        std::fprintf(fp, "\n       gamma1  %12.5f%12.5f%12.5f%12.5f\n", r->gamma1[0], r->gamma1[1],
                     r->gamma1[2], r->gamma1[3]);
        std::fprintf(fp, "       gamma2  %12.5f%12.5f%12.5f%12.5f\n\n", r->gamma2[0], r->gamma2[1],
                     r->gamma2[2], r->gamma2[3]);
        std::fprintf(fp, "      inter b  %12.5f%12.5f%12.5f%12.5f\n", r->b[0], r->b[1], r->b[2],
                     r->b[3]);
        std::fprintf(fp, "      slope a  %12.5f%12.5f%12.5f%12.5f\n", r->a[0], r->a[1], r->a[2],
                     r->a[3]);
    } else {
        detail::print_cineg_design_line(
            fp, "Equipercentile Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n\n", inall);
        print_input_files(fp, inall);
        detail::print_braun_holland_lines(fp, m, r, "");
    }
    detail::print_ruled_table(fp, m.width, inall, r, 'x', /*single_line_after_labels=*/true,
                              m.width);
}

// Accepts results of the unsmoothed and the log-linear wrapper, and prints one block for each kind
// of frequency estimation the method ran.
void Print_SynthDensities(std::FILE* fp, const char* title, const INALL* inall,
                          const RAWEQ_RESULTS* r)
{
    const char* who = "Print_SynthDensities";
    const detail::CinegMethod* m = &report_method(who, fp, inall, r, true);
    // fe and mfe are rows of eraw, and a negative value means the method does not run that
    // estimation. Linear and purely chained methods stop here.
    if (m->fe < 0 && m->mfe < 0)
        detail::fatal_detail("\nNot meaningful to call this function",
                             "%s: method %s has no synthetic densities; methods E, F, G, H and "
                             "A have them",
                             who, detail::CodeText(inall->method).text);
    // Two rows are required even when one is printed, because plain estimation uses row 0 and
    // modified estimation row 1. The category counts come from the settings, so a results record
    // of another size is caught before it is read.
    if (!detail::holds(r->fxs, 2, inall->xv->ncat1) || !detail::holds(r->gys, 2, inall->yv->ncat1))
        detail::fatal_format(
            "\n%s: the results record holds no synthetic densities of X and Y "
            "for the settings' xv and yv",
            who);

    // 'H' runs frequency estimation too, so its densities are reported.
    if (m->fe >= 0)
        print_density_block(fp, title, inall, r, "Frequency Estimation", "          FE\n", 0,
                            m->fe);
    if (m->mfe >= 0)
        print_density_block(fp, title, inall, r, "Modified Frequency Estimation", "         MFE\n",
                            1, m->mfe);
}

namespace detail {

const char* anchor_kind(int anchor)
{
    return anchor ? "Internal" : "External";
}

// line_format is used directly as a printf format, so it must hold one %s and then one
// floating-point conversion, in that order.
void print_cineg_design_line(std::FILE* fp, const char* line_format, const INALL* inall)
{
    std::fprintf(fp, line_format, anchor_kind(inall->anchor), inall->w1);
}

// fe_lead is printed just ahead of the FE lines and dropped with them, so a caller's separator
// does not appear alone.
void print_braun_holland_lines(std::FILE* fp, const CinegMethod& m, const RAWEQ_RESULTS* r,
                               const char* fe_lead)
{
    if (m.fe_line) {
        std::fputs(fe_lead, fp);
        std::fprintf(fp,
                     "Braun-Holland (BH) Under Frequency Estimation (FE):\n"
                     "    Intercept: b = %12.5f;     Slope: a = %12.5f\n\n",
                     r->b[0], r->a[0]);
    }
    // Modified estimation keeps its intercept and slope at index 1, matching the row given to
    // run_freq_estimation; index 0 belongs to plain estimation.
    if (m.mfe_line)
        std::fprintf(fp,
                     "Braun-Holland (BH) Under Modified Frequency Estimation (MFE):\n"
                     "    Intercept: b = %12.5f;     Slope: a = %12.5f\n\n",
                     r->b[1], r->a[1]);
}

void store_cineg_settings(const char* who, char design, char smooth, double w1, int anchor,
                          double rv1, double rv2, const BSTATS* xv, const BSTATS* yv,
                          const CinegMethod& m, INALL* inall)
{
    inall->family = EquatingFamily::observed;
    inall->xfile = xv->filename;
    inall->yfile = yv->filename;
    // The records are not copied. They must outlive the use of inall, including later reports.
    inall->xv = xv;
    inall->yv = yv;
    inall->design = design;
    inall->method = m.code;
    inall->smooth = smooth;
    // A weight outside [0, 1] selects n1 / (n1 + n2): with w1 = -1 and samples of 300 and 100 the
    // stored weight is 0.75. Converting before the addition keeps large sample sizes from
    // overflowing an int.
    inall->w1 = (w1 >= 0.0 && w1 <= 1.0)
                    ? w1
                    : static_cast<double>(xv->n) / (static_cast<double>(xv->n) + yv->n);
    inall->anchor = anchor;
    inall->rv1 = rv1;
    inall->rv2 = rv2;
    // A zero reliability would ask for the unmodified method, so either zero ends the run. Methods
    // without modified estimation skip this and the range check, whatever values they were given.
    if (m.mfe >= 0 && (rv1 == 0.0 || rv2 == 0.0))
        fatal_detail("\nMFE cannot be conducted since rv1 == 0 or rv2 == 0",
                     "%s: method %s runs modified frequency estimation, which needs the anchor "
                     "reliabilities of both populations: rv1 = %g, rv2 = %g",
                     who, CodeText(m.code).text, rv1, rv2);
    if (m.mfe >= 0) check_reliabilities(who, rv1, rv2);
    set_method_names(inall->names, 5, m.labels, m.nmeth);
    inall->nmeth = m.nmeth;
    inall->min = xv->min1;
    inall->max = xv->max1;
    inall->inc = xv->inc1;
    // Points into the storage of xv->fd1, so resizing that vector would leave this pointer
    // invalid.
    inall->xfd = xv->fd1.data();
    inall->n = xv->n;
}

// Shared by callers that supply different distributions in d. The descriptor says which methods
// run and which eraw row each one fills; r must already have its sizes.
void cineg_equipercentile(const INALL* inall, const CinegMethod& m, const BSTATS* xv,
                          const BSTATS* yv, const CinegDistributions& d, const int* xfd,
                          RAWEQ_RESULTS* r)
{
    // Explicit zeros keep this run unmodified even when the same method also runs the modified
    // version with the stored reliabilities.
    if (m.fe >= 0) run_freq_estimation(inall, xv, yv, d, 0.0, 0.0, 0, m.fe, m.bh_fe, r);
    if (m.mfe >= 0)
        run_freq_estimation(inall, xv, yv, d, inall->rv1, inall->rv2, 1, m.mfe, m.bh_mfe, r);
    // Chained equating goes from X to V in population 1 and from V to Y in population 2. No
    // synthetic population is formed, so neither w1 nor a density row is passed.
    if (m.chained >= 0)
        chained_equate(xv->ncat1, d.prd_x1, xv->min2, xv->max2, xv->inc2, xv->ncat2, d.crfd_v1,
                       yv->min1, yv->inc1, yv->ncat1, d.crfd_y2, d.crfd_v2, r->eraw[m.chained]);
    // Comes last because it reads the eraw rows filled above. The weights are the frequencies in
    // xfd, passed separately from the distributions used for equating.
    for (int k = 0; k < m.nmeth; k++)
        freq_moments(xv->min1, xv->max1, xv->inc1, r->eraw[k], xfd, r->mts[k]);
}

}  // namespace detail

}  // namespace scorelink
