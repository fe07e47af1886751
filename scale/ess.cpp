// Raw-to-scale conversion: the conversion table, interpolation of equated
// raw scores, rounding and limits, and the wrapper over all methods.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "core/support.hpp"
#include "scale/support.hpp"
#include "scorelink/scale.hpp"

namespace scorelink {

void ReadRawToSSConvTable(const char* fname, double minp, double maxp, double incp,
                          Matrix<double>& yct)
{
    const int ncat_p = nscores(maxp, minp, incp);
    if (ncat_p < 1)
        detail::fatal_format("The raw-score scale of the conversion table in %s (min %g, max %g, "
                             "inc %g) holds no scores",
                             fname, minp, maxp, incp);
    const int rows = ncat_p + 2;
    if (yct.rows() != 2 || yct.cols() != rows) yct.assign(2, rows, 0.0);

    std::FILE* f = detail::open_or_die(fname, "r");
    detail::LineFields lines(f, fname);
    for (int i = 0; i < rows; i++) {
        if (!lines.next()) {
            std::fclose(f);
            fatal_exit("end-of-file encountered before expected in ReadRawToSSConvTable()");
        }
        const double raw = lines.real(1);
        const double ss = lines.real(2);
        // Interpolation needs the raw scores in increasing order.
        if (i > 0 && raw < yct[0][i - 1])
            detail::fatal_format("In file %s, line %d: raw score %g is lower than the raw score "
                                 "%g before it",
                                 fname, lines.line(), raw, yct[0][i - 1]);
        yct[0][i] = raw;
        yct[1][i] = ss;
    }
    std::fclose(f);
}

void ess_convert(double min, double max, double inc, double minp, double maxp, double incp,
                 const double* eq, const Matrix<double>& yct, int ss_digit, int ss_low,
                 int ss_high, double* essu, double* essr)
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

double detail::round_scale_score(double u, double p, int ss_low, int ss_high)
{
    double v = std::trunc(u / p + 0.5) * p;
    if (v < ss_low) v = ss_low;
    if (v > ss_high) v = ss_high;
    return v;
}

void Wrapper_ESS(INALL* inall, const RAWEQ_RESULTS* r, double minp, double maxp, double incp,
                 const char* yct_file, int ss_digit, int ss_low, int ss_high, SSEQ_RESULTS* s)
{
    detail::require_equating_settings("Wrapper_ESS", inall, false);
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
    if (inall->bootrep == 0) {
        inall->yct.assign(2, ncat_p + 2, 0.0);
        ReadRawToSSConvTable(inall->yct_file.c_str(), minp, maxp, incp, inall->yct);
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
    char purpose[64];
    std::snprintf(purpose, sizeof purpose, "%d method(s) x %d score(s)", nmeth, ncat);
    if (detail::size_at_replication("Wrapper_ESS", "scale-score record", purpose, inall->bootrep,
                                    sized)) {
        s->essu.assign(nmeth, ncat, 0.0);
        s->essr.assign(nmeth, ncat, 0.0);
        s->umts.assign(nmeth, 4, 0.0);
        s->rmts.assign(nmeth, 4, 0.0);
    }

    for (int k = 0; k < nmeth; k++)
        ess_convert(inall->min, inall->max, inall->inc, minp, maxp, incp, r->eraw[k], inall->yct,
                    ss_digit, ss_low, ss_high, s->essu[k], s->essr[k]);

    if (!inall->xfd) return;
    for (int k = 0; k < nmeth; k++) {
        freq_moments(inall->min, inall->max, inall->inc, s->essu[k], inall->xfd, s->umts[k]);
        freq_moments(inall->min, inall->max, inall->inc, s->essr[k], inall->xfd, s->rmts[k]);
    }
}

}  // namespace scorelink
