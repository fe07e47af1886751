// The equated-score table shared by every equating and scale-score report.
#include <cstring>

#include "equate/support.hpp"
#include "scorelink/equate.hpp"

namespace scorelink {

namespace detail {

// Prints equated scores as a fixed-width table with one row per X score and one column per method.
// The report entry points narrow down to one general routine, which checks the sizes of its
// matrices before writing, prints heading, labels and rows, and then closes with the moments if it
// was given them. Scores and moments are both indexed by method first. Alignment rests on a
// 15-character lead and 12-character columns kept by the separate format strings, so changing one
// width means changing the others.
void print_score_table(std::FILE* fp, const char* heading, int nmeth, const Matrix<char>& names,
                       char xid, const char* after_labels, double min, double max, double inc,
                       const Matrix<double>& scores, const char* score_fmt,
                       const Matrix<double>* mts, int closing_width, const ScoreTableLayout& layout)
{
    // The reports check their records before they write; this guards the
    // arrays of any other caller.
    const int ncat = nscores(max, min, inc);
    if (scale_problem(min, max, inc) || names.rows() < nmeth || !holds(scores, nmeth, ncat) ||
        (mts && !holds(*mts, nmeth, 4)))
        fatal_format(
            "\nprint_score_table: the table of %d method(s) x %d score(s) is not held "
            "by the records given (%d x %d scores, %d labels)",
            nmeth, ncat, scores.rows(), scores.cols(), names.rows());
    // This centers an 18-character heading such as "Equated Raw Scores" over the method columns: 4
    // methods give (48 - 18) / 2 + 15 = 30 blanks, and one method gives -3 + 15 = 12.
    print_chars(fp, ' ', (nmeth * 12 - 18) / 2 + layout.indent);
    std::fprintf(fp, "%s", heading);
    std::fprintf(fp, "%s", layout.numbers_lead);
    // Methods are numbered from 0. The default format fills 12 characters for a one-digit number,
    // the width of a score column.
    for (int k = 0; k < nmeth; k++) std::fprintf(fp, layout.number_fmt, k);
    if (layout.extra) std::fprintf(fp, "%s", layout.extra_number);
    std::fprintf(fp, "\nRaw Score (%c)  ", xid);
    // Two blanks and a 10-character label make up the 12-character column.
    for (int k = 0; k < nmeth; k++) std::fprintf(fp, "  %s", names[k]);
    if (layout.extra) std::fprintf(fp, "%s", layout.extra_label);
    std::fprintf(fp, "%s", after_labels);

    const int last = score_index(max, min, inc);
    // last is an index, so the loop includes it and prints the maximum score too.
    for (int i = 0; i <= last; i++) {
        std::fprintf(fp, "\n %12.5f  ", index_score(i, min, inc));
        for (int k = 0; k < nmeth; k++) std::fprintf(fp, score_fmt, scores[k][i]);
        // The extra column is read at the same indices as the rows and needs last + 1 values; the
        // size check above does not cover it.
        if (layout.extra) std::fprintf(fp, layout.extra_fmt, layout.extra[i]);
    }
    // Without moments the output stops right after the last row, with no newline, so the caller
    // must supply one.
    if (!mts) return;
    std::fprintf(fp, "\n");
    print_moments_and_rule(fp, "", nmeth, *mts, closing_width);
}

// The label part is 15 characters wide, like the score part of a table row, so an empty pad puts
// the moments under their columns. mts[k] must hold them in the order of the labels.
void print_moment_rows(std::FILE* fp, const char* pad, int nmeth, const Matrix<double>& mts)
{
    const char* labels[4] = {"Mean", "S.D.", "Skew", "Kurt"};
    for (int m = 0; m < 4; m++) {
        std::fprintf(fp, "\n         %s  %s", labels[m], pad);
        for (int k = 0; k < nmeth; k++) std::fprintf(fp, "%12.5f", mts[k][m]);
    }
}

void print_moments_and_rule(std::FILE* fp, const char* pad, int nmeth, const Matrix<double>& mts,
                            int closing_width)
{
    print_moment_rows(fp, pad, nmeth, mts);
    std::fprintf(fp, "\n\n");
    print_chars(fp, '*', closing_width);
}

void set_method_names(Matrix<char>& names, int rows, const char* const* labels, int nlabels)
{
    // Filling 12 bytes with nulls and copying at most 11 keeps each name terminated, even when
    // strncpy cuts a longer label.
    names.assign(rows, 12, '\0');
    // Surplus labels are ignored, and rows without a label remain empty strings.
    for (int k = 0; k < nlabels && k < rows; k++) std::strncpy(names[k], labels[k], 11);
}

void print_ruled_table(std::FILE* fp, int dashes, const INALL* inall, const RAWEQ_RESULTS* r,
                       char xid, bool single_line_after_labels, int closing_width)
{
    print_chars(fp, '-', dashes);
    std::fprintf(fp, "\n\n");
    print_equated_raw_table(fp, inall, r, xid, single_line_after_labels, closing_width);
}

}  // namespace detail

// The pointers are checked first because the call below reads the scale, names and results through
// them. It passes the moments, so this table ends with the row of asterisks.
void print_equated_raw_table(std::FILE* fp, const INALL* inall, const RAWEQ_RESULTS* r,
                             char xid, bool single_line_after_labels, int closing_width)
{
    detail::require_output("print_equated_raw_table", fp);
    detail::require_pointer("print_equated_raw_table", "inall", inall);
    detail::require_pointer("print_equated_raw_table", "r", r);
    detail::print_score_table(fp, "Equated Raw Scores", inall->nmeth, inall->names, xid,
                              single_line_after_labels ? "\n" : "\n\n", inall->min, inall->max,
                              inall->inc, r->eraw, "%12.5f", &r->mts, closing_width);
}

}  // namespace scorelink
