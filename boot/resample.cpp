// The bootstrap's random generator and the resamples of data and fits.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "boot/resample_detail.hpp"
#include "core/support.hpp"
#include "smooth/support.hpp"

namespace scorelink {

namespace {

// ---------------------------------------------------------------------------
// The generator
// ---------------------------------------------------------------------------

// State of the generator beyond the caller's seed: the second generator, the
// shuffle table and its index. Each thread has its own, so bootstraps in
// different threads neither race nor see each other's draws; a negative seed
// restarts the sequence of the calling thread.
struct GeneratorState {
    int s2 = 1;
    int table[32] = {0};
    int index = 0;
};
thread_local GeneratorState g_state;

int step_first(int s)
{
    s = 40014 * (s % 53668) - 12211 * (s / 53668);
    return s < 0 ? s + 2147483563 : s;
}

int step_second(int s)
{
    s = 40692 * (s % 52774) - 3791 * (s / 52774);
    return s < 0 ? s + 2147483399 : s;
}

// The draw of y (y/2147483563) in single precision. The largest values of y
// round to 1; such a draw is kept just below 1 so that it still picks a
// person of the sample.
float to_uniform(int y)
{
    const float u = static_cast<float>(y * 4.656613057391769e-10);
    return u < 1.0f ? u : 0x1.fffffep-1f;
}

// Calls f with n draws of uniform_draw(seed), in order, with the state held
// in registers between draws. A seed of 0 or below (the fixed first draw, a
// restart) goes through uniform_draw itself.
template <class F>
void for_each_draw(int n, int* seed, F&& f)
{
    int i = 0;
    while (i < n) {
        if (*seed <= 0) {
            f(uniform_draw(seed));
            i++;
            continue;
        }
        GeneratorState& g = g_state;
        int* const table = g.table;
        int s1 = *seed, s2 = g.s2, j = g.index;
        for (; i < n && s1 > 0; i++) {
            s1 = step_first(s1);
            s2 = step_second(s2);
            int y = table[j] - s2;
            if (y < 1) y += 2147483562;
            table[j] = s1;
            j = y / 67108862;
            f(to_uniform(y));
        }
        *seed = s1;
        g.s2 = s2;
        g.index = j;
    }
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

// The first c in [0, k) with a[c] >= r, or k (a non-decreasing, k >= 1): a
// binary search without branches on the data, for searches whose targets do
// not follow a pattern.
int first_at_least(const double* a, int k, double r)
{
    const double* base = a;
    for (int len = k; len > 1;) {
        const int half = len / 2;
        base = base[half - 1] < r ? base + half : base;
        len -= half;
    }
    return static_cast<int>(base - a) + (*base < r ? 1 : 0);
}

// The first c in [0, k) with a[c] > u, or k (a non-decreasing, k >= 1).
int first_above(const double* a, int k, double u)
{
    const double* base = a;
    for (int len = k; len > 1;) {
        const int half = len / 2;
        base = base[half - 1] <= u ? base + half : base;
        len -= half;
    }
    return static_cast<int>(base - a) + (*base <= u ? 1 : 0);
}

// n persons drawn by rank, counted by the cells of bound (k cells); returns
// how many found a cell.
int draw_ranks(const double* bound, int k, int n, int* seed, int* counts)
{
    std::fill(counts, counts + k, 0);
    if (k < 1) {
        for_each_draw(n, seed, [](float) {});
        return 0;
    }
    int placed = 0;
    for_each_draw(n, seed, [&](float u) {
        // The rank is stored in single precision before it is compared with
        // the running totals, as the sorted draws are.
        const float d = static_cast<float>(static_cast<int>(n * static_cast<double>(u) + 1.0));
        const int c = first_at_least(bound, k, static_cast<int>(d + 0.00001));
        if (c < k) {
            counts[c]++;
            placed++;
        }
    });
    return placed;
}

// Running maxima of the cumulative frequencies f(0) .. f(k - 1).
template <class F>
void running_bounds(int k, F&& f, double* bound)
{
    int c = 0, hi = 0;
    for (int i = 0; i < k; i++) {
        c += f(i);
        hi = std::max(hi, c);
        bound[i] = hi;
    }
}

// The sum of score1 * score2 over the persons of the table counts (row by
// row, each person in turn), as the walk over the sorted draws adds them.
// When every product is a whole number and the sum cannot leave the range of
// exact whole numbers, count * product per cell gives the same sum exactly.
double cross_products(const BSTATS* b, const Matrix<int>& counts)
{
    bool whole = true;
    double size = 0.0;
    for (int i = 0; i < b->ncat1 && whole; i++)
        for (int j = 0; j < b->ncat2; j++) {
            if (counts[i][j] == 0) continue;
            const double p = index_score(i, b->min1, b->inc1) * index_score(j, b->min2, b->inc2);
            if (p != std::trunc(p)) {
                whole = false;
                break;
            }
            size += counts[i][j] * std::fabs(p);
        }
    whole = whole && size <= 0x1p52;
    double cross = 0.0;
    for (int i = 0; i < b->ncat1; i++)
        for (int j = 0; j < b->ncat2; j++) {
            const int m = counts[i][j];
            if (m <= 0) continue;
            const double p = index_score(i, b->min1, b->inc1) * index_score(j, b->min2, b->inc2);
            if (whole) {
                cross += m * p;
            } else {
                for (int t = 0; t < m; t++) cross += p;
            }
        }
    return cross;
}

// True when every cum[c] <= cum[c + 1] (no value that is not a number).
bool is_ordered(const double* cum, int k)
{
    for (int c = 0; c + 1 < k; c++)
        if (!(cum[c] <= cum[c + 1])) return false;
    return k < 1 || cum[0] == cum[0];
}

// n persons drawn from the fitted cells, counted as doubles.
void draw_fitted(const detail::FittedCells& cells, int n, int* seed, double* counts)
{
    const int k = cells.k;
    std::fill(counts, counts + k, 0.0);
    if (k < 1) {
        for_each_draw(n, seed, [](float) {});
        return;
    }
    if (cells.ordered) {
        for_each_draw(n, seed, [&](float u) {
            const int c = first_above(cells.cum, k, u);
            if (c < k) counts[c] += 1.0;
        });
    } else {
        for_each_draw(n, seed, [&](float u) {
            const double* at = std::upper_bound(cells.cum, cells.cum + k, static_cast<double>(u));
            if (at != cells.cum + k) counts[at - cells.cum] += 1.0;
        });
    }
}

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

// The counts of a univariate copy (held in prd) become its cumulative
// proportions crfd and percentile ranks prd on the location scale.
void rank_counts(int n, std::vector<double>& crfd, std::vector<double>& prd)
{
    const int k = static_cast<int>(prd.size());
    detail::frequencies_to_ranks(0, k - 1, 1, k, prd.data(), n, prd.data(), crfd.data(),
                                 prd.data());
}

}  // namespace

float uniform_draw(int* seed)
{
    GeneratorState& g = g_state;
    int s1 = *seed;
    if (s1 == 0) {
        *seed = 1454538876;
        return 0.2853809f;
    }
    if (s1 < 0) {
        s1 = s1 == INT_MIN ? INT_MAX : -s1;
        g.s2 = s1;
        for (int m = 39; m >= 0; m--) {
            s1 = step_first(s1);
            if (m < 32) g.table[m] = s1;
        }
        g.index = g.table[0] / 67108862;
    }
    s1 = step_first(s1);
    g.s2 = step_second(g.s2);
    int y = g.table[g.index] - g.s2;
    if (y < 1) y += 2147483562;
    g.table[g.index] = s1;
    g.index = y / 67108862;
    *seed = s1;
    return to_uniform(y);
}

void sort_draws(float* v, int lo, int hi)
{
    if (hi > lo) std::sort(v + lo, v + hi + 1);
}

namespace detail {

void rank_bounds(const USTATS* s, double* bound)
{
    // The walk covers the categories of the scale, at most those of fd.
    const int k = std::min(score_index(s->max, s->min, s->inc) + 1, s->ncat);
    running_bounds(s->ncat, [&](int i) { return i < k ? s->fd[i] : 0; }, bound);
}

void rank_bounds(const BSTATS* b, double* bound)
{
    const int cols = b->ncat2;
    running_bounds(b->ncat1 * cols, [&](int c) { return b->bfd[c / cols][c % cols]; }, bound);
}

void size_resample(const USTATS* s, int rep, USTATS* sb)
{
    const bool sized = sb->ncat == s->ncat && static_cast<int>(sb->fd.size()) == s->ncat &&
                       sb->min == s->min && sb->max == s->max && sb->inc == s->inc;
    char purpose[48];
    std::snprintf(purpose, sizeof purpose, "%d score categories", s->ncat);
    if (size_at_replication("Boot_USTATS", "resampled record", purpose, rep, sized)) {
        setup_ustats(sb, "NONE", {s->varid, s->min, s->max, s->inc, s->ncat});
        sb->n = s->n;
    }
}

void size_resample(const BSTATS* b, int rep, BSTATS* bb)
{
    const bool sized = bb->ncat1 == b->ncat1 && bb->ncat2 == b->ncat2 &&
                       bb->bfd.rows() == b->ncat1 && bb->bfd.cols() == b->ncat2 &&
                       static_cast<int>(bb->fd1.size()) == b->ncat1 &&
                       static_cast<int>(bb->fd2.size()) == b->ncat2 && bb->min1 == b->min1 &&
                       bb->max1 == b->max1 && bb->inc1 == b->inc1 && bb->min2 == b->min2 &&
                       bb->max2 == b->max2 && bb->inc2 == b->inc2;
    char purpose[48];
    std::snprintf(purpose, sizeof purpose, "%d x %d score categories", b->ncat1, b->ncat2);
    if (size_at_replication("Boot_BSTATS", "resampled record", purpose, rep, sized)) {
        setup_bstats(bb, "NONE", {b->varid1, b->min1, b->max1, b->inc1, b->ncat1},
                     {b->varid2, b->min2, b->max2, b->inc2, b->ncat2});
        bb->n = b->n;
    }
}

void draw_resample(const USTATS* s, const double* bound, int* seed, USTATS* sb)
{
    const int n = s->n;
    if (draw_ranks(bound, s->ncat, n, seed, sb->fd.data()) != n)
        fatal_exit("\nError somewhere in Boot_USTATS()");
}

void draw_resample(const BSTATS* b, const double* bound, int* seed, BSTATS* bb)
{
    const int n = b->n;
    if (draw_ranks(bound, b->ncat1 * b->ncat2, n, seed, bb->bfd.data()) != n)
        fatal_exit("\nError somewhere in Boot_BSTATS()");
}

void complete_resample(const USTATS* s, USTATS* sb)
{
    occupied_range(sb->fd, s->min, s->inc, &sb->data_min, &sb->data_max);
    complete_ustats(sb, s->n, "\nError somewhere in Boot_USTATS()");
}

void complete_resample(const BSTATS* b, BSTATS* bb)
{
    std::fill(bb->fd1.begin(), bb->fd1.end(), 0);
    std::fill(bb->fd2.begin(), bb->fd2.end(), 0);
    for (int i = 0; i < b->ncat1; i++)
        for (int j = 0; j < b->ncat2; j++) {
            bb->fd1[i] += bb->bfd[i][j];
            bb->fd2[j] += bb->bfd[i][j];
        }
    occupied_range(bb->fd1, b->min1, b->inc1, &bb->data_min1, &bb->data_max1);
    occupied_range(bb->fd2, b->min2, b->inc2, &bb->data_min2, &bb->data_max2);
    complete_bstats(bb, b->n, cross_products(b, bb->bfd), "\nError somewhere in Boot_BSTATS()");
}

FittedCells fitted_cells(const BB_FIT* fit)
{
    const int k = fit->nitems + 1;
    return {fit->crfd.data(), k, is_ordered(fit->crfd.data(), k)};
}

FittedCells fitted_cells(const ULL_FIT* fit)
{
    return {fit->crfd.data(), fit->ns, is_ordered(fit->crfd.data(), fit->ns)};
}

FittedCells fitted_cells(const BLL_FIT* fit)
{
    const int k = fit->nsx * fit->nsv;
    return {fit->cum_bdensity.data(), k, is_ordered(fit->cum_bdensity.data(), k)};
}

void size_resample(const BB_FIT* fit, int rep, BB_FIT* fb)
{
    const int k = fit->nitems + 1;
    if (size_fit_copy("boot_bb_fit", rep, fb->nitems == fit->nitems, k, fb->crfd, fb->prd)) {
        fb->nitems = fit->nitems;
        fb->n = fit->n;
        fb->nparm = fit->nparm;
        fb->lordk = fit->lordk;
    }
}

void size_resample(const ULL_FIT* fit, int rep, ULL_FIT* fb)
{
    if (size_fit_copy("boot_ull_fit", rep, fb->ns == fit->ns, fit->ns, fb->crfd, fb->prd)) {
        fb->n = fit->n;
        fb->ns = fit->ns;
        fb->min = fit->min;
        fb->inc = fit->inc;
        fb->c = fit->c;
    }
}

void size_resample(const BLL_FIT* fit, int rep, BLL_FIT* fb)
{
    const int nsx = fit->nsx, nsv = fit->nsv;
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
    if (size_at_replication("boot_bll_fit", "resampled fit", purpose, rep, sized)) {
        fb->anchor = fit->anchor;
        fb->n = fit->n;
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
}

void draw_resample(const BB_FIT* fit, const FittedCells& cells, int* seed, BB_FIT* fb)
{
    draw_fitted(cells, fit->n, seed, fb->prd.data());
}

void draw_resample(const ULL_FIT* fit, const FittedCells& cells, int* seed, ULL_FIT* fb)
{
    draw_fitted(cells, fit->n, seed, fb->prd.data());
}

void draw_resample(const BLL_FIT* fit, const FittedCells& cells, int* seed, BLL_FIT* fb)
{
    draw_fitted(cells, fit->n, seed, fb->bfd.data());
}

void complete_resample(const BB_FIT* fit, BB_FIT* fb)
{
    rank_counts(fit->n, fb->crfd, fb->prd);
}

void complete_resample(const ULL_FIT* fit, ULL_FIT* fb)
{
    rank_counts(fit->n, fb->crfd, fb->prd);
}

void complete_resample(const BLL_FIT*, BLL_FIT* fb)
{
    complete_bll_margins(fb);
}

}  // namespace detail

void Boot_USTATS(const USTATS* s, int* seed, int rep, USTATS* sb)
{
    detail::size_resample(s, rep, sb);
    // The copy's dfd holds the bounds of the ranks until the copy is completed.
    detail::rank_bounds(s, sb->dfd.data());
    detail::draw_resample(s, sb->dfd.data(), seed, sb);
    detail::complete_resample(s, sb);
}

void Boot_BSTATS(const BSTATS* b, int* seed, int rep, BSTATS* bb)
{
    detail::size_resample(b, rep, bb);
    // The copy's dbfd holds the bounds of the ranks until the copy is completed.
    detail::rank_bounds(b, bb->dbfd.data());
    detail::draw_resample(b, bb->dbfd.data(), seed, bb);
    detail::complete_resample(b, bb);
}

void boot_bb_fit(const BB_FIT* fit, int* seed, int rep, BB_FIT* fb)
{
    detail::size_resample(fit, rep, fb);
    detail::draw_resample(fit, detail::fitted_cells(fit), seed, fb);
    detail::complete_resample(fit, fb);
}

void boot_ull_fit(const ULL_FIT* fit, int* seed, int rep, ULL_FIT* fb)
{
    detail::size_resample(fit, rep, fb);
    detail::draw_resample(fit, detail::fitted_cells(fit), seed, fb);
    detail::complete_resample(fit, fb);
}

void boot_bll_fit(const BLL_FIT* fit, int* seed, int rep, BLL_FIT* fb)
{
    detail::size_resample(fit, rep, fb);
    detail::draw_resample(fit, detail::fitted_cells(fit), seed, fb);
    detail::complete_resample(fit, fb);
}

}  // namespace scorelink
