// Setting up and completing the statistics records USTATS and BSTATS: the
// steps that the readers and the bootstrap's resamples share.
#include <cmath>

#include "core/support.hpp"

namespace scorelink::detail {

// Carries a statistics record from an empty shell to finished results. A setup function stores the
// scale and sizes the arrays, the caller counts persons into the frequencies, and a complete
// function derives the cumulative, relative and percentile-rank columns and the moments. Setup
// must come first, because completion writes into those arrays by index. Both complete functions
// compare the person count found in the frequencies with the caller's own and end the program if
// they differ. The bivariate record runs the margin steps once per variable, then adds covariance,
// correlation and cell proportions.
void size_margin(int ncat, std::vector<int>& fd, std::vector<double>& dfd, std::vector<int>& cumfd,
                 std::vector<double>& rfd, std::vector<double>& crfd, std::vector<double>& prd)
{
    // A negative count becomes 0 here; cast directly, it would turn into a huge size.
    const std::size_t n = ncat > 0 ? static_cast<std::size_t>(ncat) : 0;
    size_vector(fd, n);
    size_vector(dfd, n);
    size_vector(cumfd, n);
    size_vector(rfd, n);
    size_vector(crfd, n);
    size_vector(prd, n);
}

// The length of fd decides how many scores are worked through, so the other vectors must already
// be at least that long. The return value is the person count, which callers store as n.
int complete_margin(double min, double max, double inc, const std::vector<int>& fd, double total,
                    std::vector<double>& dfd, std::vector<int>& cumfd, std::vector<double>& rfd,
                    std::vector<double>& crfd, std::vector<double>& prd, double* mts)
{
    const int ncat = static_cast<int>(fd.size());
    for (int i = 0; i < ncat; i++) {
        // Running sum: frequencies 2, 0, 3 give 2, 2, 5. The first score has no predecessor to
        // read.
        cumfd[i] = (i == 0 ? 0 : cumfd[i - 1]) + fd[i];
        dfd[i] = fd[i];
    }
    frequencies_to_ranks(min, max, inc, ncat, fd.data(), total, rfd.data(), crfd.data(),
                         prd.data());
    return freq_moments(min, max, inc, nullptr, fd.data(), mts);
}

// Scans inward from each end to the first nonzero frequency. With min 0, inc 1 and frequencies 0,
// 2, 0, 5, 0 it gives lo = 1 and hi = 3. If all frequencies are 0, the starting values stay and lo
// exceeds hi.
void occupied_range(const std::vector<int>& fd, double min, double inc, double* lo, double* hi)
{
    const int ncat = static_cast<int>(fd.size());
    *lo = 10000.0;
    *hi = -10000.0;
    for (int i = 0; i < ncat; i++)
        if (fd[i] != 0) {
            *lo = index_score(i, min, inc);
            break;
        }
    for (int i = ncat - 1; i >= 0; i--)
        if (fd[i] != 0) {
            *hi = index_score(i, min, inc);
            break;
        }
}

// Leaves data_min, data_max, n and mts unset: the readers store the first two, complete_ustats the
// others.
void setup_ustats(USTATS* s, const char* filename, const ScoreVariable& v)
{
    s->filename = filename;
    s->varid = v.id;
    s->min = v.min;
    s->max = v.max;
    s->inc = v.inc;
    s->ncat = v.ncat;
    size_margin(s->ncat, s->fd, s->dfd, s->cumfd, s->rfd, s->crfd, s->prd);
}

void complete_ustats(USTATS* s, long total, const char* mismatch)
{
    s->n = complete_margin(s->min, s->max, s->inc, s->fd, static_cast<double>(total), s->dfd,
                           s->cumfd, s->rfd, s->crfd, s->prd, s->mts);
    if (s->n != total)
        fatal_detail(mismatch, "The frequencies of %s count %d persons, but %ld were counted",
                     s->filename.c_str(), s->n, total);
}

void setup_bstats(BSTATS* b, const char* filename, const ScoreVariable& v1, const ScoreVariable& v2)
{
    b->filename = filename;
    b->varid1 = v1.id;
    b->min1 = v1.min;
    b->max1 = v1.max;
    b->inc1 = v1.inc;
    b->ncat1 = v1.ncat;
    b->varid2 = v2.id;
    b->min2 = v2.min;
    b->max2 = v2.max;
    b->inc2 = v2.inc;
    b->ncat2 = v2.ncat;
    size_margin(b->ncat1, b->fd1, b->dfd1, b->cumfd1, b->rfd1, b->crfd1, b->prd1);
    size_margin(b->ncat2, b->fd2, b->dfd2, b->cumfd2, b->rfd2, b->crfd2, b->prd2);
    // Rows follow variable 1 and columns variable 2. The zeros matter because ReadRawGet_BSTATS
    // adds persons with ++.
    b->bfd.assign(b->ncat1, b->ncat2, 0);
    b->dbfd.assign(b->ncat1, b->ncat2, 0.0);
    b->bp12.assign(b->ncat1, b->ncat2, 0.0);
}

void complete_bstats(BSTATS* b, int n, double cross, const char* mismatch)
{
    b->n = complete_margin(b->min1, b->max1, b->inc1, b->fd1, n, b->dfd1, b->cumfd1, b->rfd1,
                           b->crfd1, b->prd1, b->mts1);
    if (b->n != n)
        fatal_detail(mismatch, "The frequencies of variable 1 of %s count %d persons, not %d",
                     b->filename.c_str(), b->n, n);
    b->n = complete_margin(b->min2, b->max2, b->inc2, b->fd2, n, b->dfd2, b->cumfd2, b->rfd2,
                           b->crfd2, b->prd2, b->mts2);
    if (b->n != n)
        fatal_detail(mismatch, "The frequencies of variable 2 of %s count %d persons, not %d",
                     b->filename.c_str(), b->n, n);

    // Mean product minus product of means, with divisor n. Pairs (1,2) and (3,4) give cross = 14,
    // so 14/2 - 2*3 = 1.
    b->cov12 = cross / b->n - b->mts1[0] * b->mts2[0];
    b->corr12 = b->cov12 / (b->mts1[1] * b->mts2[1]);
    for (int i = 0; i < b->ncat1; i++)
        for (int j = 0; j < b->ncat2; j++) {
            b->bp12[i][j] = static_cast<double>(b->bfd[i][j]) / b->n;
            b->dbfd[i][j] = b->bfd[i][j];
        }
}

// Sums the product of the two scores over all persons of a table. The quick way multiplies by the
// cell count; it is kept only where it must equal adding person by person.
double table_cross_products(const BSTATS* b, const Matrix<int>& counts)
{
    // count * product per cell, in the same pass that finds whether every
    // product is a whole number and how large the sum can get.
    bool whole = true;
    double size = 0.0, cross = 0.0;
    for (int i = 0; i < b->ncat1 && whole; i++)
        for (int j = 0; j < b->ncat2; j++) {
            const int m = counts[i][j];
            if (m == 0) continue;
            const double p = index_score(i, b->min1, b->inc1) * index_score(j, b->min2, b->inc2);
            // One fractional product in an occupied cell abandons the quick pass: the break leaves
            // this row, and the outer condition stops the rest.
            if (p != std::trunc(p)) {
                whole = false;
                break;
            }
            size += m * std::fabs(p);
            if (m > 0) cross += m * p;
        }
    // Whole numbers up to 2^52 are exact in a double, so no rounding can separate the two ways of
    // summing.
    if (whole && size <= 0x1p52) return cross;
    // Otherwise each person in turn.
    cross = 0.0;
    for (int i = 0; i < b->ncat1; i++)
        for (int j = 0; j < b->ncat2; j++) {
            const int m = counts[i][j];
            if (m <= 0) continue;
            const double p = index_score(i, b->min1, b->inc1) * index_score(j, b->min2, b->inc2);
            // Repeated addition can round differently from one multiplication: ten additions of
            // 0.1 do not give exactly 1.
            for (int t = 0; t < m; t++) cross += p;
        }
    return cross;
}

}  // namespace scorelink::detail
