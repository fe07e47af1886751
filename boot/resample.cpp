// The bootstrap's random generator and the nonparametric resamples.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/support.hpp"
#include "scorelink/boot.hpp"

namespace scorelink {

namespace {

// State of the generator beyond the caller's seed: the second generator and
// the shuffle table. Shared by every caller; a negative seed restarts it.
int g_s2 = 1;
int g_table[32] = {0};
int g_index = 0;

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

// The persons drawn, as ranks 1..n in ascending order (index 0 unused).
void draw_ranks(int n, int* seed, std::vector<float>& d)
{
    d.assign(static_cast<std::size_t>(n) + 1, 0.0f);
    for (int i = 1; i <= n; i++) {
        const double u = uniform_draw(seed);
        d[i] = static_cast<float>(static_cast<int>(n * u + 1.0));
    }
    if (n > 1) sort_draws(d.data(), 1, n);
}

}  // namespace

float uniform_draw(int* seed)
{
    int s1 = *seed;
    if (s1 == 0) {
        *seed = 1454538876;
        return 0.2853809f;
    }
    if (s1 < 0) {
        s1 = s1 == INT_MIN ? INT_MAX : -s1;
        g_s2 = s1;
        for (int m = 39; m >= 0; m--) {
            s1 = step_first(s1);
            if (m < 32) g_table[m] = s1;
        }
        g_index = g_table[0] / 67108862;
    }
    s1 = step_first(s1);
    g_s2 = step_second(g_s2);
    int y = g_table[g_index] - g_s2;
    if (y < 1) y += 2147483562;
    g_table[g_index] = s1;
    g_index = y / 67108862;
    *seed = s1;
    // The largest values of y round to 1 in single precision; such a draw is
    // kept just below 1 so that it still picks a person of the sample.
    const float u = static_cast<float>(y * 4.656613057391769e-10);
    return u < 1.0f ? u : std::nextafter(1.0f, 0.0f);
}

void sort_draws(float* v, int lo, int hi)
{
    if (hi > lo) std::sort(v + lo, v + hi + 1);
}

void Boot_USTATS(const USTATS* s, int* seed, int rep, USTATS* sb)
{
    const int n = s->n;
    const bool sized = sb->ncat == s->ncat && static_cast<int>(sb->fd.size()) == s->ncat &&
                       sb->min == s->min && sb->max == s->max && sb->inc == s->inc;
    char purpose[48];
    std::snprintf(purpose, sizeof purpose, "%d score categories", s->ncat);
    if (detail::size_at_replication("Boot_USTATS", "resampled record", purpose, rep, sized)) {
        detail::setup_ustats(sb, "NONE", {s->varid, s->min, s->max, s->inc, s->ncat});
        sb->n = n;
    }

    std::vector<float> d;
    draw_ranks(n, seed, d);

    // Walk the categories with the running total of the actual frequencies:
    // each draw picks a person by rank, and so the person's category.
    std::fill(sb->fd.begin(), sb->fd.end(), 0);
    const int last = score_index(s->max, s->min, s->inc);
    int next = 1, c = 0;
    for (int k = 0; k <= last && next <= n; k++) {
        c += s->fd[k];
        while (next <= n && static_cast<int>(d[next] + 0.00001) <= c) {
            sb->fd[k]++;
            next++;
        }
    }

    detail::occupied_range(sb->fd, s->min, s->inc, &sb->data_min, &sb->data_max);
    detail::complete_ustats(sb, n, "\nError somewhere in Boot_USTATS()");
}

void Boot_BSTATS(const BSTATS* b, int* seed, int rep, BSTATS* bb)
{
    const int n = b->n;
    const bool sized = bb->ncat1 == b->ncat1 && bb->ncat2 == b->ncat2 &&
                       bb->bfd.rows() == b->ncat1 && bb->bfd.cols() == b->ncat2 &&
                       static_cast<int>(bb->fd1.size()) == b->ncat1 &&
                       static_cast<int>(bb->fd2.size()) == b->ncat2 && bb->min1 == b->min1 &&
                       bb->max1 == b->max1 && bb->inc1 == b->inc1 && bb->min2 == b->min2 &&
                       bb->max2 == b->max2 && bb->inc2 == b->inc2;
    char purpose[48];
    std::snprintf(purpose, sizeof purpose, "%d x %d score categories", b->ncat1, b->ncat2);
    if (detail::size_at_replication("Boot_BSTATS", "resampled record", purpose, rep, sized)) {
        detail::setup_bstats(bb, "NONE", {b->varid1, b->min1, b->max1, b->inc1, b->ncat1},
                             {b->varid2, b->min2, b->max2, b->inc2, b->ncat2});
        bb->n = n;
    }

    std::vector<float> d;
    draw_ranks(n, seed, d);

    std::fill(bb->fd1.begin(), bb->fd1.end(), 0);
    std::fill(bb->fd2.begin(), bb->fd2.end(), 0);
    bb->bfd.fill(0);
    double cross = 0.0;
    int next = 1, c = 0;
    for (int i = 0; i < b->ncat1 && next <= n; i++)
        for (int j = 0; j < b->ncat2 && next <= n; j++) {
            c += b->bfd[i][j];
            while (next <= n && static_cast<int>(d[next] + 0.00001) <= c) {
                bb->bfd[i][j]++;
                bb->fd1[i]++;
                bb->fd2[j]++;
                cross += index_score(i, b->min1, b->inc1) * index_score(j, b->min2, b->inc2);
                next++;
            }
        }

    detail::occupied_range(bb->fd1, b->min1, b->inc1, &bb->data_min1, &bb->data_max1);
    detail::occupied_range(bb->fd2, b->min2, b->inc2, &bb->data_min2, &bb->data_max2);
    detail::complete_bstats(bb, n, cross, "\nError somewhere in Boot_BSTATS()");
}

}  // namespace scorelink
