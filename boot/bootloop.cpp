// Parametric resamples of fitted distributions and the bootstrap driver.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "smooth/support.hpp"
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

// The cumulative proportions crfd and percentile ranks prd of the counts of
// n persons over the locations 0 .. k - 1 (counts become proportions).
void rank_counts(std::vector<double>& counts, int n, double* crfd, double* prd)
{
    const int k = static_cast<int>(counts.size());
    detail::frequencies_to_ranks(0, k - 1, 1, k, counts.data(), n, counts.data(), crfd, prd);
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

// One replication of each equating the bootstrap knows: resampling of the
// data (or the fits) the settings name, then the same wrapper as on the
// actual data, with this replication's number, into the replication's
// results.
void replicate_rg(INALL* inall, int rep, int* seed, Replication& b)
{
    Boot_USTATS(inall->x, seed, rep, &b.x);
    Boot_USTATS(inall->y, seed, rep, &b.y);
    Wrapper_RGEquate('R', inall->method, 'N', &b.x, &b.y, rep, inall, &b.r);
}

void replicate_sg(INALL* inall, int rep, int* seed, Replication& b)
{
    Boot_BSTATS(inall->xy, seed, rep, &b.xy);
    Wrapper_SGEquate('S', inall->method, 'N', &b.xy, rep, inall, &b.r);
}

void replicate_cg(INALL* inall, int rep, int* seed, Replication& b)
{
    Boot_BSTATS(inall->xv, seed, rep, &b.xv);
    Boot_BSTATS(inall->yv, seed, rep, &b.yv);
    Wrapper_CGEquate('C', inall->method, 'N', inall->w1, inall->anchor, inall->rv1, inall->rv2,
                     &b.xv, &b.yv, rep, inall, &b.r);
}

void replicate_rg_betabin(INALL* inall, int rep, int* seed, Replication& b)
{
    boot_bb_fit(inall->bbx, seed, rep, &b.bbx);
    boot_bb_fit(inall->bby, seed, rep, &b.bby);
    Wrapper_RGBetaBin('R', 'E', 'B', inall->x, inall->y, &b.bbx, &b.bby, rep, inall, &b.r);
}

void replicate_rg_loglin(INALL* inall, int rep, int* seed, Replication& b)
{
    boot_ull_fit(inall->ullx, seed, rep, &b.ullx);
    boot_ull_fit(inall->ully, seed, rep, &b.ully);
    Wrapper_RGLogLin('R', 'E', 'L', inall->x, inall->y, &b.ullx, &b.ully, rep, inall, &b.r);
}

void replicate_sg_loglin(INALL* inall, int rep, int* seed, Replication& b)
{
    boot_bll_fit(inall->bllxy, seed, rep, &b.bllxy);
    Wrapper_SGLogLin('S', 'E', 'L', inall->xy, &b.bllxy, rep, inall, &b.r);
}

void replicate_cg_loglin(INALL* inall, int rep, int* seed, Replication& b)
{
    boot_bll_fit(inall->bllxv, seed, rep, &b.bllxv);
    boot_bll_fit(inall->bllyv, seed, rep, &b.bllyv);
    Wrapper_CGLogLin('C', inall->method, 'L', inall->w1, inall->anchor, inall->rv1, inall->rv2,
                     inall->xv, inall->yv, &b.bllxv, &b.bllyv, rep, inall, &b.r);
}

// The designs and smoothings the bootstrap resamples: a bootstrappable
// equating adds a row. Within a replication the draws follow the order of
// the resampling steps of its function.
struct Bootstrappable {
    char design;
    char smooth;
    void (*replicate)(INALL* inall, int rep, int* seed, Replication& b);
};

const Bootstrappable kBootstrappable[] = {
    {'R', 'N', replicate_rg},         {'S', 'N', replicate_sg},
    {'C', 'N', replicate_cg},         {'R', 'B', replicate_rg_betabin},
    {'R', 'L', replicate_rg_loglin},  {'S', 'L', replicate_sg_loglin},
    {'C', 'L', replicate_cg_loglin},
};

const Bootstrappable* find_bootstrappable(char design, char smooth)
{
    for (const Bootstrappable& b : kBootstrappable)
        if (b.design == design && b.smooth == smooth) return &b;
    return nullptr;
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

namespace {

// A copy of a univariate fit of k categories by the replication rule: true
// when it is (re)sized now, its cumulative proportions and percentile ranks
// zeroed; on later replications it must hold them for the same fit (same).
bool size_fit_copy(const char* who, int rep, bool same, int k, std::vector<double>& crfd,
                   std::vector<double>& prd)
{
    const bool sized = same && static_cast<int>(crfd.size()) == k &&
                       static_cast<int>(prd.size()) == k;
    char purpose[48];
    std::snprintf(purpose, sizeof purpose, "%d score categories", k);
    if (!detail::size_at_replication(who, "resampled fit", purpose, rep, sized)) return false;
    crfd.assign(static_cast<std::size_t>(k), 0.0);
    prd.assign(static_cast<std::size_t>(k), 0.0);
    return true;
}

// n persons drawn from the cumulative proportions cum of k categories into
// the copy's cumulative proportions and percentile ranks.
void resample_fit(const double* cum, int k, int n, int* seed, std::vector<double>& crfd,
                  std::vector<double>& prd)
{
    std::vector<double> counts;
    draw_counts(cum, k, n, seed, counts);
    rank_counts(counts, n, crfd.data(), prd.data());
}

}  // namespace

void boot_bb_fit(const BB_FIT* fit, int* seed, int rep, BB_FIT* fb)
{
    const int k = fit->nitems + 1;
    if (size_fit_copy("boot_bb_fit", rep, fb->nitems == fit->nitems, k, fb->crfd, fb->prd)) {
        fb->nitems = fit->nitems;
        fb->n = fit->n;
        fb->nparm = fit->nparm;
        fb->lordk = fit->lordk;
    }
    resample_fit(fit->crfd.data(), k, fit->n, seed, fb->crfd, fb->prd);
}

void boot_ull_fit(const ULL_FIT* fit, int* seed, int rep, ULL_FIT* fb)
{
    if (size_fit_copy("boot_ull_fit", rep, fb->ns == fit->ns, fit->ns, fb->crfd, fb->prd)) {
        fb->n = fit->n;
        fb->ns = fit->ns;
        fb->min = fit->min;
        fb->inc = fit->inc;
        fb->c = fit->c;
    }
    resample_fit(fit->crfd.data(), fit->ns, fit->n, seed, fb->crfd, fb->prd);
}

void boot_bll_fit(const BLL_FIT* fit, int* seed, int rep, BLL_FIT* fb)
{
    const int nsx = fit->nsx, nsv = fit->nsv, n = fit->n;
    const auto margin_sized = [](const std::vector<double>& v, int k) {
        return static_cast<int>(v.size()) == k;
    };
    const bool sized = fb->nsx == nsx && fb->nsv == nsv && fb->bfd.rows() == nsx &&
                       fb->bfd.cols() == nsv && fb->bdensity.rows() == nsx &&
                       fb->bdensity.cols() == nsv && margin_sized(fb->fd_x, nsx) &&
                       margin_sized(fb->density_x, nsx) && margin_sized(fb->crfd_x, nsx) &&
                       margin_sized(fb->prd_x, nsx) && margin_sized(fb->fd_v, nsv) &&
                       margin_sized(fb->density_v, nsv) && margin_sized(fb->crfd_v, nsv) &&
                       margin_sized(fb->prd_v, nsv);
    char purpose[48];
    std::snprintf(purpose, sizeof purpose, "%d x %d cells", nsx, nsv);
    if (detail::size_at_replication("boot_bll_fit", "resampled fit", purpose, rep, sized)) {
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
        for (std::vector<double>* v : {&fb->fd_x, &fb->density_x, &fb->crfd_x, &fb->prd_x})
            v->assign(static_cast<std::size_t>(nsx), 0.0);
        for (std::vector<double>* v : {&fb->fd_v, &fb->density_v, &fb->crfd_v, &fb->prd_v})
            v->assign(static_cast<std::size_t>(nsv), 0.0);
    }
    std::vector<double> counts;
    draw_counts(fit->cum_bdensity.data(), nsx * nsv, n, seed, counts);
    for (int i = 0; i < nsx; i++)
        for (int j = 0; j < nsv; j++) fb->bfd[i][j] = counts[static_cast<std::size_t>(i) * nsv + j];
    detail::complete_bll_margins(fb);
}

void Wrapper_BootLoop(INALL* inall, int nboot, int* seed, BOOT_RAW_SE* braw, BOOT_SS_SE* bss)
{
    const char* who = "Wrapper_BootLoop";
    detail::require_pointer(who, "inall", inall);
    detail::require_pointer(who, "seed", seed);
    detail::require_pointer(who, "braw", braw);
    // Standard errors divide by nboot - 1.
    if (nboot < 2)
        detail::fatal_format(
            "\n%s: nboot = %d; bootstrap standard errors need at least 2 "
            "replications",
            who, nboot);
    const Bootstrappable* equating = find_bootstrappable(inall->design, inall->smooth);
    if (!equating) {
        // No design code: the settings were never written.
        if (inall->design == '\0') detail::require_equating_settings(who, inall, true);
        detail::fatal_format("\n%s: no bootstrap is available for design %s with smoothing %s", who,
                             detail::CodeText(inall->design).text,
                             detail::CodeText(inall->smooth).text);
    }
    detail::require_equating_settings(who, inall, true);
    if (bss &&
        (detail::scale_problem(inall->minp, inall->maxp, inall->incp) || inall->yct.rows() != 2 ||
         inall->yct.cols() != nscores(inall->maxp, inall->minp, inall->incp) + 2))
        detail::fatal_format(
            "\n%s: scale scores need the conversion table that Wrapper_ESS "
            "reads on the actual data; call it first, or pass no BOOT_SS_SE",
            who);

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
        equating->replicate(inall, rep, seed, b);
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
