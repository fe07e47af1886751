// Reports of IRT equating: the equated raw scores with their abilities,
// moments and fitted distributions, and the moments of scale scores under
// the fitted distributions.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/support.hpp"
#include "equate/support.hpp"
#include "irt/irt_detail.hpp"
#include "scale/support.hpp"
#include "scorelink/irt.hpp"

namespace scorelink {

namespace {

// Width in dashes of the rules that separate blocks; the rule closing Print_IrtEquate() is one
// dash longer.
constexpr int kRule = 56;

// "\n\n", the rule, "\n\n": the line between the report's blocks.
void print_rule_block(std::FILE* fp)
{
    std::fprintf(fp, "\n\n");
    detail::print_chars(fp, '-', kRule);
    std::fprintf(fp, "\n\n");
}

// A block of moments under its heading, one column per row of mts.
void print_moment_block(std::FILE* fp, const char* heading, const Matrix<double>& mts)
{
    print_rule_block(fp);
    // The heading goes through "%s" as an argument, so a percent sign in it would print as plain
    // text.
    std::fprintf(fp, "%s", heading);
    std::fprintf(fp, "\n");
    detail::print_moment_rows(fp, "", mts.rows(), mts);
}

// The relative frequencies of one form under the three fitted distributions.
void print_distributions(std::FILE* fp, const char* heading, char id, const IRT_FITDIST* fit)
{
    std::fprintf(fp, "%s", heading);
    std::fprintf(fp, "Raw Score (%c)       grp 1       grp 2       grp s\n", id);
    // Row i takes one raw score and its three proportions from four parallel vectors. Nothing is
    // checked in the loop, so require_fit() has to accept the fit first.
    for (int i = 0; i < fit->nRaws; i++)
        std::fprintf(fp, "   %10.5f  %10.5f  %10.5f  %10.5f\n", fit->raw[i], fit->fd_new_group[i],
                     fit->fd_old_group[i], fit->fd_synthetic[i]);
}

// One line of a moments table: group, form and the four moments.
void print_moment_line(std::FILE* fp, char group, const char* form, const double* m,
                       const char* end)
{
    // The form label is right-aligned in two places, so "X" lines up with "TX" and "OX". The
    // caller picks the line ending, which lets it put a blank line after a group of lines.
    std::fprintf(fp, "   %c    %2s    %10.5f %10.5f %10.5f %10.5f%s", group, form, m[0], m[1], m[2],
                 m[3], end);
}

// Column titles for the lines of print_moment_line(), used by both reports; a change to the field
// widths there has to be matched here.
void print_moments_heading(std::FILE* fp)
{
    std::fprintf(fp, " Group Form        mean         sd       skew       kurt\n\n");
}

// The IRT settings of inall, or the end of the program.
const IRT_SETUP& setup_of(const INALL* inall, const char* who)
{
    const IRT_SETUP* setup = inall->irt_setup;
    // The four pointers are tested together because the printing functions dereference them
    // without further tests. Wrapper_IrtEquate() sets all of them and links the record to the
    // INALL as its last step.
    if (!setup || !setup->StInfo || !setup->NewForm || !setup->OldForm || !setup->result)
        detail::fatal_format("%s: the INALL holds no IRT equating; Wrapper_IrtEquate() fills it",
                             who);
    return *setup;
}

// Ends the program unless fit holds its nRaws raw scores and distributions.
void require_fit(const IRT_FITDIST* fit, const char* who, const char* name)
{
    // A negative nRaws becomes 0 before the cast, as it would otherwise wrap to a huge unsigned
    // size. Either way the nRaws < 1 test below ends the program, so callers can rely on at least
    // one raw score.
    const std::size_t n = fit->nRaws > 0 ? static_cast<std::size_t>(fit->nRaws) : 0;
    if (fit->nRaws < 1 || fit->raw.size() < n || fit->fd_new_group.size() < n ||
        fit->fd_old_group.size() < n || fit->fd_synthetic.size() < n)
        detail::fatal_format("%s: %s holds %zu raw scores for nRaws = %d", who, name,
                             fit->raw.size(), fit->nRaws);
}

}  // namespace

// Prints from the records Wrapper_IrtEquate() filled. It checks sizes first, then writes the
// settings and the equated score table. Moments weighted by actual frequencies follow if
// frequencies were given, and the fitted distributions with their moments follow for methods 'O'
// and 'A'.
void Print_IrtEquate(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r,
                     int print_files)
{
    const char* who = "Print_IrtEquate()";
    const IRT_SETUP& setup = setup_of(inall, who);
    const IRT_FITDIST* nf = setup.NewForm;
    const IRT_FITDIST* of = setup.OldForm;
    const IRT_EQRESULT* res = setup.result;
    const char method = setup.method;
    const bool true_score = method == 'T' || method == 'A';
    const bool observed = method == 'O' || method == 'A';
    const int nmeth = inall->nmeth;
    // Both fits are checked before nRaws is used as a loop bound or a size.
    require_fit(nf, who, "NewForm");
    require_fit(of, who, "OldForm");
    const int nx = nf->nRaws;
    // The wrapper sets max to the score at location nx - 1, so counting scores from min to max
    // must give nx again. With min 0, inc 1 and nx 41, max is 40 and the count is 41. A different
    // count means that the settings and the fit come from different calls.
    if (nmeth < 1 || inall->names.rows() < nmeth || !detail::holds(r->eraw, nmeth, nx) ||
        nscores(inall->max, inall->min, inall->inc) != nx ||
        res->theta.size() < static_cast<std::size_t>(nx))
        detail::fatal_format(
            "%s: the settings and results do not belong to one Wrapper_IrtEquate() call for %d "
            "raw scores of the new form",
            who, nx);

    // 1-7. Heading.
    detail::print_title(fp, title);
    if (method == 'T')
        std::fprintf(fp, "IRT True Score Equating\n\n");
    else if (method == 'O')
        std::fprintf(fp, "IRT Observed Score Equating\n\n");
    else
        std::fprintf(fp, "IRT True Score Equating and Observed Score Equating");
    std::fprintf(fp, "\n\nInput Design = %c (ignored)", inall->design);
    detail::print_input_file(fp, "\n\nName of file containing item parameter estimates for X: %s",
                             setup.ItemNewFile.c_str(), print_files);
    detail::print_input_file(fp, "\nName of file containing item parameter estimates for Y: %s",
                             setup.ItemOldFile.c_str(), print_files);
    // The weight and the ability files play a part only in observed-score equating; for 'T' the
    // wrapper stores empty names for these files.
    if (observed) {
        std::fprintf(fp, "\n\nw1 = weight for new group that took X = %7.5f\n", inall->w1);
        detail::print_input_file(fp, "\nName of file containing theta distribtion for X: %s",
                                 setup.DistNewFile.c_str(), print_files);
        detail::print_input_file(fp, "\nName of file containing theta distribtion for Y: %s",
                                 setup.DistOldFile.c_str(), print_files);
    }
    std::fprintf(fp, "\n\nNumber of score categories for the new form  = %d\n", nx);
    std::fprintf(fp, "Number of score categories for the old form  = %d\n", of->nRaws);
    std::fprintf(fp, "\n");
    detail::print_chars(fp, '-', kRule);
    std::fprintf(fp, "\n\n");

    // 8-11. The equated raw scores, with the abilities of the true scores.
    detail::ScoreTableLayout layout;
    layout.indent = 17;
    layout.numbers_lead = "\n\n              ";
    layout.number_fmt = "    Method %d:";
    // Declared outside the branch because layout.extra_label keeps only a pointer into this
    // string, which has to stay alive until print_score_table() returns. Row 0 of the names is the
    // true-score method whenever the label is used.
    const std::string theta_label = std::string("       ") + inall->names[0];
    if (true_score) {
        layout.extra = res->theta.data();
        layout.extra_number = "       theta for";
        layout.extra_label = theta_label.c_str();
        layout.extra_fmt = "     %12.5f";
    }
    detail::print_score_table(fp, "Equated Raw Scores", nmeth, inall->names, 'X', "\n\n",
                              inall->min, inall->max, inall->inc, r->eraw, "%12.5f", nullptr, 0,
                              layout);

    // 12-13. Moments.
    if (setup.xfd) {
        // The wrapper computes these moments only when it gets frequencies, so setup.xfd decides
        // whether the block appears; without it r->mts holds just zeros.
        if (!detail::holds(r->mts, nmeth, 4))
            detail::fatal_format("%s: the results hold no moments of the equated scores", who);
        print_moment_block(fp, "Moments based on actual frequency dist for new form\n", r->mts);
    }
    if (observed) {
        // One row per method, in the order of the equated scores. For 'A' row 0 takes the
        // true-score moments and rows() - 1 = 1 the observed-score ones; for 'O' there is one row
        // and rows() - 1 = 0.
        Matrix<double> fitted(method == 'A' ? 2 : 1, 4, 0.0);
        for (int m = 0; m < 4; m++) {
            if (method == 'A') fitted[0][m] = res->mts_tse[m];
            fitted[fitted.rows() - 1][m] = res->mts_ose[m];
        }
        print_moment_block(fp, "Moments based on IRT fitted dist for new form\n", fitted);
    }
    print_rule_block(fp);
    // Under 'T' the report ends here, since everything below is drawn from the fitted
    // distributions, which the wrapper has computed only for 'O' and 'A'.
    if (!observed) return;

    // 15-16. Fitted distributions and their moments.
    print_distributions(fp,
                        "Relative Frequency Distributions for New Form X\n          Using IRT "
                        "Fitted Distributions\n\n",
                        'X', nf);
    print_distributions(fp,
                        "\n\nRelative Frequency Distributions for Old Form Y\n          Using IRT "
                        "Fitted Distributions\n\n",
                        'Y', of);
    std::fprintf(fp, "\n");
    detail::print_chars(fp, '-', kRule);
    std::fprintf(fp, "\n\nRaw Score Moments (based on IRT fitted distributions)\n\n");
    print_moments_heading(fp);
    // The order must match the rows of fit->mts, which fitted_moments() fills as new group, old
    // group, synthetic group.
    const char groups[3] = {'1', '2', 's'};
    for (int form = 0; form < 2; form++) {
        const IRT_FITDIST* fit = form == 0 ? nf : of;
        for (int g = 0; g < 3; g++)
            print_moment_line(fp, groups[g], form == 0 ? "X" : "Y", fit->mts[g],
                              g == 2 ? "\n\n" : "\n");
    }
    detail::print_chars(fp, '-', kRule + 1);
}

// Needs Wrapper_IrtEquate() with method 'O' or 'A', then Wrapper_ESS(). Scale scores of the old
// form are weighted by the old group's fitted distribution, and those of the new form by the new
// group's, first unrounded and then rounded.
void Print_IrtScaleMoments(std::FILE* fp, const INALL* inall, const SSEQ_RESULTS* s,
                           const IRT_FITDIST* NewForm, const IRT_FITDIST* OldForm)
{
    const char* who = "Print_IrtScaleMoments()";
    const IRT_SETUP& setup = setup_of(inall, who);
    const char method = setup.method;
    if (method == 'T') fatal_exit("This function should not be called when method=='T'");

    require_fit(NewForm, who, "NewForm");
    require_fit(OldForm, who, "OldForm");
    const int nx = NewForm->nRaws, ny = OldForm->nRaws;
    // The bounds and increment are tested before nscores() may see them. An unusable scale gives a
    // count of 0, which cannot equal ny because require_fit() has ensured ny >= 1, so it ends in
    // the message below.
    const bool scale = std::isfinite(inall->minp) && std::isfinite(inall->maxp) &&
                       inall->incp > 0.0 && inall->maxp >= inall->minp;
    const int ncat_p = scale ? nscores(inall->maxp, inall->minp, inall->incp) : 0;
    if (ncat_p != ny)
        detail::fatal_unterminated(
            "OldForm->nRaws = %d but\nnscores(pinall->maxp,pinall->minp,pinall->incp) = %d\nThey "
            "should be equal.  One possible explanation is\nthat Wrapper_ESS() was not called "
            "previously",
            ny, ncat_p);
    const int nmeth = inall->nmeth;
    // Row 1 of yct is read from column 1 through column ny, hence the ny + 1 columns.
    if (inall->yct.rows() != 2 || inall->yct.cols() < ny + 1 || nmeth < 1 ||
        !detail::holds(s->essu, nmeth, nx) || !detail::holds(s->essr, nmeth, nx))
        detail::fatal_format(
            "%s: the conversion table or the scale scores do not belong to this equating; "
            "Wrapper_ESS() fills them",
            who);
    // Row of the observed-score results: 0 when they stand alone under 'O', 1 under 'A', where the
    // true-score results take row 0.
    const int k = method == 'O' ? 0 : 1;

    std::fprintf(fp,
                 "\n\nScale Score Moments (based on IRT fitted distributions)\n   TX means based "
                 "on Form X IRT true score equating\n   OX means based on Form X IRT observed "
                 "score equating\n\n");
    print_moments_heading(fp);
    std::fprintf(fp, " Unrounded:\n\n");

    // The old form's scale scores by raw-score location, unrounded and rounded.
    const double* yss = inall->yct[1] + 1;
    // Entry j belongs to raw-score location j, as yss[j] does, so both arrays pair with the same
    // proportions of the old form.
    std::vector<double> rounded(static_cast<std::size_t>(ny));
    // The factor grows tenfold per digit: ss_digit = 1 gives 1, ss_digit = 2 gives 10.
    const double p = std::pow(10.0, inall->ss_digit - 1);
    for (int j = 0; j < ny; j++)
        rounded[j] = detail::round_scale_score(yss[j], p, inall->ss_low, inall->ss_high);

    // Prints one set of lines and runs twice, with unrounded and with rounded scores. The range 0
    // to ny - 1 by 1 only counts locations: for ny = 41 it runs from 0 to 40. The values come from
    // y or a row of ess, and the weights from the fitted distribution. The TX line appears only
    // under 'A'.
    auto lines = [&](const double* y, const Matrix<double>& ess, const char* end) {
        double m[4];
        relfreq_moments(0.0, ny - 1.0, 1.0, y, OldForm->fd_old_group.data(), m);
        print_moment_line(fp, '2', "Y", m, "\n");
        if (method == 'A') {
            relfreq_moments(0.0, nx - 1.0, 1.0, ess[0], NewForm->fd_new_group.data(), m);
            print_moment_line(fp, '1', "TX", m, "\n");
        }
        relfreq_moments(0.0, nx - 1.0, 1.0, ess[k], NewForm->fd_new_group.data(), m);
        print_moment_line(fp, '1', "OX", m, end);
    };
    lines(yss, s->essu, "");
    std::fprintf(fp, "\n\n Rounded:\n\n");
    lines(rounded.data(), s->essr, "\n\n");
    detail::print_chars(fp, '*', 63);
}

}  // namespace scorelink
