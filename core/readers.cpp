// Readers of raw-score, frequency and bivariate raw-score files, the
// fixed-column converter and the column scanners.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {

using detail::LineFields;
using detail::open_or_die;

namespace {

// Ends the program when the score x of a person (on line `line`) lies
// outside [lo, hi]: the stated message, then the line, the score and the
// scale.
void check_person_score(const char* fname, int person, int line, const char* what, double x,
                        double lo, double hi, const char* below, const char* above)
{
    if (x >= lo && x <= hi) return;
    // One message, so that an ending handler receives all of it.
    const std::string stated =
        detail::format_text("In file %s, for person %d, %s = %f%s", fname, person, what, x,
                            x < lo ? below : above);
    detail::fatal_detail(stated.c_str(), "On line %d the %s %g lies outside the scale from %g to %g",
                         line, what, x, lo, hi);
}

// The column arguments of a reader: numbered from 1, and two columns read
// from one line must differ.
void check_column(const char* who, const char* name, int col)
{
    if (col < 1) detail::fatal_format("\n%s: %s = %d; columns are numbered from 1", who, name, col);
}

void check_columns(const char* who, const char* name1, int col1, const char* name2, int col2)
{
    check_column(who, name1, col1);
    check_column(who, name2, col2);
    if (col1 == col2)
        detail::fatal_format("\n%s: %s and %s are both column %d; they must be different columns",
                             who, name1, name2, col1);
}

// Ends the program when a file held no data: no person (or no frequency)
// would give a record with n = 0 and moments that are not numbers.
void require_data(const char* fname, int lines, const char* what)
{
    if (lines == 0)
        detail::fatal_format("In file %s: the file holds no data lines; %s", fname, what);
    detail::fatal_format("In file %s: none of its %d lines holds data; %s", fname, lines, what);
}

// A person count that another person would carry past what an int holds.
void check_person_count(const char* fname, int line, int k)
{
    if (k == INT_MAX)
        detail::fatal_format("In file %s, line %d: more than %d persons", fname, line, INT_MAX);
}

}  // namespace

void ReadRawGet_USTATS(const char* fname, int scorecol, double min, double max, double inc,
                       char varid, USTATS* s)
{
    const char* who = "ReadRawGet_USTATS";
    detail::require_pointer(who, "s", s);
    detail::check_scale(who, "the score scale", min, max, inc);
    check_column(who, "scorecol", scorecol);
    detail::File f = open_or_die(fname, "r");
    detail::setup_ustats(s, fname, {varid, min, max, inc, nscores(max, min, inc)});

    detail::ScoreRange range;
    int k = 0;
    LineFields lines(f.get(), fname);
    while (lines.next()) {
        const double x = lines.real(scorecol);
        check_person_score(fname, k + 1, lines.line(), "score", x, min, max, " < min", " > max");
        check_person_count(fname, lines.line(), k);
        range.add(x);
        s->fd[score_index(x, min, inc)]++;
        k++;
    }
    const int nlines = lines.line();
    f.close();
    if (k == 0) require_data(fname, nlines, "a raw-score file has one line per person");

    s->data_min = range.lo;
    s->data_max = range.hi;
    detail::complete_ustats(s, k, "\nError somewhere in ReadRawGet_USTATS()");
}

void ReadFdGet_USTATS(const char* fname, int scorecol, int freqcol, double min, double max,
                      double inc, char varid, USTATS* s)
{
    const char* who = "ReadFdGet_USTATS";
    detail::require_pointer(who, "s", s);
    detail::check_scale(who, "the score scale", min, max, inc);
    check_columns(who, "scorecol", scorecol, "freqcol", freqcol);
    const int ncat = nscores(max, min, inc);
    detail::setup_ustats(s, fname ? fname : "", {varid, min, max, inc, ncat});
    detail::File f = open_or_die(fname, "r");

    // The line that gave each score its frequency, to name a score listed
    // twice whose first frequency the second replaces.
    std::vector<int> line_of;
    detail::size_vector(line_of, static_cast<std::size_t>(ncat));
    int dup_first = 0, dup_second = 0;
    double dup_score = 0.0;

    long long total = 0;  // wide enough to see a sum beyond an int
    int entries = 0;
    LineFields lines(f.get(), fname);
    while (lines.next()) {
        const double x = lines.real(scorecol);
        const int freq = lines.integer(freqcol);
        entries++;
        if (x < min || x > max)
            detail::fatal_detail(detail::format_text("In file %s, there is at least one score %s",
                                                     fname, x < min ? "< min" : "> max")
                                     .c_str(),
                                 "On line %d the score %g lies outside the scale from %g to %g",
                                 lines.line(), x, min, max);
        if (freq < 0)
            detail::fatal_format("In file %s, line %d: frequency %d is negative", fname,
                                 lines.line(), freq);
        const int i = score_index(x, min, inc);
        if (line_of[i] != 0 && s->fd[i] != 0 && dup_first == 0) {
            dup_first = line_of[i];
            dup_second = lines.line();
            dup_score = index_score(i, min, inc);
        }
        line_of[i] = lines.line();
        s->fd[i] = freq;
        total += freq;
        if (total > INT_MAX)
            detail::fatal_format(
                "In file %s, line %d: the frequencies add up to more than %d persons", fname,
                lines.line(), INT_MAX);
    }
    const int nlines = lines.line();
    f.close();
    if (total == 0) {
        if (entries > 0)
            detail::fatal_format("In file %s: every frequency is 0; there are no persons", fname);
        require_data(fname, nlines, "a frequency file has one line per score");
    }

    long long counted = 0;
    for (int f_i : s->fd) counted += f_i;
    if (counted != total)
        detail::fatal_detail("\nError somewhere in ReadFdGet_USTATS()",
                             "In file %s, score %g is listed on line %d and again on line %d: "
                             "list every score once",
                             fname, dup_score, dup_first, dup_second);

    detail::occupied_range(s->fd, min, inc, &s->data_min, &s->data_max);
    detail::complete_ustats(s, static_cast<long>(total), "\nError somewhere in ReadFdGet_USTATS()");
}

void ReadRawGet_BSTATS(const char* fname, int rowcol, int colcol, double rmin, double rmax,
                       double rinc, double cmin, double cmax, double cinc, char rowid,
                       char colid, BSTATS* b)
{
    const char* who = "ReadRawGet_BSTATS";
    detail::require_pointer(who, "b", b);
    detail::check_scale(who, "the scale of the row variable", rmin, rmax, rinc);
    detail::check_scale(who, "the scale of the column variable", cmin, cmax, cinc);
    check_columns(who, "rowcol", rowcol, "colcol", colcol);
    const long cells =
        static_cast<long>(nscores(rmax, rmin, rinc)) * static_cast<long>(nscores(cmax, cmin, cinc));
    if (cells > INT_MAX)
        detail::fatal_format(
            "\n%s: the two scales have %d x %d pairs of scores, more than an int "
            "counts",
            who, nscores(rmax, rmin, rinc), nscores(cmax, cmin, cinc));
    detail::File f = open_or_die(fname, "r");
    detail::setup_bstats(b, fname, {rowid, rmin, rmax, rinc, nscores(rmax, rmin, rinc)},
                         {colid, cmin, cmax, cinc, nscores(cmax, cmin, cinc)});

    detail::ScoreRange rows, cols;
    double cross = 0.0;
    int k = 0;
    LineFields lines(f.get(), fname);
    while (lines.next()) {
        // Both columns must be present; the smaller column is read first.
        const int first = rowcol < colcol ? rowcol : colcol;
        const int second = rowcol < colcol ? colcol : rowcol;
        const double v1 = lines.real(first);
        const double v2 = lines.real(second);
        const double r = rowcol < colcol ? v1 : v2;
        const double c = rowcol < colcol ? v2 : v1;
        const int line = lines.line();
        check_person_score(fname, k + 1, line, "row score", r, rmin, rmax, " < rmin", " > rmax");
        check_person_score(fname, k + 1, line, "col score", c, cmin, cmax, " < cmin", " > cmax");
        check_person_count(fname, line, k);
        rows.add(r);
        cols.add(c);
        const int i = score_index(r, rmin, rinc);
        const int j = score_index(c, cmin, cinc);
        b->fd1[i]++;
        b->fd2[j]++;
        b->bfd[i][j]++;
        cross += r * c;
        k++;
    }
    const int nlines = lines.line();
    f.close();
    if (k == 0) require_data(fname, nlines, "a bivariate raw-score file has one line per person");

    b->data_min1 = rows.lo;
    b->data_max1 = rows.hi;
    b->data_min2 = cols.lo;
    b->data_max2 = cols.hi;
    detail::complete_bstats(b, k, cross, "\nError somewhere in ReadRawGet_BSTATS()");
}

void convert_fixed_columns(const char* infile, int nfields, const FIXED_FIELD* fields,
                           const char* outfile)
{
    const char* who = "convert_fixed_columns";
    detail::check_fixed_fields(nfields, fields, who);

    detail::File in = open_or_die(infile, "r");
    if (!outfile) detail::fatal_detail("No file open\n", "The output file name is a null pointer");
    // Opening the input for writing would empty it before a line is read.
    std::error_code ec;
    if (std::filesystem::equivalent(infile, outfile, ec))
        detail::fatal_format(
            "\n%s: the output file \"%s\" is the input file \"%s\"; writing it would "
            "destroy the data, so choose another output file",
            who, outfile, infile);
    detail::File out(std::fopen(outfile, "w"));
    if (!out)
        detail::fatal_detail("No file open\n", "The file \"%s\" cannot be opened for writing",
                             outfile);

    std::string line;
    int lineno = 0;
    while (detail::read_line(in.get(), line)) {
        lineno++;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        for (int k = 0; k < nfields; k++) {
            const FIXED_FIELD& fl = fields[k];
            const std::string text = detail::fixed_field_text(line, fl, infile, lineno);
            bool ok;
            if (fl.is_real) {
                double v = 0.0;
                ok = detail::parse_real(text, v);
                if (ok) std::fprintf(out.get(), "\t%lf", v);
            } else {
                int v = 0;
                ok = detail::parse_int(text, v);
                if (ok) std::fprintf(out.get(), "\t%d", v);
            }
            if (!ok)
                detail::fatal_format(
                    "In file %s, line %d: positions %d-%d hold \"%s\", which is not %s", infile,
                    lineno, fl.first_col, fl.last_col, text.c_str(),
                    fl.is_real ? "a number" : "a whole number");
        }
        std::fprintf(out.get(), "\n");
    }
    in.close();
    out.close();
}

namespace {

// One pass over column col: count, smallest and largest value (from the
// first value read), and the sum. A file without values ends the program.
int scan_pass(const char* who, const char* fname, int col, double* out_min, double* out_max,
              double* sum)
{
    check_column(who, "col", col);
    detail::require_pointer(who, "out_min", out_min);
    detail::require_pointer(who, "out_max", out_max);
    detail::File f = open_or_die(fname, "r");
    detail::ScoreRange range;
    double total = 0.0;
    int count = 0;
    LineFields lines(f.get(), fname);
    while (lines.next()) {
        const double x = lines.real(col);
        check_person_count(fname, lines.line(), count);
        range.add(x);
        total += x;
        count++;
    }
    const int nlines = lines.line();
    f.close();
    if (count == 0) require_data(fname, nlines, "there is no value to scan");
    *out_min = range.lo;
    *out_max = range.hi;
    if (sum) *sum = total;
    return count;
}

}  // namespace

int scan_column_range(const char* fname, int col, double* out_min, double* out_max)
{
    return scan_pass("scan_column_range", fname, col, out_min, out_max, nullptr);
}

int scan_column_moments(const char* fname, int col, double* mts, double* out_min,
                        double* out_max)
{
    detail::require_pointer("scan_column_moments", "mts", mts);
    double sum = 0.0;
    const int count = scan_pass("scan_column_moments", fname, col, out_min, out_max, &sum);
    const double mean = sum / count;

    detail::File f = open_or_die(fname, "r");
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    LineFields lines(f.get(), fname);
    while (lines.next()) {
        const double d = lines.real(col) - mean;
        m2 += d * d;
        m3 += d * d * d;
        m4 += d * d * d * d;
    }
    f.close();
    m2 /= count;
    m3 /= count;
    m4 /= count;
    const double sd = std::sqrt(m2);
    // Values so large that their sums overflow, or so close together that the
    // powers of their deviations underflow, have moments beyond doubles: they
    // would come out infinite, not numbers, or as an s.d. or kurtosis of 0
    // for values that differ. With m4 finite and m2 sd sd (at most m4) a
    // normal number, every moment below is finite and accurate.
    const bool spread = *out_min < *out_max;
    if (!std::isfinite(mean) || !std::isfinite(m4) || (spread && !(m2 * sd * sd >= DBL_MIN)))
        detail::fatal_format(
            "In file %s: the moments of the %d values of column %d (from %g to "
            "%g) are beyond the range of double precision; rescale the values",
            fname, count, col, *out_min, *out_max);
    mts[0] = mean;
    mts[1] = sd;
    mts[2] = m3 / (m2 * sd);
    // m2*sd*sd, not freq_moments' sd*sd*m2: the roundings differ, and each keeps its results.
    mts[3] = m4 / (m2 * sd * sd);
    return count;
}

}  // namespace scorelink
