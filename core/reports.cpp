// Descriptive-statistics reports and small print helpers.
#include <cstdio>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {

using detail::print_chars;

namespace {

// Writes statistics records, vectors and matrices as fixed-width text. The record reports check
// the output stream, the record and its tables before printing the first character, then build the
// page from shared helpers for moments, frequency tables, headings and rules. Rule lengths are
// worked out from the column widths in the format strings, so a change to one needs a change to
// the other. The list functions write to the given stream, whereas the show functions print to
// standard output and check nothing.
void print_data_lines(std::FILE* fp, double data_min, double data_max, const double* mts)
{
    std::fprintf(fp, "Min score in data = %12.5f\n", data_min);
    std::fprintf(fp, "Max score in data = %12.5f\n", data_max);
    std::fprintf(fp, "             Mean = %12.5f\n", mts[0]);
    std::fprintf(fp, "             S.D. = %12.5f\n", mts[1]);
    std::fprintf(fp, "             Skew = %12.5f\n", mts[2]);
    std::fprintf(fp, "             Kurt = %12.5f\n\n", mts[3]);
}

void print_freq_table(std::FILE* fp, int ncat, double min, double inc, const std::vector<int>& fd,
                      const std::vector<int>& cumfd, const std::vector<double>& rfd,
                      const std::vector<double>& crfd, const std::vector<double>& prd)
{
    // The column widths 12, 6, 7, 12, 12 and 12 add up to 61, the length of the star rule that
    // closes Print_UnivStats.
    std::fprintf(fp, "       Score  Freq  CFreq    Rel Freq   Cum RFreq   Perc Rank\n\n");
    for (int i = 0; i < ncat; i++)
        std::fprintf(fp, "%12.5f%6d%7d%12.5f%12.5f%12.5f\n", index_score(i, min, inc), fd[i],
                     cumfd[i], rfd[i], crfd[i], prd[i]);
}

// Ends the program unless the frequency table of a record (name) has a
// value for each of its ncat scores in every column the report shows.
void require_table(const char* who, const char* name, int ncat, const std::vector<int>& fd,
                   const std::vector<int>& cumfd, const std::vector<double>& rfd,
                   const std::vector<double>& crfd, const std::vector<double>& prd)
{
    const std::size_t n = ncat > 0 ? static_cast<std::size_t>(ncat) : 0;
    // ncat < 1 needs its own test: n would be 0, and even empty vectors would pass the size
    // comparisons.
    if (ncat < 1 || fd.size() < n || cumfd.size() < n || rfd.size() < n || crfd.size() < n ||
        prd.size() < n)
        detail::fatal_format(
            "\n%s: %s holds no frequency table of its %d score(s); the readers "
            "fill it",
            who, name, ncat);
}

// Rule of a bivariate table: lead + 8 per column + tail characters, then a line end.
void biv_rule(std::FILE* fp, char c, int lead, int ncols, int tail)
{
    // Three columns with lead 13 and tail 10 give 13 + 24 + 10 = 47 characters. The callers' other
    // pair, 12 and 11, gives the same length.
    print_chars(fp, c, lead + 8 * ncols + tail);
    std::fprintf(fp, "\n");
}

// Two heading lines, locations above scores, laid out like the table rows: 13 characters up to the
// bar, then 8 per column. last_head must be 8 characters wide to stand over the margin column.
void biv_column_heads(std::FILE* fp, const BSTATS* b, const char* last_head)
{
    std::fprintf(fp, "        Loc |");
    for (int j = 0; j < b->ncat2; j++) std::fprintf(fp, "%8d", j);
    std::fprintf(fp, " |\n");
    std::fprintf(fp, "Loc   Score |");
    for (int j = 0; j < b->ncat2; j++) std::fprintf(fp, "%8.2f", index_score(j, b->min2, b->inc2));
    std::fprintf(fp, " |%s\n", last_head);
}

// The heading of a vector or matrix list.
void list_heading(std::FILE* fp, const char* title, const char* head1, const char* head2)
{
    // A null title or heading prints as nothing; passing a null pointer to %s would be undefined.
    std::fprintf(fp, "\n\n%s", title ? title : "");
    std::fprintf(fp, "\n\n");
    std::fprintf(fp, "%s  ", head1 ? head1 : "");
    std::fprintf(fp, "%s", head2 ? head2 : "");
    std::fprintf(fp, "\n");
}

// A template, so that a Matrix and an array of row pointers share one layout: it needs only
// m[i][j]. It checks no bounds; the public functions do what checking their argument type allows.
template <class M>
void matrix_list(std::FILE* fp, const char* title, const M& m, int nrows, int ncols,
                 const char* head1, const char* head2)
{
    list_heading(fp, title, head1, head2);
    for (int i = 0; i < nrows; i++) {
        // The line end comes before each row, not after it, so the blank lines printed after the
        // loop also finish the last row.
        std::fprintf(fp, "\n%18d  ", i);
        for (int j = 0; j < ncols; j++) std::fprintf(fp, "%18.5f", m[i][j]);
    }
    std::fprintf(fp, "\n\n");
    // 18 characters per value plus 20 for the row number and its two spaces: 3 columns give a rule
    // of 74.
    print_chars(fp, '-', ncols * 18 + 20);
}

// first shifts both indexes, for matrices whose used part does not start at 0. With first = 1, a 2
// x 2 request prints m[1][1] to m[2][2], so the matrix must reach nrows + first rows and ncols +
// first columns.
template <class M>
void matrix_show(const M& m, int nrows, int ncols, int first)
{
    std::printf("\n");
    for (int r = 0; r < nrows; r++) {
        for (int c = 0; c < ncols; c++) std::printf("%f ", m[r + first][c + first]);
        std::printf("\n");
    }
}

}  // namespace

namespace detail {

void print_title(std::FILE* fp, const char* title)
{
    std::fprintf(fp, "\n\n%s\n\n", title ? title : "");
}

void print_replication(std::FILE* fp, int bootrep)
{
    // Replication 0 is the actual data and gets no line.
    if (bootrep > 0) std::fprintf(fp, "Bootstrap relication %d\n\n", bootrep);
}

void print_title_and_replication(std::FILE* fp, const char* title, int bootrep)
{
    print_title(fp, title);
    print_replication(fp, bootrep);
}

}  // namespace detail

void Print_UnivStats(std::FILE* fp, const char* title, const USTATS* s)
{
    const char* who = "Print_UnivStats";
    detail::require_output(who, fp);
    detail::require_pointer(who, "s", s);
    // Checked before any output, so that a record with short columns ends the program without
    // leaving half a report; print_freq_table then indexes them unchecked.
    require_table(who, "s", s->ncat, s->fd, s->cumfd, s->rfd, s->crfd, s->prd);
    detail::print_title(fp, title);
    std::fprintf(fp, "Input filename:  %s\n\n", s->filename.c_str());
    std::fprintf(fp, "Variable identifier: %c\n\n", s->varid);
    std::fprintf(fp, "Number of persons = %6d\n\n", s->n);
    print_data_lines(fp, s->data_min, s->data_max, s->mts);
    std::fprintf(fp, "Min score for fd[] = %10.5f\n", s->min);
    std::fprintf(fp, "Max score for fd[] = %10.5f\n", s->max);
    std::fprintf(fp, "Increment between scores = %10.5f\n", s->inc);
    std::fprintf(fp, "Number of scores = %6d\n\n", s->ncat);
    print_freq_table(fp, s->ncat, s->min, s->inc, s->fd, s->cumfd, s->rfd, s->crfd, s->prd);
    std::fprintf(fp, "\n");
    print_chars(fp, '*', 61);
}

// With show_tables 0 the report stops after the two margins, the covariance and the correlation.
// Any other value adds the table of counts and the table of proportions, both with variable 1 in
// the rows.
void Print_BivStats(std::FILE* fp, const char* title, const BSTATS* b, int show_tables)
{
    const char* who = "Print_BivStats";
    detail::require_output(who, fp);
    detail::require_pointer(who, "b", b);
    require_table(who, "b (variable 1)", b->ncat1, b->fd1, b->cumfd1, b->rfd1, b->crfd1, b->prd1);
    require_table(who, "b (variable 2)", b->ncat2, b->fd2, b->cumfd2, b->rfd2, b->crfd2, b->prd2);
    // The two-way tables are tested only when they will be printed, so a record without them can
    // still give the short report. dbfd is not tested because it is not printed.
    if (show_tables != 0 &&
        (!detail::holds(b->bfd, b->ncat1, b->ncat2) || !detail::holds(b->bp12, b->ncat1, b->ncat2)))
        detail::fatal_format(
            "\n%s: the bivariate tables of b do not hold its %d x %d scores; "
            "ReadRawGet_BSTATS fills them",
            who, b->ncat1, b->ncat2);
    detail::print_title(fp, title);
    std::fprintf(fp, "Input filename:  %s   \n\n", b->filename.c_str());
    std::fprintf(fp, "Number of Persons = %6d", b->n);

    std::fprintf(fp, "\n\nVariable 1 identifier (rows of bfd[][]): %c\n\n", b->varid1);
    print_data_lines(fp, b->data_min1, b->data_max1, b->mts1);
    std::fprintf(fp, " Min score for fd1[] = %12.5f\n", b->min1);
    std::fprintf(fp, " Max score for fd1[] = %12.5f\n\n", b->max1);
    print_freq_table(fp, b->ncat1, b->min1, b->inc1, b->fd1, b->cumfd1, b->rfd1, b->crfd1,
                     b->prd1);

    std::fprintf(fp, "\n\nVariable 2 identifier (columns of bfd[][]): %c\n\n", b->varid2);
    print_data_lines(fp, b->data_min2, b->data_max2, b->mts2);
    std::fprintf(fp, " Min score for fd2[] = %12.5f\n", b->min2);
    std::fprintf(fp, " Max score for fd2[] = %12.5f\n\n", b->max2);
    std::fprintf(fp, "       Score  Freq\n\n");
    print_freq_table(fp, b->ncat2, b->min2, b->inc2, b->fd2, b->cumfd2, b->rfd2, b->crfd2,
                     b->prd2);

    std::fprintf(fp, "\n\n Covariance(1,2) = %12.5f", b->cov12);
    std::fprintf(fp, "\nCorrelation(1,2) = %12.5f", b->corr12);
    if (show_tables == 0) return;

    const int nc = b->ncat2;
    std::fprintf(fp, "\n\nBivariate Frequency Distribution bfd[var1][var2]:\n"
                     "Loc means location in bfd[var1][var2]\n\n");
    biv_column_heads(fp, b, "   fd1[]");
    biv_rule(fp, '-', 13, nc, 10);
    for (int i = 0; i < b->ncat1; i++) {
        // These widths, 3 + 8 + 2, make the lead of 13; the bar and the 8-wide margin after the
        // cells make the tail of 10.
        std::fprintf(fp, "%3d%8.2f |", i, index_score(i, b->min1, b->inc1));
        for (int j = 0; j < nc; j++) std::fprintf(fp, "%8d", b->bfd[i][j]);
        std::fprintf(fp, " |%8d\n", b->fd1[i]);
    }
    biv_rule(fp, '-', 12, nc, 11);
    std::fprintf(fp, "      fd2[] |");
    for (int j = 0; j < nc; j++) std::fprintf(fp, "%8d", b->fd2[j]);
    // The corner holds the person count, which both the fd1 column and the fd2 row add up to.
    std::fprintf(fp, " |%8d", b->n);
    std::fprintf(fp, "\n\n");
    biv_rule(fp, '*', 13, nc, 10);

    std::fprintf(fp, "\n\nBiv Props bp12[var1][var2]\n\n");
    biv_column_heads(fp, b, "    marg");
    biv_rule(fp, '-', 13, nc, 10);
    // Adds up the row sums for the corner of the table. As every person falls in one cell, it
    // comes to 1 apart from rounding.
    double total = 0.0;
    for (int i = 0; i < b->ncat1; i++) {
        std::fprintf(fp, "%3d%8.2f |", i, index_score(i, b->min1, b->inc1));
        double row = 0.0;
        for (int j = 0; j < nc; j++) {
            std::fprintf(fp, "%8.5f", b->bp12[i][j]);
            // The margin is summed from the unrounded proportions, so it can differ in the last
            // digit from the sum of the printed ones.
            row += b->bp12[i][j];
        }
        std::fprintf(fp, " |%8.5f\n", row);
        total += row;
    }
    biv_rule(fp, '-', 12, nc, 11);
    std::fprintf(fp, "     rfd2[] |");
    // The column margin is taken from the counts, not from the cells above. The cast is needed
    // because int division would print 0 for every score that not all persons share.
    for (int j = 0; j < nc; j++) std::fprintf(fp, "%8.5f", static_cast<double>(b->fd2[j]) / b->n);
    std::fprintf(fp, " |%8.5f", total);
    std::fprintf(fp, "\n\n");
    biv_rule(fp, '*', 13, nc, 10);
}

void print_vector_list(std::FILE* fp, const char* title, const double* v, int n,
                       const char* head1, const char* head2)
{
    detail::require_output("print_vector_list", fp);
    // An empty list may come with a null v: the heading and the rule are still printed.
    if (n > 0) detail::require_pointer("print_vector_list", "v", v);
    list_heading(fp, title, head1, head2);
    for (int i = 0; i < n; i++) std::fprintf(fp, "\n%12d  %12.5f", i, v[i]);
    std::fprintf(fp, "\n\n");
    // A row is 12 + 2 + 12 = 26 characters wide.
    print_chars(fp, '-', 26);
}

void print_matrix_list(std::FILE* fp, const char* title, const Matrix<double>& m, int nrows,
                       int ncols, const char* head1, const char* head2)
{
    detail::require_output("print_matrix_list", fp);
    // A Matrix knows its size, so asking for too much ends the program here; asking for less
    // prints the upper left part.
    if (nrows > m.rows() || ncols > m.cols())
        detail::fatal_format(
            "\nprint_matrix_list: %d x %d values are asked for, but the matrix "
            "holds %d x %d",
            nrows, ncols, m.rows(), m.cols());
    matrix_list(fp, title, m, nrows, ncols, head1, head2);
}

void print_matrix_list(std::FILE* fp, const char* title, const double* const* m, int nrows,
                       int ncols, const char* head1, const char* head2)
{
    detail::require_output("print_matrix_list", fp);
    // Row pointers carry no dimensions, so only a null m can be caught. The caller must supply
    // nrows rows of at least ncols values. With no rows or no columns no value is read, and m may
    // be null.
    if (nrows > 0 && ncols > 0) detail::require_pointer("print_matrix_list", "m", m);
    matrix_list(fp, title, m, nrows, ncols, head1, head2);
}

// Copies a text file between two rules. A file that cannot be opened does not end the program: the
// report says so and goes on. fp stays open, as it belongs to the caller.
void append_file_to_report(const char* fname, std::FILE* fp)
{
    detail::require_output("append_file_to_report", fp);
    detail::require_pointer("append_file_to_report", "fname", fname);
    std::FILE* in = std::fopen(fname, "r");
    std::fprintf(fp, "\n\nContents of %s", fname);
    std::fprintf(fp, "\n\n");
    print_chars(fp, '-', 40);
    std::fprintf(fp, "\n");
    if (in) {
        // An int, because EOF must differ from every byte value; in a char, one of the bytes could
        // be taken for the end of the file.
        int c;
        while ((c = std::fgetc(in)) != EOF) std::fputc(c, fp);
        std::fclose(in);
    } else {
        std::fprintf(fp, "(the file could not be opened)\n");
    }
    print_chars(fp, '-', 40);
    std::fprintf(fp, "\n");
}

void show_matrix(const Matrix<double>& m, int nrows, int ncols, int first)
{
    matrix_show(m, nrows, ncols, first);
}

void show_matrix(const double* const* m, int nrows, int ncols, int first)
{
    matrix_show(m, nrows, ncols, first);
}

void show_vector(const double* v, int n, int first)
{
    std::printf("\n");
    // Prints v[first] to v[first + n - 1]: n = 3 with first = 1 shows v[1], v[2] and v[3]. No line
    // end follows the values.
    for (int i = 0; i < n; i++) std::printf("%f ", v[i + first]);
}

}  // namespace scorelink
