// Readers of raw-score, frequency and bivariate raw-score files, the
// fixed-column converter and the column scanners.
#include <cmath>
#include <cstdio>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {

using detail::LineFields;
using detail::open_or_die;

namespace {

// Ends the program when the score x of a person lies outside [lo, hi].
void check_person_score(const char* fname, int person, const char* what, double x, double lo,
                        double hi, const char* below, const char* above)
{
    if (x >= lo && x <= hi) return;
    // One message, so that an ending handler receives all of it.
    detail::fatal_format("In file %s, for person %d, %s = %f%s", fname, person, what, x,
                         x < lo ? below : above);
}

}  // namespace

void ReadRawGet_USTATS(const char* fname, int scorecol, double min, double max, double inc,
                       char varid, USTATS* s)
{
    std::FILE* f = open_or_die(fname, "r");
    detail::setup_ustats(s, fname, {varid, min, max, inc, nscores(max, min, inc)});

    double dmin = 10000.0, dmax = -10000.0;
    int k = 0;
    LineFields lines(f, fname);
    while (lines.next()) {
        const double x = lines.real(scorecol);
        check_person_score(fname, k + 1, "score", x, min, max, " < min", " > max");
        if (x < dmin) dmin = x;
        if (x > dmax) dmax = x;
        s->fd[score_index(x, min, inc)]++;
        k++;
    }
    std::fclose(f);

    s->data_min = dmin;
    s->data_max = dmax;
    detail::complete_ustats(s, k, "\nError somewhere in ReadRawGet_USTATS()");
}

void ReadFdGet_USTATS(const char* fname, int scorecol, int freqcol, double min, double max,
                      double inc, char varid, USTATS* s)
{
    detail::setup_ustats(s, fname, {varid, min, max, inc, nscores(max, min, inc)});
    std::FILE* f = open_or_die(fname, "r");

    long total = 0;
    LineFields lines(f, fname);
    while (lines.next()) {
        const double x = lines.real(scorecol);
        const int freq = lines.integer(freqcol);
        if (x < min) detail::fatal_format("In file %s, there is at least one score < min", fname);
        if (x > max) detail::fatal_format("In file %s, there is at least one score > max", fname);
        if (freq < 0)
            detail::fatal_format("In file %s, line %d: frequency %d is negative", fname,
                                 lines.line(), freq);
        s->fd[score_index(x, min, inc)] = freq;
        total += freq;
    }
    std::fclose(f);

    detail::occupied_range(s->fd, min, inc, &s->data_min, &s->data_max);
    detail::complete_ustats(s, total, "\nError somewhere in ReadFdGet_USTATS()");
}

void ReadRawGet_BSTATS(const char* fname, int rowcol, int colcol, double rmin, double rmax,
                       double rinc, double cmin, double cmax, double cinc, char rowid,
                       char colid, BSTATS* b)
{
    std::FILE* f = open_or_die(fname, "r");
    detail::setup_bstats(b, fname, {rowid, rmin, rmax, rinc, nscores(rmax, rmin, rinc)},
                         {colid, cmin, cmax, cinc, nscores(cmax, cmin, cinc)});

    double dmin1 = 10000.0, dmax1 = -10000.0, dmin2 = 10000.0, dmax2 = -10000.0;
    double cross = 0.0;
    int k = 0;
    LineFields lines(f, fname);
    while (lines.next()) {
        // Both columns must be present; the smaller column is read first.
        const int first = rowcol < colcol ? rowcol : colcol;
        const int second = rowcol < colcol ? colcol : rowcol;
        const double v1 = lines.real(first);
        const double v2 = lines.real(second);
        const double r = rowcol < colcol ? v1 : v2;
        const double c = rowcol < colcol ? v2 : v1;
        check_person_score(fname, k + 1, "row score", r, rmin, rmax, " < rmin", " > rmax");
        check_person_score(fname, k + 1, "col score", c, cmin, cmax, " < cmin", " > cmax");
        if (r < dmin1) dmin1 = r;
        if (r > dmax1) dmax1 = r;
        if (c < dmin2) dmin2 = c;
        if (c > dmax2) dmax2 = c;
        const int i = score_index(r, rmin, rinc);
        const int j = score_index(c, cmin, cinc);
        b->fd1[i]++;
        b->fd2[j]++;
        b->bfd[i][j]++;
        cross += r * c;
        k++;
    }
    std::fclose(f);

    b->data_min1 = dmin1;
    b->data_max1 = dmax1;
    b->data_min2 = dmin2;
    b->data_max2 = dmax2;
    detail::complete_bstats(b, k, cross, "\nError somewhere in ReadRawGet_BSTATS()");
}

void convert_fixed_columns(const char* infile, int nfields, const FIXED_FIELD* fields,
                           const char* outfile)
{
    detail::check_fixed_fields(nfields, fields, "convert_fixed_columns");

    std::FILE* in = open_or_die(infile, "r");
    std::FILE* out = std::fopen(outfile, "w");
    if (!out) {
        std::fclose(in);
        fatal_exit("No file open\n");
    }

    std::string line;
    int lineno = 0;
    while (detail::read_line(in, line)) {
        lineno++;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        for (int k = 0; k < nfields; k++) {
            const FIXED_FIELD& fl = fields[k];
            const std::string text = detail::fixed_field_text(line, fl, infile, lineno);
            bool ok;
            if (fl.is_real) {
                double v = 0.0;
                ok = detail::parse_real(text, v);
                if (ok) std::fprintf(out, "\t%lf", v);
            } else {
                int v = 0;
                ok = detail::parse_int(text, v);
                if (ok) std::fprintf(out, "\t%d", v);
            }
            if (!ok) {
                std::fclose(out);
                detail::fatal_format(
                    "In file %s, line %d: positions %d-%d hold \"%s\", which is not %s", infile,
                    lineno, fl.first_col, fl.last_col, text.c_str(),
                    fl.is_real ? "a number" : "a whole number");
            }
        }
        std::fprintf(out, "\n");
    }
    std::fclose(in);
    std::fclose(out);
}

namespace {

// One pass over column col: count, smallest and largest value, and the sum.
int scan_pass(const char* fname, int col, double* out_min, double* out_max, double* sum)
{
    std::FILE* f = open_or_die(fname, "r");
    double lo = 10000.0, hi = -10000.0, total = 0.0;
    int count = 0;
    LineFields lines(f, fname);
    while (lines.next()) {
        const double x = lines.real(col);
        if (x < lo) lo = x;
        if (x > hi) hi = x;
        total += x;
        count++;
    }
    std::fclose(f);
    *out_min = lo;
    *out_max = hi;
    if (sum) *sum = total;
    return count;
}

}  // namespace

int scan_column_range(const char* fname, int col, double* out_min, double* out_max)
{
    return scan_pass(fname, col, out_min, out_max, nullptr);
}

int scan_column_moments(const char* fname, int col, double* mts, double* out_min,
                        double* out_max)
{
    double sum = 0.0;
    const int count = scan_pass(fname, col, out_min, out_max, &sum);
    const double mean = sum / count;

    std::FILE* f = open_or_die(fname, "r");
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    LineFields lines(f, fname);
    while (lines.next()) {
        const double d = lines.real(col) - mean;
        m2 += d * d;
        m3 += d * d * d;
        m4 += d * d * d * d;
    }
    std::fclose(f);
    m2 /= count;
    m3 /= count;
    m4 /= count;
    const double sd = std::sqrt(m2);
    mts[0] = mean;
    mts[1] = sd;
    mts[2] = m3 / (m2 * sd);
    // m2*sd*sd, not freq_moments' sd*sd*m2: the roundings differ, and each keeps its results.
    mts[3] = m4 / (m2 * sd * sd);
    return count;
}

}  // namespace scorelink
