// Density values of continuized bivariate fits at many points at once: the
// hot loop of the quadratures. Points are taken in chunks of four in vector
// registers (GCC vector extensions), the Horner steps and the exponential
// running on whole chunks.
#include <cmath>
#include <cstdint>

#include "cll/cll_detail.hpp"
#include "cll/cll_exp.hpp"

namespace scorelink::detail {

namespace {

constexpr int kChunk = 4;

template <class V>
[[gnu::always_inline]] inline void load(V& v, const double* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void store(double* p, const V& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// u at the L points from lane j on (V of L doubles), and at one point.
template <CllU kForm, class V>
[[gnu::always_inline]] inline void u_of(const CllLanes& a, int j, V& u)
{
    V p;
    load(p, a.pts + j);
    if constexpr (kForm == CllU::kAtMinusPoint)
        u = a.at - p;
    else
        u = p - a.at;
}
template <CllU kForm>
[[gnu::always_inline]] inline double u_of(const CllLanes& a, int j)
{
    double u;
    u_of<kForm, double>(a, j, u);
    return u;
}

// x := exp(x), by cll_exp or (kStd, for doubles only) by std::exp.
template <class V, class B, bool kStd>
[[gnu::always_inline]] inline void exp_of(V& x)
{
    if constexpr (kStd)
        x = std::exp(x);
    else
        cll_exp_inplace<V, B>(x);
}

// The values at the NV vectors of points from lane j on (NV L points, L the
// lanes of V), with the points outside the band set to 0 when kMask. There
// the exponent is set to 0 before the exponential, so that no tiny or huge
// intermediate values are made.
template <CllU kForm, class V, class B, int NV, bool kMask, bool kStd>
[[gnu::always_inline]] inline void vectors(const CllLanes& a, double* __restrict g, int j)
{
    constexpr int L = sizeof(V) / sizeof(double);
    const int n = a.n, deg = a.deg;
    const double* __restrict coef = a.coef;
    // The loops over m are unrolled so that uu and s stay in registers.
    V uu[NV], s[NV];
#pragma GCC unroll 8
    for (int m = 0; m < NV; m++) {
        u_of<kForm>(a, j + m * L, uu[m]);
        load(s[m], coef + deg * n + j + m * L);
    }
    for (int k = deg - 1; k >= 0; k--) {
#pragma GCC unroll 8
        for (int m = 0; m < NV; m++) {
            V c;
            load(c, coef + k * n + j + m * L);
            s[m] = s[m] * uu[m] + c;
        }
    }
#pragma GCC unroll 8
    for (int m = 0; m < NV; m++) {
        if constexpr (kMask) {
            const auto outside = (uu[m] < a.umin) | (uu[m] > a.umax);
            V zero{};
            s[m] = outside ? zero : s[m];
            exp_of<V, B, kStd>(s[m]);
            s[m] = outside ? zero : s[m];
        } else {
            exp_of<V, B, kStd>(s[m]);
        }
        store(g + j + m * L, s[m]);
    }
}

// The points [s, e) of a run along which u runs one way: [first, last)
// holds those inside the band (those before and after it lie outside).
template <CllU kForm, class V>
[[gnu::always_inline]] inline void band_range(const CllLanes& a, int s, int e, int& first,
                                              int& last)
{
    constexpr int L = sizeof(V) / sizeof(double);
    int above = 0, below = 0;
    int j = s;
    if constexpr (L > 1) {
        // Counts per lane: a true comparison is -1 in its lane.
        using M = decltype(V{} < V{});
        M va{}, vb{};
        for (; j + L <= e; j += L) {
            V u;
            u_of<kForm>(a, j, u);
            va -= u > a.umax;
            vb -= u < a.umin;
        }
        for (int l = 0; l < L; l++) {
            above += static_cast<int>(va[l]);
            below += static_cast<int>(vb[l]);
        }
    }
    for (; j < e; j++) {
        const double u = u_of<kForm>(a, j);
        above += u > a.umax;
        below += u < a.umin;
    }
    const bool falling = u_of<kForm>(a, s) > u_of<kForm>(a, e - 1);
    first = s + (falling ? above : below);
    last = e - (falling ? below : above);
    if (last < first) last = first;
}

// The values at the points [s, e) whose points inside the band are among
// [first, last): chunks from s on that meet [first, last) are computed, a
// chunk that reaches beyond [first, last) masked; the other points are 0.
// (The zeros are stored chunk by chunk within the loop: a call of memset
// for these short runs would cost more.)
template <CllU kForm, class V, class B, bool kStd>
[[gnu::always_inline]] inline void run(const CllLanes& a, double* __restrict g, int s, int e,
                                       int first, int last)
{
    constexpr int L = sizeof(V) / sizeof(double);
    constexpr int per_chunk = kChunk / L;
    int j = s;
    while (j + kChunk <= e) {
        if (j + kChunk <= first || j >= last) {
            const V zero{};
            for (int m = 0; m < per_chunk; m++) store(g + j + m * L, zero);
            j += kChunk;
        } else if (j + kChunk < last && j + 2 * kChunk <= e) {
            // Two chunks at a time: independent chains side by side.
            if (j < first || j + 2 * kChunk > last)
                vectors<kForm, V, B, 2 * per_chunk, true, kStd>(a, g, j);
            else
                vectors<kForm, V, B, 2 * per_chunk, false, kStd>(a, g, j);
            j += 2 * kChunk;
        } else {
            if (j < first || j + kChunk > last)
                vectors<kForm, V, B, per_chunk, true, kStd>(a, g, j);
            else
                vectors<kForm, V, B, per_chunk, false, kStd>(a, g, j);
            j += kChunk;
        }
    }
    // Points after the last whole chunk, one at a time.
    for (; j < e; j++) {
        const double u = u_of<kForm>(a, j);
        if (j < first || j >= last || (a.banded && (u < a.umin || u > a.umax))) {
            g[j] = 0.0;
            continue;
        }
        double x = a.coef[a.deg * a.n + j];
        for (int k = a.deg - 1; k >= 0; k--) x = x * u + a.coef[k * a.n + j];
        exp_of<double, std::uint64_t, kStd>(x);
        g[j] = x;
    }
}

template <CllU kForm, class V, class B, bool kStd>
[[gnu::always_inline]] inline void lanes_form(const CllLanes& a, double* __restrict g)
{
    const int n = a.n;
    if (!a.banded) {
        // Nothing is 0 and nothing is masked.
        run<kForm, V, B, kStd>(a, g, 0, n, 0, n);
        return;
    }
    const int half = n / 2;
    for (const int s : {0, half}) {
        const int e = s == 0 ? half : n;
        if (e == s) continue;
        int first, last;
        band_range<kForm, V>(a, s, e, first, last);
        run<kForm, V, B, kStd>(a, g, s, e, first, last);
    }
}

// One body for every version.
template <class V, class B, bool kStd>
[[gnu::always_inline]] inline void lanes_body(const CllLanes& a, double* __restrict g)
{
    switch (a.form) {
    case CllU::kAtMinusPoint:
        lanes_form<CllU::kAtMinusPoint, V, B, kStd>(a, g);
        break;
    case CllU::kPointMinusAt:
        lanes_form<CllU::kPointMinusAt, V, B, kStd>(a, g);
        break;
    }
}

}  // namespace

void cll_lanes_std(const CllLanes& a, double* g)
{
    lanes_body<double, std::uint64_t, true>(a, g);
}

#if defined(SCORELINK_CLL_VECTORS)

void cll_lanes_portable(const CllLanes& a, double* g)
{
    lanes_body<CllVec2, CllBits2, false>(a, g);
}

#else

void cll_lanes_portable(const CllLanes& a, double* g)
{
    lanes_body<double, std::uint64_t, false>(a, g);
}

#endif

#if defined(SCORELINK_CLL_VECTORS) && (defined(__x86_64__) || defined(__i386__))

// AVX2 without FMA: the same operations in the same order as the portable
// version, on 4 lanes per instruction.
[[gnu::target("avx2")]] void cll_lanes_avx2(const CllLanes& a, double* g)
{
    lanes_body<CllVec4, CllBits4, false>(a, g);
}

bool cll_have_avx2()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

#else

void cll_lanes_avx2(const CllLanes& a, double* g) { cll_lanes_portable(a, g); }

bool cll_have_avx2() { return false; }

#endif

CllLanesFn cll_lanes_best()
{
    return cll_have_avx2() ? cll_lanes_avx2 : cll_lanes_portable;
}

}  // namespace scorelink::detail
