// Readers of raw-score, frequency and bivariate raw-score files, the
// fixed-column converter and the column scanners.
#include <cmath>
#include <cstdio>

#include "core/line_fields.hpp"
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
    std::printf("In file %s, for person %d, %s = %f", fname, person, what, x);
    fatal_exit(x < lo ? below : above);
}

}  // namespace

void ReadRawGet_USTATS(const char* fname, int scorecol, double min, double max, double inc,
                       char varid, USTATS* s)
{
    std::FILE* f = open_or_die(fname, "r");
    s->filename = fname;
    s->varid = varid;
    s->min = min;
    s->max = max;
    s->inc = inc;
    s->ncat = nscores(max, min, inc);
    detail::size_margin(s->ncat, s->fd, s->dfd, s->cumfd, s->rfd, s->crfd, s->prd);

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
    s->n = detail::complete_margin(min, max, inc, s->fd, k, s->dfd, s->cumfd, s->rfd, s->crfd,
                                   s->prd, s->mts);
    if (s->n != k) fatal_exit("\nError somewhere in ReadRawGet_USTATS()");
}

void ReadFdGet_USTATS(const char* fname, int scorecol, int freqcol, double min, double max,
                      double inc, char varid, USTATS* s)
{
    s->filename = fname;
    s->varid = varid;
    s->min = min;
    s->max = max;
    s->inc = inc;
    s->ncat = nscores(max, min, inc);
    detail::size_margin(s->ncat, s->fd, s->dfd, s->cumfd, s->rfd, s->crfd, s->prd);
    std::FILE* f = open_or_die(fname, "r");

    long total = 0;
    LineFields lines(f, fname);
    while (lines.next()) {
        const double x = lines.real(scorecol);
        const int freq = lines.integer(freqcol);
        if (x < min) {
            std::printf("In file %s, there is at least one ", fname);
            fatal_exit("score < min");
        }
        if (x > max) {
            std::printf("In file %s, there is at least one ", fname);
            fatal_exit("score > max");
        }
        if (freq < 0)
            detail::fatal_format("In file %s, line %d: frequency %d is negative", fname,
                                 lines.line(), freq);
        s->fd[score_index(x, min, inc)] = freq;
        total += freq;
    }
    std::fclose(f);

    detail::occupied_range(s->fd, min, inc, &s->data_min, &s->data_max);
    s->n = detail::complete_margin(min, max, inc, s->fd, static_cast<double>(total), s->dfd,
                                   s->cumfd, s->rfd, s->crfd, s->prd, s->mts);
    if (s->n != total) fatal_exit("\nError somewhere in ReadFdGet_USTATS()");
}

void ReadRawGet_BSTATS(const char* fname, int rowcol, int colcol, double rmin, double rmax,
                       double rinc, double cmin, double cmax, double cinc, char rowid,
                       char colid, BSTATS* b)
{
    std::FILE* f = open_or_die(fname, "r");
    b->filename = fname;
    b->varid1 = rowid;
    b->varid2 = colid;
    b->min1 = rmin;
    b->max1 = rmax;
    b->inc1 = rinc;
    b->min2 = cmin;
    b->max2 = cmax;
    b->inc2 = cinc;
    b->ncat1 = nscores(rmax, rmin, rinc);
    b->ncat2 = nscores(cmax, cmin, cinc);
    detail::size_margin(b->ncat1, b->fd1, b->dfd1, b->cumfd1, b->rfd1, b->crfd1, b->prd1);
    detail::size_margin(b->ncat2, b->fd2, b->dfd2, b->cumfd2, b->rfd2, b->crfd2, b->prd2);
    b->bfd.assign(b->ncat1, b->ncat2, 0);
    b->dbfd.assign(b->ncat1, b->ncat2, 0.0);
    b->bp12.assign(b->ncat1, b->ncat2, 0.0);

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
    b->n = detail::complete_margin(rmin, rmax, rinc, b->fd1, k, b->dfd1, b->cumfd1, b->rfd1,
                                   b->crfd1, b->prd1, b->mts1);
    if (b->n != k) fatal_exit("\nError somewhere in ReadRawGet_BSTATS()");
    b->n = detail::complete_margin(cmin, cmax, cinc, b->fd2, k, b->dfd2, b->cumfd2, b->rfd2,
                                   b->crfd2, b->prd2, b->mts2);
    if (b->n != k) fatal_exit("\nError somewhere in ReadRawGet_BSTATS()");

    b->cov12 = cross / b->n - b->mts1[0] * b->mts2[0];
    b->corr12 = b->cov12 / (b->mts1[1] * b->mts2[1]);
    for (int i = 0; i < b->ncat1; i++)
        for (int j = 0; j < b->ncat2; j++) {
            b->bp12[i][j] = static_cast<double>(b->bfd[i][j]) / b->n;
            b->dbfd[i][j] = b->bfd[i][j];
        }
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
    mts[3] = m4 / (m2 * sd * sd);
    return count;
}

}  // namespace scorelink
