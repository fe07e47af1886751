// The bootstrap's random generator and the resamples of data and fits.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <vector>

#include "boot/resample_detail.hpp"
#include "core/support.hpp"
#include "smooth/support.hpp"

namespace scorelink {

namespace detail {

// With 67108862 = 2^26 - 2 the quotient is y / 2^26 or one more, and one
// more exactly when the remainder of y / 2^26 is at least 2^26 - 2 (y / 2^26)
// - 2; the sum stays below 2^31 for every y the generator gives.
int shuffle_index(int y)
{
    const unsigned u = static_cast<unsigned>(y);
    return static_cast<int>((u + 2u * (u >> 26) + 2u) >> 26);
}

}  // namespace detail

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

// The calling thread's state. In position-independent code (the library in
// a shared object or Python module) finding a thread-local variable costs a
// call, which the optimizer may repeat for every draw of a loop; the address
// this function returns is an ordinary pointer that stays in a register.
[[gnu::noinline]] GeneratorState& thread_state() { return g_state; }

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

// The two generators' moduli, and a^k mod m for k = 1 .. kBlock: for a state
// s in [1, m - 1], Schrage's step is exactly a s mod m, so kBlock steps can
// be taken at once as s a^k mod m in 64 bits (each independent of the
// others) instead of one after another.
constexpr std::int64_t kM1 = 2147483563, kM2 = 2147483399;
constexpr int kBlock = 8;

struct Powers {
    std::uint64_t p[kBlock];
};

constexpr Powers powers(std::uint64_t a, std::uint64_t m)
{
    Powers r{};
    std::uint64_t v = 1;
    for (int k = 0; k < kBlock; k++) {
        v = v * a % m;
        r.p[k] = v;
    }
    return r;
}

constexpr Powers kPowers1 = powers(40014, kM1), kPowers2 = powers(40692, kM2);

// n draws of uniform_draw(seed), in order, with the state held in registers
// between draws and the two generators stepped kBlock draws at a time:
// on_y(y) gets the integer y behind each draw (its value is to_uniform(y)).
// A seed of 0 or below (the fixed first draw, a restart) goes through
// uniform_draw itself, and on_u(u) gets that draw.
template <class U, class Y>
void for_each_draw(int n, int* seed, U&& on_u, Y&& on_y)
{
    int i = 0;
    while (i < n) {
        if (*seed <= 0) {
            on_u(uniform_draw(seed));
            i++;
            continue;
        }
        GeneratorState& g = thread_state();
        int* const table = g.table;
        int s1 = *seed, s2 = g.s2, j = g.index;
        const auto shuffle = [&](int next1, int next2) {
            int y = table[j] - next2;
            if (y < 1) y += 2147483562;
            table[j] = next1;
            j = detail::shuffle_index(y);
            on_y(y);
        };
        while (i < n && s1 > 0) {
            if (i + kBlock <= n && s1 < kM1 && s2 > 0 && s2 < kM2) {
                int b1[kBlock], b2[kBlock];
                for (int k = 0; k < kBlock; k++) {
                    b1[k] = static_cast<int>(static_cast<std::uint64_t>(s1) * kPowers1.p[k] % kM1);
                    b2[k] = static_cast<int>(static_cast<std::uint64_t>(s2) * kPowers2.p[k] % kM2);
                }
                for (int k = 0; k < kBlock; k++) shuffle(b1[k], b2[k]);
                s1 = b1[kBlock - 1];
                s2 = b2[kBlock - 1];
                i += kBlock;
            } else {
                s1 = step_first(s1);
                s2 = step_second(s2);
                shuffle(s1, s2);
                i++;
            }
        }
        *seed = s1;
        g.s2 = s2;
        g.index = j;
    }
}

// The largest y the generator gives.
constexpr int kTopY = 2147483562;

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

// The first c in [0, k) with a[c] >= r, or k (a non-decreasing, k >= 1): a
// binary search whose steps are arithmetic, not branches, for searches whose
// targets follow no pattern.
int first_at_least(const double* a, int k, double r)
{
    const double* base = a;
    for (int len = k; len > 1;) {
        const int half = len / 2;
        base += half * static_cast<int>(base[half - 1] < r);
        len -= half;
    }
    return static_cast<int>(base - a) + static_cast<int>(*base < r);
}

// The first c in [0, k) with a[c] > u, or k (a non-decreasing, k >= 1).
int first_above(const double* a, int k, double u)
{
    const double* base = a;
    for (int len = k; len > 1;) {
        const int half = len / 2;
        base += half * static_cast<int>(base[half - 1] <= u);
        len -= half;
    }
    return static_cast<int>(base - a) + static_cast<int>(*base <= u);
}

// The rank of the person that the draw u picks out of n: the integer part of
// n u + 1, stored in single precision and compared as the integer part of
// that value + 0.00001, as the sorted draws are.
int rank_of(float u, int n)
{
    const float d = static_cast<float>(static_cast<int>(n * static_cast<double>(u) + 1.0));
    return static_cast<int>(d + 0.00001);
}

// The cell of y by the table of DrawCells: the cell at the start of y's
// block, then on past every cell whose lowest y above it is at most y.
int table_cell(const int* first, const int* lowest, int k, int shift, int y)
{
    int c = first[y >> shift];
    while (c < k && lowest[c] <= y) c++;
    return c;
}

// n draws, each counted by its cell: count(c) with c = k for none.
template <class Count>
void draw_cells(const detail::DrawCells& cells, int n, int* seed, Count&& count)
{
    const auto by_u = [&](float u) { count(cells.cell(u)); };
    if (cells.first.empty()) {
        for_each_draw(n, seed, by_u, [&](int y) { count(cells.cell(to_uniform(y))); });
        return;
    }
    const int* first = cells.first.data();
    const int* lowest = cells.lowest.data();
    const int k = cells.k, shift = cells.shift;
    for_each_draw(n, seed, by_u, [&](int y) { count(table_cell(first, lowest, k, shift, y)); });
}

// n persons drawn by rank, counted by their cells; returns how many found a
// cell.
int draw_ranks(const detail::DrawCells& cells, int n, int* seed, int* counts)
{
    const int k = cells.k;
    std::fill(counts, counts + std::max(k, 0), 0);
    int placed = 0;
    draw_cells(cells, n, seed, [&](int c) {
        if (c < k) {
            counts[c]++;
            placed++;
        }
    });
    return placed;
}

// n persons drawn from fitted cells, counted as doubles.
void draw_fitted(const detail::DrawCells& cells, int n, int* seed, double* counts)
{
    const int k = cells.k;
    std::fill(counts, counts + std::max(k, 0), 0.0);
    draw_cells(cells, n, seed, [&](int c) {
        if (c < k) counts[c] += 1.0;
    });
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

// True when every cum[c] <= cum[c + 1] (no value that is not a number).
bool is_ordered(const double* cum, int k)
{
    for (int c = 0; c + 1 < k; c++)
        if (!(cum[c] <= cum[c + 1])) return false;
    return k < 1 || cum[0] == cum[0];
}

// A copy of a univariate fit of k categories by the replication rule: true
// when it is (re)sized now, its cumulative proportions and percentile ranks
// zeroed; on later replications it must hold them for the same fit (same).
bool size_fit_copy(const char* who, int rep, bool same, int k, std::vector<double>& crfd,
                   std::vector<double>& prd)
{
    const bool sized = same && detail::sized_for(crfd, k) && detail::sized_for(prd, k);
    if (!detail::size_at_replication(who, "resampled fit", rep, sized, "%d score categories", k))
        return false;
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
    if (!seed) detail::require_pointer("uniform_draw", "seed", seed);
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

int DrawCells::cell(float u) const
{
    if (k < 1) return k;
    if (rule == Rule::rank) return first_at_least(edge, k, rank_of(u, n));
    if (ordered) return first_above(edge, k, u);
    return static_cast<int>(std::upper_bound(edge, edge + k, static_cast<double>(u)) - edge);
}

int DrawCells::cell_of_y(int y) const
{
    if (first.empty()) return cell(to_uniform(y));
    return table_cell(first.data(), lowest.data(), k, shift, y);
}

DrawCells rank_cells(const double* bound, int k, int n)
{
    DrawCells cells;
    cells.rule = DrawCells::Rule::rank;
    cells.edge = bound;
    cells.k = k;
    cells.n = n;
    cells.ordered = true;  // running maxima
    return cells;
}

void tabulate(DrawCells& cells)
{
    const int k = cells.k;
    // The cell falls with y nowhere only when the edges are in order (and,
    // for ranks, the number of persons is positive).
    if (!cells.ordered || k < 1 || (cells.rule == DrawCells::Rule::rank && cells.n < 1)) return;
    const auto cell_of = [&cells](int y) { return cells.cell(to_uniform(y)); };

    // lowest[c]: the lowest y whose cell is above c, found by bisection from
    // the lowest y above the cell before; INT_MAX when no y is above c.
    cells.lowest.assign(static_cast<std::size_t>(k), INT_MAX);
    const int top_cell = cell_of(kTopY);
    int lo = 1;
    for (int c = 0; c < k && c < top_cell; c++) {
        if (cell_of(lo) > c) {
            cells.lowest[static_cast<std::size_t>(c)] = lo;
            continue;
        }
        int below = lo, above = kTopY;  // cell_of(below) <= c < cell_of(above)
        while (above - below > 1) {
            const int mid = below + (above - below) / 2;
            if (cell_of(mid) > c)
                above = mid;
            else
                below = mid;
        }
        cells.lowest[static_cast<std::size_t>(c)] = above;
        lo = above;
    }

    // Blocks of y values: about eight per cell, at least 2^12 and at most
    // 2^15 of them, and the cell of each block's lowest y.
    int bits = 12;
    while (bits < 15 && (1 << bits) < 8 * k) bits++;
    cells.shift = 31 - bits;
    const int blocks = (INT_MAX >> cells.shift) + 1;
    cells.first.assign(static_cast<std::size_t>(blocks), 0);
    int c = 0;
    for (int b = 0; b < blocks; b++) {
        const int y = std::max(b << cells.shift, 1);
        while (c < k && cells.lowest[static_cast<std::size_t>(c)] <= y) c++;
        cells.first[static_cast<std::size_t>(b)] = c;
    }
}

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
    if (size_at_replication("Boot_USTATS", "resampled record", rep, sized, "%d score categories",
                            s->ncat)) {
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
    if (size_at_replication("Boot_BSTATS", "resampled record", rep, sized,
                            "%d x %d score categories", b->ncat1, b->ncat2)) {
        setup_bstats(bb, "NONE", {b->varid1, b->min1, b->max1, b->inc1, b->ncat1},
                     {b->varid2, b->min2, b->max2, b->inc2, b->ncat2});
        bb->n = b->n;
    }
}

void draw_resample(const USTATS* s, const DrawCells& cells, int* seed, USTATS* sb)
{
    const int n = s->n;
    if (draw_ranks(cells, n, seed, sb->fd.data()) != n)
        fatal_exit("\nError somewhere in Boot_USTATS()");
}

void draw_resample(const BSTATS* b, const DrawCells& cells, int* seed, BSTATS* bb)
{
    const int n = b->n;
    if (draw_ranks(cells, n, seed, bb->bfd.data()) != n)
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
    complete_bstats(bb, b->n, table_cross_products(b, bb->bfd),
                    "\nError somewhere in Boot_BSTATS()");
}

namespace {

DrawCells proportion_cells(const double* cum, int k)
{
    DrawCells cells;
    cells.rule = DrawCells::Rule::proportion;
    cells.edge = cum;
    cells.k = k;
    cells.ordered = is_ordered(cum, k);
    return cells;
}

}  // namespace

DrawCells fitted_cells(const BB_FIT* fit)
{
    return proportion_cells(fit->crfd.data(), fit->nitems + 1);
}

DrawCells fitted_cells(const ULL_FIT* fit)
{
    return proportion_cells(fit->crfd.data(), fit->ns);
}

DrawCells fitted_cells(const BLL_FIT* fit)
{
    return proportion_cells(fit->cum_bdensity.data(), fit->nsx * fit->nsv);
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
    const bool sized = fb->nsx == nsx && fb->nsv == nsv && fb->bfd.rows() == nsx &&
                       fb->bfd.cols() == nsv && fb->bdensity.rows() == nsx &&
                       fb->bdensity.cols() == nsv && sized_for(fb->fd_x, nsx) &&
                       sized_for(fb->density_x, nsx) && sized_for(fb->crfd_x, nsx) &&
                       sized_for(fb->prd_x, nsx) && sized_for(fb->fd_v, nsv) &&
                       sized_for(fb->density_v, nsv) && sized_for(fb->crfd_v, nsv) &&
                       sized_for(fb->prd_v, nsv);
    if (size_at_replication("boot_bll_fit", "resampled fit", rep, sized, "%d x %d cells", nsx,
                            nsv)) {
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

void draw_resample(const BB_FIT* fit, const DrawCells& cells, int* seed, BB_FIT* fb)
{
    draw_fitted(cells, fit->n, seed, fb->prd.data());
}

void draw_resample(const ULL_FIT* fit, const DrawCells& cells, int* seed, ULL_FIT* fb)
{
    draw_fitted(cells, fit->n, seed, fb->prd.data());
}

void draw_resample(const BLL_FIT* fit, const DrawCells& cells, int* seed, BLL_FIT* fb)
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

namespace {

// The arguments every resampler needs: the record to resample, the seed and
// the copy, none of them null, and a replication number of the bootstrap.
void require_resample_arguments(const char* who, const void* from, const int* seed, int rep,
                                const void* copy)
{
    detail::require_pointer(who, "the record to resample", from);
    detail::require_pointer(who, "seed", seed);
    detail::require_pointer(who, "the resampled copy", copy);
    if (rep < 1)
        detail::fatal_format("\n%s: rep = %d; resamples are made for bootstrap replications 1, 2, ...",
                             who, rep);
}

// The record to resample holds frequencies of n >= 1 persons on its scale:
// what the draws read.
void require_distribution(const char* who, const char* name, double min, double max, double inc,
                          int ncat, bool frequencies_sized, int n)
{
    if (ncat < 1 || !frequencies_sized || n < 1)
        detail::fatal_format(
            "\n%s: the %s holds no score distribution to resample (%d categories, %d persons); "
            "a reader fills it",
            who, name, ncat, n);
    detail::check_scale(who, name, min, max, inc);
    if (ncat != nscores(max, min, inc))
        detail::fatal_format("\n%s: the %s has %d categories, but its scale %g to %g by %g has %d",
                             who, name, ncat, min, max, inc, nscores(max, min, inc));
}

// A fit's cumulative proportions must hold one value per cell it fitted.
void require_fitted(const char* who, const char* fit_name, int cells, std::size_t held)
{
    if (cells < 1 || held != static_cast<std::size_t>(cells))
        detail::fatal_format(
            "\n%s: the %s holds no fitted distribution (%d cells, %zu cumulative proportions); "
            "fit it first",
            who, fit_name, cells, held);
}

}  // namespace

void Boot_USTATS(const USTATS* s, int* seed, int rep, USTATS* sb)
{
    require_resample_arguments("Boot_USTATS", s, seed, rep, sb);
    require_distribution("Boot_USTATS", "USTATS s", s->min, s->max, s->inc, s->ncat,
                         s->fd.size() == static_cast<std::size_t>(s->ncat), s->n);
    detail::size_resample(s, rep, sb);
    // The copy's dfd holds the bounds of the ranks until the copy is completed.
    detail::rank_bounds(s, sb->dfd.data());
    detail::draw_resample(s, detail::rank_cells(sb->dfd.data(), s->ncat, s->n), seed, sb);
    detail::complete_resample(s, sb);
}

void Boot_BSTATS(const BSTATS* b, int* seed, int rep, BSTATS* bb)
{
    require_resample_arguments("Boot_BSTATS", b, seed, rep, bb);
    require_distribution("Boot_BSTATS", "BSTATS b (variable 1)", b->min1, b->max1, b->inc1,
                         b->ncat1, b->bfd.rows() == b->ncat1, b->n);
    require_distribution("Boot_BSTATS", "BSTATS b (variable 2)", b->min2, b->max2, b->inc2,
                         b->ncat2, b->bfd.cols() == b->ncat2, b->n);
    detail::size_resample(b, rep, bb);
    // The copy's dbfd holds the bounds of the ranks until the copy is completed.
    detail::rank_bounds(b, bb->dbfd.data());
    detail::draw_resample(b, detail::rank_cells(bb->dbfd.data(), b->ncat1 * b->ncat2, b->n), seed,
                          bb);
    detail::complete_resample(b, bb);
}

void boot_bb_fit(const BB_FIT* fit, int* seed, int rep, BB_FIT* fb)
{
    require_resample_arguments("boot_bb_fit", fit, seed, rep, fb);
    require_fitted("boot_bb_fit", "BB_FIT", fit->nitems + 1, fit->crfd.size());
    detail::size_resample(fit, rep, fb);
    detail::draw_resample(fit, detail::fitted_cells(fit), seed, fb);
    detail::complete_resample(fit, fb);
}

void boot_ull_fit(const ULL_FIT* fit, int* seed, int rep, ULL_FIT* fb)
{
    require_resample_arguments("boot_ull_fit", fit, seed, rep, fb);
    require_fitted("boot_ull_fit", "ULL_FIT", fit->ns, fit->crfd.size());
    detail::size_resample(fit, rep, fb);
    detail::draw_resample(fit, detail::fitted_cells(fit), seed, fb);
    detail::complete_resample(fit, fb);
}

void boot_bll_fit(const BLL_FIT* fit, int* seed, int rep, BLL_FIT* fb)
{
    require_resample_arguments("boot_bll_fit", fit, seed, rep, fb);
    require_fitted("boot_bll_fit", "BLL_FIT", fit->nsx * fit->nsv, fit->cum_bdensity.size());
    detail::size_resample(fit, rep, fb);
    detail::draw_resample(fit, detail::fitted_cells(fit), seed, fb);
    detail::complete_resample(fit, fb);
}

}  // namespace scorelink
