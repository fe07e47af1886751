// Parametric resamples of fitted distributions and the bootstrap driver.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/support.hpp"
#include "scorelink/boot.hpp"
#include "scorelink/equate.hpp"
#include "scorelink/scale.hpp"

namespace scorelink {

namespace {

// Counts of n persons drawn from the cumulative proportions cum[0..k-1]:
// each person goes to the first category whose proportion exceeds the
// draw; a draw above all of them places nobody.
void draw_counts(const double* cum, int k, int n, int* seed, std::vector<double>& counts)
{
    counts.assign(static_cast<std::size_t>(k), 0.0);
    for (int i = 0; i < n; i++) {
        const double u = uniform_draw(seed);
        const double* at = std::upper_bound(cum, cum + k, u);
        if (at != cum + k) counts[at - cum] += 1.0;
    }
}

// Cumulative proportions of counts over n persons and the percentile ranks
// of the locations 0..k-1.
void cumulate_counts(const std::vector<double>& counts, int n, std::vector<double>& crfd,
                     std::vector<double>& prd)
{
    const int k = static_cast<int>(counts.size());
    crfd.resize(counts.size());
    prd.resize(counts.size());
    double c = 0.0;
    for (int i = 0; i < k; i++) {
        c += counts[i] / n;
        crfd[i] = c;
    }
    for (int i = 0; i < k; i++) prd[i] = pr_of_score(0, k - 1, 1, crfd.data(), i);
}

// Margins of a table of counts: frequencies, relative and cumulative
// relative frequencies and percentile ranks on the location scale.
void margin_of(const std::vector<double>& fd, int n, std::vector<double>& density,
               std::vector<double>& crfd, std::vector<double>& prd)
{
    const int k = static_cast<int>(fd.size());
    density.resize(fd.size());
    for (int i = 0; i < k; i++) density[i] = fd[i] / n;
    crfd.resize(fd.size());
    prd.resize(fd.size());
    cumulate_rfd(0, k - 1, 1, density.data(), crfd.data());
    for (int i = 0; i < k; i++) prd[i] = pr_of_score(0, k - 1, 1, crfd.data(), i);
}

// The records of one replication, sized on replication 1 and reused.
struct Replication {
    USTATS x, y;
    BSTATS xv, yv, xy;
    BB_FIT bbx, bby;
    ULL_FIT ullx, ully;
    BLL_FIT bllxv, bllyv, bllxy;
    RAWEQ_RESULTS r;
    SSEQ_RESULTS s;
};

// One replication's resampling and equating, by design and smoothing.
void replicate(INALL* inall, int rep, int* seed, Replication& b)
{
    const char design = inall->design, smooth = inall->smooth, method = inall->method;
    if (design == 'R' && smooth == 'N') {
        Boot_USTATS(inall->x, seed, rep, &b.x);
        Boot_USTATS(inall->y, seed, rep, &b.y);
        Wrapper_RGEquate('R', method, 'N', &b.x, &b.y, rep, inall, &b.r);
    } else if (design == 'S' && smooth == 'N') {
        Boot_BSTATS(inall->xy, seed, rep, &b.xy);
        Wrapper_SGEquate('S', method, 'N', &b.xy, rep, inall, &b.r);
    } else if (design == 'C' && smooth == 'N') {
        Boot_BSTATS(inall->xv, seed, rep, &b.xv);
        Boot_BSTATS(inall->yv, seed, rep, &b.yv);
        Wrapper_CGEquate('C', method, 'N', inall->w1, inall->anchor, inall->rv1, inall->rv2,
                         &b.xv, &b.yv, rep, inall, &b.r);
    } else if (design == 'R' && smooth == 'B') {
        boot_bb_fit(inall->bbx, seed, rep, &b.bbx);
        boot_bb_fit(inall->bby, seed, rep, &b.bby);
        Wrapper_RGBetaBin('R', 'E', 'B', inall->x, inall->y, &b.bbx, &b.bby, rep, inall, &b.r);
    } else if (design == 'R' && smooth == 'L') {
        boot_ull_fit(inall->ullx, seed, rep, &b.ullx);
        boot_ull_fit(inall->ully, seed, rep, &b.ully);
        Wrapper_RGLogLin('R', 'E', 'L', inall->x, inall->y, &b.ullx, &b.ully, rep, inall, &b.r);
    } else if (design == 'S' && smooth == 'L') {
        boot_bll_fit(inall->bllxy, seed, rep, &b.bllxy);
        Wrapper_SGLogLin('S', 'E', 'L', inall->xy, &b.bllxy, rep, inall, &b.r);
    } else if (design == 'C' && smooth == 'L') {
        boot_bll_fit(inall->bllxv, seed, rep, &b.bllxv);
        boot_bll_fit(inall->bllyv, seed, rep, &b.bllyv);
        Wrapper_CGLogLin('C', method, 'L', inall->w1, inall->anchor, inall->rv1, inall->rv2,
                         inall->xv, inall->yv, &b.bllxv, &b.bllyv, rep, inall, &b.r);
    }
}

bool resampled(char design, char smooth)
{
    switch (smooth) {
    case 'N':
        return design == 'R' || design == 'S' || design == 'C';
    case 'B':
        return design == 'R';
    case 'L':
        return design == 'R' || design == 'S' || design == 'C';
    default:
        return false;
    }
}

void add_replication(const Matrix<double>& values, int nmeth, int ncat, Matrix<double>& sum,
                     Matrix<double>& sumsq)
{
    for (int k = 0; k < nmeth; k++)
        for (int j = 0; j < ncat; j++) {
            sum[k][j] += values[k][j];
            sumsq[k][j] += values[k][j] * values[k][j];
        }
}

// Turns the sums into means and standard errors and forms the average
// standard error weighted by the X frequencies. When all_variances is false
// only the variances above the threshold enter the average.
void finish(const INALL* inall, int ncat, Matrix<double>& mean, Matrix<double>& bse,
            std::vector<double>& ave, bool all_variances)
{
    const double nb = inall->nboot;
    for (int k = 0; k < inall->nmeth; k++) {
        for (int j = 0; j < ncat; j++) {
            mean[k][j] /= nb;
            const double v = (bse[k][j] / nb - mean[k][j] * mean[k][j]) * nb / (nb - 1.0);
            const bool positive = v > 0.00001;
            if (all_variances || positive) ave[k] += inall->xfd[j] * v;
            bse[k][j] = positive ? std::sqrt(v) : 0.0;
        }
        ave[k] = std::sqrt(ave[k] / inall->n);
    }
}

}  // namespace

void boot_bb_fit(const BB_FIT* fit, int* seed, int rep, BB_FIT* fb)
{
    if (rep <= 1 || fb->crfd.size() != fit->crfd.size()) {
        fb->nitems = fit->nitems;
        fb->n = fit->n;
        fb->nparm = fit->nparm;
        fb->lordk = fit->lordk;
    }
    std::vector<double> counts;
    draw_counts(fit->crfd.data(), fit->nitems + 1, fit->n, seed, counts);
    cumulate_counts(counts, fit->n, fb->crfd, fb->prd);
}

void boot_ull_fit(const ULL_FIT* fit, int* seed, int rep, ULL_FIT* fb)
{
    if (rep <= 1 || fb->crfd.size() != fit->crfd.size()) {
        fb->n = fit->n;
        fb->ns = fit->ns;
        fb->min = fit->min;
        fb->inc = fit->inc;
        fb->c = fit->c;
    }
    std::vector<double> counts;
    draw_counts(fit->crfd.data(), fit->ns, fit->n, seed, counts);
    cumulate_counts(counts, fit->n, fb->crfd, fb->prd);
}

void boot_bll_fit(const BLL_FIT* fit, int* seed, int rep, BLL_FIT* fb)
{
    const int nsx = fit->nsx, nsv = fit->nsv, n = fit->n;
    if (rep <= 1 || fb->bfd.rows() != nsx || fb->bfd.cols() != nsv) {
        fb->anchor = fit->anchor;
        fb->n = n;
        fb->nsx = nsx;
        fb->minx = fit->minx;
        fb->incx = fit->incx;
        fb->nsv = nsv;
        fb->minv = fit->minv;
        fb->incv = fit->incv;
        fb->ns = fit->ns;
        fb->bfd.assign(nsx, nsv, 0.0);
        fb->bdensity.assign(nsx, nsv, 0.0);
        fb->fd_x.assign(nsx, 0.0);
        fb->fd_v.assign(nsv, 0.0);
    }
    std::vector<double> counts;
    draw_counts(fit->cum_bdensity.data(), nsx * nsv, n, seed, counts);
    std::fill(fb->fd_x.begin(), fb->fd_x.end(), 0.0);
    std::fill(fb->fd_v.begin(), fb->fd_v.end(), 0.0);
    for (int i = 0; i < nsx; i++)
        for (int j = 0; j < nsv; j++) {
            const double c = counts[static_cast<std::size_t>(i) * nsv + j];
            fb->bfd[i][j] = c;
            fb->bdensity[i][j] = c / n;
            fb->fd_x[i] += c;
            fb->fd_v[j] += c;
        }
    margin_of(fb->fd_x, n, fb->density_x, fb->crfd_x, fb->prd_x);
    margin_of(fb->fd_v, n, fb->density_v, fb->crfd_v, fb->prd_v);
}

void Wrapper_BootLoop(INALL* inall, int nboot, int* seed, BOOT_RAW_SE* braw, BOOT_SS_SE* bss)
{
    if (!resampled(inall->design, inall->smooth))
        detail::fatal_format(
            "\nWrapper_BootLoop: no bootstrap is available for design '%c' with smoothing '%c'",
            inall->design, inall->smooth);

    const int nmeth = inall->nmeth;
    const int ncat = nscores(inall->max, inall->min, inall->inc);
    inall->nboot = nboot;
    braw->mean.assign(nmeth, ncat, 0.0);
    braw->bse.assign(nmeth, ncat, 0.0);
    braw->ave_bse.assign(static_cast<std::size_t>(nmeth), 0.0);
    if (bss) {
        bss->meanu.assign(nmeth, ncat, 0.0);
        bss->bseu.assign(nmeth, ncat, 0.0);
        bss->ave_bseu.assign(static_cast<std::size_t>(nmeth), 0.0);
        bss->meanr.assign(nmeth, ncat, 0.0);
        bss->bser.assign(nmeth, ncat, 0.0);
        bss->ave_bser.assign(static_cast<std::size_t>(nmeth), 0.0);
    }

    const std::string yct_file = inall->yct_file;  // Wrapper_ESS stores it again
    Replication b;
    for (int rep = 1; rep <= nboot; rep++) {
        inall->bootrep = rep;
        replicate(inall, rep, seed, b);
        add_replication(b.r.eraw, nmeth, ncat, braw->mean, braw->bse);
        if (bss) {
            Wrapper_ESS(inall, &b.r, inall->minp, inall->maxp, inall->incp,
                        yct_file.c_str(), inall->ss_digit, inall->ss_low, inall->ss_high,
                        &b.s);
            add_replication(b.s.essu, nmeth, ncat, bss->meanu, bss->bseu);
            if (inall->ss_digit > 0) add_replication(b.s.essr, nmeth, ncat, bss->meanr, bss->bser);
        }
    }

    finish(inall, ncat, braw->mean, braw->bse, braw->ave_bse, true);
    if (bss) {
        finish(inall, ncat, bss->meanu, bss->bseu, bss->ave_bseu, false);
        if (inall->ss_digit > 0) finish(inall, ncat, bss->meanr, bss->bser, bss->ave_bser, false);
    }
    inall->bootrep = 0;
}

}  // namespace scorelink
