// Density values of continuized bivariate fits at many points at once: the
// hot loop of the quadratures. The loops run over straight arrays so that
// the compiler vectorises the Horner steps and the exponential.
#include <cmath>
#include <type_traits>

#include "cll/cll_detail.hpp"
#include "cll/cll_exp.hpp"

namespace scorelink::detail {

namespace {

constexpr int kChunk = 4;  // lanes computed together

// The points outside the band are ranged before and after those inside it
// when u runs one way along the lanes (the callers lay the nodes out so):
// [first, last) holds every point inside the band.
void band_range(const CllLanes& a, const double* u, int& first, int& last)
{
    auto out = [&](double x) { return x < a.umin || x > a.umax; };
    first = 0;
    last = a.n;
    if (!a.banded) return;
    while (first < last && out(u[first])) first++;
    while (last > first && out(u[last - 1])) last--;
}

// The value at one point: Horner from the highest power, 0 outside the
// band, exp by Exp.
template <class Exp>
[[gnu::always_inline]] inline double one_point(const CllLanes& a, const double* u, int j)
{
    const int n = a.n;
    double s = a.coef[a.deg * n + j];
    for (int k = a.deg - 1; k >= 0; k--) s = s * u[j] + a.coef[k * n + j];
    if (a.banded && (u[j] < a.umin || u[j] > a.umax)) return 0.0;
    return Exp::exp(s);
}

struct StdExp {
    static double exp(double s) { return std::exp(s); }
};
struct LaneExp {
    [[gnu::always_inline]] static double exp(double s) { return cll_exp(s); }
};

#if defined(SCORELINK_CLL_VECTORS)
// The values at the NV * (lanes of V) points from j on, in vectors V of
// doubles with their integer vectors B.
template <class V, class B, int NV>
[[gnu::always_inline]] inline void vectors(const CllLanes& a, const double* __restrict u,
                                           double* __restrict g, int j)
{
    constexpr int L = sizeof(V) / sizeof(double);
    const int n = a.n, deg = a.deg;
    const double* __restrict coef = a.coef;
    // The loops over m are unrolled so that uu and s live in registers.
    V uu[NV], s[NV];
#pragma GCC unroll 8
    for (int m = 0; m < NV; m++) {
        __builtin_memcpy(&uu[m], u + j + m * L, sizeof(V));
        __builtin_memcpy(&s[m], coef + deg * n + j + m * L, sizeof(V));
    }
    for (int k = deg - 1; k >= 0; k--) {
#pragma GCC unroll 8
        for (int m = 0; m < NV; m++) {
            V c;
            __builtin_memcpy(&c, coef + k * n + j + m * L, sizeof c);
            s[m] = s[m] * uu[m] + c;
        }
    }
#pragma GCC unroll 8
    for (int m = 0; m < NV; m++) {
        if (a.banded) {
            // Outside the band the value is 0; the exponent there becomes
            // 0 first, so that no tiny or huge intermediate results are made.
            const auto outside = (uu[m] < a.umin) | (uu[m] > a.umax);
            s[m] = outside ? V{} : s[m];
            cll_exp_inplace<V, B>(s[m]);
            s[m] = outside ? V{} : s[m];
        } else {
            cll_exp_inplace<V, B>(s[m]);
        }
        __builtin_memcpy(g + j + m * L, &s[m], sizeof(V));
    }
}
#endif

// One body for every version: the chunks of kChunk points that meet
// [first, last), every other point 0. A point outside the band within
// those chunks is 0 as well.
template <bool kVector, class V = double, class B = std::uint64_t>
[[gnu::always_inline]] inline void lanes_body(const CllLanes& a, const double* __restrict u,
                                              double* __restrict g)
{
    int first, last;
    band_range(a, u, first, last);
    const int n = a.n;
    int j = first - first % kChunk;
    for (int i = 0; i < j; i++) g[i] = 0.0;
#if defined(SCORELINK_CLL_VECTORS)
    if constexpr (kVector) {
        // Two chunks at a time where they meet the range: independent
        // chains of operations side by side.
        constexpr int per_chunk = kChunk / (sizeof(V) / sizeof(double));
        for (; j + 2 * kChunk <= n && j + kChunk < last; j += 2 * kChunk)
            vectors<V, B, 2 * per_chunk>(a, u, g, j);
        for (; j + kChunk <= n && j < last; j += kChunk) vectors<V, B, per_chunk>(a, u, g, j);
    }
#endif
    using Exp = std::conditional_t<kVector, LaneExp, StdExp>;
    for (; j < last; j++) g[j] = one_point<Exp>(a, u, j);
    for (; j < n; j++) g[j] = 0.0;
}

}  // namespace

void cll_lanes_portable(const CllLanes& a, const double* u, double* g)
{
#if defined(SCORELINK_CLL_VECTORS)
    lanes_body<true, CllVec2, CllBits2>(a, u, g);
#else
    lanes_body<true>(a, u, g);
#endif
}

void cll_lanes_std(const CllLanes& a, const double* u, double* g)
{
    lanes_body<false>(a, u, g);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

// AVX2 without FMA: the same operations in the same order as the portable
// version, on 4 lanes per instruction.
[[gnu::target("avx2")]] void cll_lanes_avx2(const CllLanes& a, const double* u, double* g)
{
    lanes_body<true, CllVec4, CllBits4>(a, u, g);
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

void cll_lanes_avx2(const CllLanes& a, const double* u, double* g)
{
    cll_lanes_portable(a, u, g);
}

bool cll_have_avx2() { return false; }

#endif

CllLanesFn cll_lanes_best()
{
    return cll_have_avx2() ? cll_lanes_avx2 : cll_lanes_portable;
}

}  // namespace scorelink::detail
