// Raw-to-scale conversion: the conversion table, interpolation of equated
// raw scores, rounding and limits, and the wrapper over all methods.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/support.hpp"
#include "scale/support.hpp"
#include "scorelink/scale.hpp"

namespace scorelink {

namespace {

// Raw scores of the table within this fraction of the increment of the
// conversion scale's score count as that score (text tables round).
constexpr double kGridTolerance = 1.0e-3;

void check_rounding(const char* who, int ss_digit, int ss_low, int ss_high)
{
    if (ss_digit < 0 || ss_digit > 15)
        detail::fatal_format(
            "\n%s: ss_digit = %d; use 0 for no rounding or 1 to 15 for the position rounded "
            "to (1 units, 2 tens, 3 hundreds, ...)",
            who, ss_digit);
    if (ss_digit > 0 && ss_low > ss_high)
        detail::fatal_format(
            "\n%s: ss_low = %d lies above ss_high = %d; the rounded scale scores are kept "
            "within ss_low to ss_high",
            who, ss_low, ss_high);
}

// The conversion table's checks, once where a table enters: its raw-score
// scale and the table matrix (2 x (ncat_p + 2)).
void check_table(const char* who, double minp, double maxp, double incp, const Matrix<double>& yct)
{
    detail::check_scale(who, "the raw-score scale of the conversion table (minp, maxp, incp)", minp,
                        maxp, incp);
    const int rows = nscores(maxp, minp, incp) + 2;
    if (yct.rows() != 2 || yct.cols() != rows)
        detail::fatal_format(
            "\n%s: the conversion table holds %d x %d values, but raw scores %g to %g by %g "
            "need 2 x %d; ReadRawToSSConvTable reads it",
            who, yct.rows(), yct.cols(), minp, maxp, incp, rows);
}

// Rows 1 .. ncat_p of a table are the raw scores of Y's scale, so that the
// first and last rows bound all of it: the first row that is not, or 0.
int first_off_grid(const Matrix<double>& yct, double minp, double incp, int ncat_p)
{
    for (int i = 1; i <= ncat_p; i++)
        if (!(std::fabs(yct[0][i] - index_score(i - 1, minp, incp)) <= kGridTolerance * incp))
            return i;
    return 0;
}

// Reads the table of a checked scale: minp - incp/2 (or less), every raw
// score of the scale in order, and maxp + incp/2 (or more), each with its
// scale score.
void read_table(const char* fname, double minp, double maxp, double incp, Matrix<double>& yct)
{
    const int ncat_p = nscores(maxp, minp, incp);
    const int rows = ncat_p + 2;
    if (yct.rows() != 2 || yct.cols() != rows) yct.assign(2, rows, 0.0);

    detail::File f = detail::open_or_die(fname, "r");
    detail::LineFields lines(f.get(), fname);
    std::vector<int> line_of;
    detail::size_vector(line_of, static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; i++) {
        if (!lines.next())
            detail::fatal_detail(
                "end-of-file encountered before expected in ReadRawToSSConvTable()",
                "In file %s: %d rows were read, but raw scores %g to %g by %g need %d (a row "
                "for each raw score, one below and one above)",
                fname, i, minp, maxp, incp, rows);
        const double raw = lines.real(1);
        const double ss = lines.real(2);
        // Interpolation needs the raw scores in increasing order.
        if (i > 0 && raw < yct[0][i - 1])
            detail::fatal_format("In file %s, line %d: raw score %g is lower than the raw score "
                                 "%g before it",
                                 fname, lines.line(), raw, yct[0][i - 1]);
        yct[0][i] = raw;
        yct[1][i] = ss;
        line_of[i] = lines.line();
    }
    f.close();

    const int i = first_off_grid(yct, minp, incp, ncat_p);
    if (i > 0)
        detail::fatal_format(
            "In file %s, line %d: raw score %g should be %g, raw score %d of the scale %g "
            "to %g by %g: the table lists minp - incp/2, every raw score from minp to maxp, "
            "then maxp + incp/2",
            fname, line_of[i], yct[0][i], index_score(i - 1, minp, incp), i, minp, maxp, incp);
}

// The raw-score scale of Y as the settings of the equating name it (the
// record of Y of the design), or false when they name none.
bool y_scale(const INALL* inall, double* lo, double* hi, std::string* file)
{
    if (inall->design == 'R' && inall->y) {
        *lo = inall->y->min;
        *hi = inall->y->max;
        *file = inall->y->filename;
    } else if (inall->design == 'S' && inall->xy) {
        *lo = inall->xy->min2;
        *hi = inall->xy->max2;
        *file = inall->xy->filename;
    } else if (inall->design == 'C' && inall->yv) {
        *lo = inall->yv->min1;
        *hi = inall->yv->max1;
        *file = inall->yv->filename;
    } else {
        return false;
    }
    return true;
}

// Converts one column of equated raw scores with checked arguments.
void convert(double min, double max, double inc, double minp, double maxp, double incp,
             const double* eq, const Matrix<double>& yct, int ss_digit, int ss_low, int ss_high,
             double* essu, double* essr)
{
    const int ncat = nscores(max, min, inc);
    const int last = nscores(maxp, minp, incp) + 1;
    const double* raw = yct[0];
    const double* ss = yct[1];

    int t = 0;  // table position, kept from one score to the next
    for (int j = 0; j < ncat; j++) {
        const double e = eq[j];
        if (e <= raw[0]) {
            essu[j] = ss[0];
        } else if (e >= raw[last]) {
            essu[j] = ss[last];
        } else if (std::isnan(e)) {
            essu[j] = e;
        } else {
            // Equated scores normally rise with j, so the search goes on from
            // where the previous score stopped; it steps back only for a
            // score below the previous one.
            while (t > 1 && e < raw[t - 1]) t--;
            while (t <= last && e >= raw[t]) t++;
            essu[j] = ss[t - 1] + (ss[t] - ss[t - 1]) * (e - raw[t - 1]) / (raw[t] - raw[t - 1]);
        }
    }

    if (ss_digit == 0) {
        for (int j = 0; j < ncat; j++) essr[j] = essu[j];
        return;
    }
    const double p = std::pow(10.0, ss_digit - 1);
    for (int j = 0; j < ncat; j++) essr[j] = detail::round_scale_score(essu[j], p, ss_low, ss_high);
}

}  // namespace

double detail::round_scale_score(double u, double p, int ss_low, int ss_high)
{
    double v = std::trunc(u / p + 0.5) * p;
    if (v < ss_low) v = ss_low;
    if (v > ss_high) v = ss_high;
    return v;
}

void ReadRawToSSConvTable(const char* fname, double minp, double maxp, double incp,
                          Matrix<double>& yct)
{
    detail::check_scale("ReadRawToSSConvTable",
                        "the raw-score scale of the conversion table (minp, maxp, incp)", minp,
                        maxp, incp);
    read_table(fname, minp, maxp, incp, yct);
}

void ess_convert(double min, double max, double inc, double minp, double maxp, double incp,
                 const double* eq, const Matrix<double>& yct, int ss_digit, int ss_low, int ss_high,
                 double* essu, double* essr)
{
    const char* who = "ess_convert";
    detail::check_scale(who, "the scale of X (min, max, inc)", min, max, inc);
    check_table(who, minp, maxp, incp, yct);
    check_rounding(who, ss_digit, ss_low, ss_high);
    detail::require_pointer(who, "eq", eq);
    detail::require_pointer(who, "essu", essu);
    detail::require_pointer(who, "essr", essr);
    convert(min, max, inc, minp, maxp, incp, eq, yct, ss_digit, ss_low, ss_high, essu, essr);
}

void RawToSSConvTable(const double* raw, const double* ss, int nrows, double minp, double maxp,
                      double incp, Matrix<double>& yct)
{
    const char* who = "RawToSSConvTable";
    detail::check_scale(who, "the raw-score scale of the conversion table (minp, maxp, incp)", minp,
                        maxp, incp);
    detail::require_pointer(who, "raw", raw);
    detail::require_pointer(who, "ss", ss);
    const int ncat_p = nscores(maxp, minp, incp);
    const int rows = ncat_p + 2;
    if (nrows != rows)
        detail::fatal_format("RawToSSConvTable: the conversion table has %d rows, but the raw "
                             "scores %g to %g by %g need %d (one per score and one below and "
                             "above them)",
                             nrows, minp, maxp, incp, rows);
    for (int i = 0; i < rows; i++) {
        if (!std::isfinite(raw[i]) || !std::isfinite(ss[i]))
            detail::fatal_format("RawToSSConvTable: row %d of the conversion table (%g, %g) is "
                                 "not a pair of numbers",
                                 i + 1, raw[i], ss[i]);
        if (i > 0 && raw[i] < raw[i - 1])
            detail::fatal_format("RawToSSConvTable: raw score %g in row %d is lower than the raw "
                                 "score %g before it",
                                 raw[i], i + 1, raw[i - 1]);
    }
    if (yct.rows() != 2 || yct.cols() != rows) yct.assign(2, rows, 0.0);
    for (int i = 0; i < rows; i++) {
        yct[0][i] = raw[i];
        yct[1][i] = ss[i];
    }
    const int off = first_off_grid(yct, minp, incp, ncat_p);
    if (off > 0)
        detail::fatal_format(
            "RawToSSConvTable: raw score %g in row %d should be %g, raw score %d of the scale %g "
            "to %g by %g: the table lists minp - incp/2, every raw score from minp to maxp, "
            "then maxp + incp/2",
            yct[0][off], off + 1, index_score(off - 1, minp, incp), off, minp, maxp, incp);
}

namespace {

// Wrapper_ESS with the table of the actual-data call (bootrep 0) filled by
// fill_table(minp, maxp, incp, yct); replications reuse the stored table.
template <class FillTable>
void equated_scale_scores(INALL* inall, const RAWEQ_RESULTS* r, double minp, double maxp,
                          double incp, const char* yct_file, int ss_digit, int ss_low,
                          int ss_high, SSEQ_RESULTS* s, FillTable fill_table)
{
    const char* who = "Wrapper_ESS";
    detail::require_equating_settings(who, inall, false);
    detail::require_pointer(who, "r", r);
    detail::require_pointer(who, "s", s);
    detail::require_pointer(who, "yct_file", yct_file);
    detail::check_scale(who, "the raw-score scale of the conversion table (minp, maxp, incp)", minp,
                        maxp, incp);
    check_rounding(who, ss_digit, ss_low, ss_high);
    inall->minp = minp;
    inall->maxp = maxp;
    inall->incp = incp;
    // Replications pass the stored name itself: assigning only a changed name
    // keeps them free of allocation.
    if (inall->yct_file != yct_file) {
        std::string name(yct_file);  // yct_file may point into the stored name
        inall->yct_file = std::move(name);
    }
    inall->ss_digit = ss_digit;
    inall->ss_low = ss_low;
    inall->ss_high = ss_high;

    // The table is read on the actual-data call; replications reuse it.
    const int ncat_p = nscores(maxp, minp, incp);
    double ylo = 0.0, yhi = 0.0;
    std::string yfile;
    if (inall->bootrep == 0 && y_scale(inall, &ylo, &yhi, &yfile) &&
        (minp > ylo + kGridTolerance * incp || maxp < yhi - kGridTolerance * incp))
        detail::fatal_format(
            "\n%s: the conversion table is for raw scores %g to %g, but Y (from %s) has raw "
            "scores %g to %g: equated scores beyond the table would all take the scale score of "
            "its end",
            who, minp, maxp, yfile.c_str(), ylo, yhi);
    if (inall->bootrep == 0) {
        inall->yct.assign(2, ncat_p + 2, 0.0);
        fill_table(minp, maxp, incp, inall->yct);
    } else if (inall->yct.rows() != 2 || inall->yct.cols() != ncat_p + 2) {
        detail::fatal_format("\nWrapper_ESS: replication %d needs the conversion table that the "
                             "call with bootrep 0 reads, but the INALL holds none for raw scores "
                             "%g to %g by %g",
                             inall->bootrep, minp, maxp, incp);
    }

    const int nmeth = inall->nmeth;
    const int ncat = nscores(inall->max, inall->min, inall->inc);
    if (r->eraw.rows() < nmeth || r->eraw.cols() < ncat)
        detail::fatal_format("Wrapper_ESS(): the equated raw scores hold %d method(s) x %d "
                             "score(s), but the equating settings call for %d x %d",
                             r->eraw.rows(), r->eraw.cols(), nmeth, ncat);

    // Sized on the actual-data call and the first replication, reused later.
    const bool sized = detail::holds(s->essu, nmeth, ncat) && detail::holds(s->essr, nmeth, ncat) &&
                       detail::holds(s->umts, nmeth, 4) && detail::holds(s->rmts, nmeth, 4);
    if (detail::size_at_replication("Wrapper_ESS", "scale-score record", inall->bootrep, sized,
                                    "%d method(s) x %d score(s)", nmeth, ncat)) {
        s->essu.assign(nmeth, ncat, 0.0);
        s->essr.assign(nmeth, ncat, 0.0);
        s->umts.assign(nmeth, 4, 0.0);
        s->rmts.assign(nmeth, 4, 0.0);
    }

    for (int k = 0; k < nmeth; k++)
        convert(inall->min, inall->max, inall->inc, minp, maxp, incp, r->eraw[k], inall->yct,
                ss_digit, ss_low, ss_high, s->essu[k], s->essr[k]);

    if (!inall->xfd) return;
    for (int k = 0; k < nmeth; k++) {
        freq_moments(inall->min, inall->max, inall->inc, s->essu[k], inall->xfd, s->umts[k]);
        freq_moments(inall->min, inall->max, inall->inc, s->essr[k], inall->xfd, s->rmts[k]);
    }
}

}  // namespace

void Wrapper_ESS(INALL* inall, const RAWEQ_RESULTS* r, double minp, double maxp, double incp,
                 const char* yct_file, int ss_digit, int ss_low, int ss_high, SSEQ_RESULTS* s)
{
    equated_scale_scores(inall, r, minp, maxp, incp, yct_file, ss_digit, ss_low, ss_high, s,
                         [inall](double lo, double hi, double by, Matrix<double>& yct) {
                             read_table(inall->yct_file.c_str(), lo, hi, by, yct);
                         });
}

void Wrapper_ESS(INALL* inall, const RAWEQ_RESULTS* r, double minp, double maxp, double incp,
                 const double* yct_raw, const double* yct_ss, int yct_rows, const char* yct_name,
                 int ss_digit, int ss_low, int ss_high, SSEQ_RESULTS* s)
{
    equated_scale_scores(inall, r, minp, maxp, incp, yct_name, ss_digit, ss_low, ss_high, s,
                         [=](double lo, double hi, double by, Matrix<double>& yct) {
                             RawToSSConvTable(yct_raw, yct_ss, yct_rows, lo, hi, by, yct);
                         });
}

}  // namespace scorelink
