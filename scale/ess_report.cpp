// Report of the conversion table and the equated scale scores.
#include <cstdio>

#include "equate/support.hpp"
#include "scorelink/equate.hpp"
#include "scorelink/scale.hpp"

namespace scorelink {

namespace {

void print_block_heading(std::FILE* fp, const char* title, const INALL* inall)
{
    detail::print_title_and_replication(fp, title, inall->bootrep);
    std::fprintf(fp, "Name of file containing yct[][]: %s\n\n", inall->yct_file.c_str());
}

// One block of scale scores; the moments close it only when X frequencies
// weighted them.
void print_block(std::FILE* fp, const char* title, const INALL* inall, const char* heading,
                 const Matrix<double>& scores, const char* score_fmt, const Matrix<double>& mts)
{
    print_block_heading(fp, title, inall);
    // A null pointer replaces mts when xfd is zero, because check_report verifies the shapes of
    // umts and rmts only when xfd is set.
    detail::print_score_table(fp, heading, inall->nmeth, inall->names, 'x', "\n", inall->min,
                              inall->max, inall->inc, scores, score_fmt,
                              inall->xfd ? &mts : nullptr, 63);
}

// Ends the program unless Wrapper_ESS has converted the equating of inall
// into s: the conversion table of the stored raw-score scale and scale
// scores (and, when X frequencies weight them, their moments) of every
// method and X score.
void check_report(const char* who, std::FILE* fp, const INALL* inall, const SSEQ_RESULTS* s)
{
    // Output, settings and s are checked first, since the shape tests below read through inall and
    // s.
    detail::require_output(who, fp);
    detail::require_equating_settings(who, inall, false);
    detail::require_pointer(who, "s", s);
    // Expected column count of yct: two more than the number of base-form raw scores, or 0 when
    // scale_problem rejects the scale, in which case nscores is not called. A scale from 0 to 40
    // in steps of 1 has 41 scores and so needs 43 columns.
    const int rows = detail::scale_problem(inall->minp, inall->maxp, inall->incp)
                         ? 0
                         : nscores(inall->maxp, inall->minp, inall->incp) + 2;
    if (rows == 0 || inall->yct.rows() != 2 || inall->yct.cols() != rows)
        detail::fatal_format(
            "\n%s: the INALL holds no conversion table; Wrapper_ESS reads it "
            "and converts the equated raw scores",
            who);
    const int nmeth = inall->nmeth;
    const int ncat = nscores(inall->max, inall->min, inall->inc);
    // Each table needs one row per method. essr must have the right shape even when ss_digit is 0
    // and the rounded block goes unprinted, whereas the two four-column moment tables are required
    // only with X frequencies.
    if (!detail::shaped(s->essu, nmeth, ncat) || !detail::shaped(s->essr, nmeth, ncat) ||
        (inall->xfd && (!detail::shaped(s->umts, nmeth, 4) || !detail::shaped(s->rmts, nmeth, 4))))
        detail::fatal_format(
            "\n%s: the scale-score record holds %d x %d scale scores, but the settings are for "
            "%d method(s) x %d score(s); Wrapper_ESS fills it for these settings",
            who, s->essu.rows(), s->essu.cols(), nmeth, ncat);
}

}  // namespace

// The check precedes all output, so a mismatched record ends the program before any of the report
// is written.
void Print_EquatedSS(std::FILE* fp, const char* title, const INALL* inall, const SSEQ_RESULTS* s)
{
    check_report("Print_EquatedSS", fp, inall, s);
    print_block_heading(fp, title, inall);
    std::fprintf(fp, "Minimum raw score in base form conversion, Y = %12.5f\n", inall->minp);
    std::fprintf(fp, "Maximum raw score in base form conversion, Y = %12.5f\n\n", inall->maxp);
    if (inall->ss_digit > 0) {
        std::fprintf(fp, "Lowest possible rounded scale score = %6d\n", inall->ss_low);
        std::fprintf(fp, "Highest possible rounded scale score = %6d\n\n", inall->ss_high);
    }

    std::fprintf(fp, "\nCONVERSION TABLE FOR Y (BASE FORM)\n\n");
    std::fprintf(fp, "                         Y | ");
    std::fprintf(fp, "\n         Raw         Scale | ");
    std::fprintf(fp, "\n       Score         Score | ");
    std::fprintf(fp, "\n\n");
    // Row 0 holds raw scores and row 1 their scale scores. The loop covers the full width of yct,
    // including the two columns beyond the ordinary raw scores.
    for (int i = 0; i < inall->yct.cols(); i++)
        std::fprintf(fp, "%12.5f  %12.5f |\n", inall->yct[0][i], inall->yct[1][i]);
    std::fprintf(fp, "\n");
    detail::print_chars(fp, '-', 27);

    print_block(fp, title, inall, "Equated Scale Scores (unrounded)", s->essu, "%12.5f", s->umts);
    // The rounded block depends on the same condition as the lowest and highest scores printed
    // above.
    if (inall->ss_digit > 0)
        print_block(fp, title, inall, "Equated Scale Scores (rounded)", s->essr, "%12.0f", s->rmts);
}

}  // namespace scorelink
