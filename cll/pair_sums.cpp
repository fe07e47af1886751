// Pair sums of continuized bivariate densities (CllPairSums): the hot loop
// of the quadratures. The rows are taken a vector at a time (GCC vector
// extensions): for each node the Horner steps and the exponential run on
// the rows of a vector together, and the sums of each row are accumulated
// in the order of the rule, lane by lane.
#include <cmath>
#include <cstdint>

#include "cll/cll_detail.hpp"
#include "numeric/fast_exp.hpp"
#include "numeric/simd.hpp"

namespace scorelink::detail {

namespace {

// x := exp(x), by fast_exp or (kStd, for doubles only) by std::exp.
template <class V, class B, bool kStd>
[[gnu::always_inline]] inline void exp_of(V& x)
{
    if constexpr (kStd)
        x = std::exp(x);
    else
        fast_exp_inplace<V, B>(x);
}

// The density at node j for the rows of x. Where the band excludes every
// row the exponential is skipped; at rows outside it the exponent is set
// to 0 before the exponential and the value to 0 after it, so that no tiny
// or huge intermediate values are made.
template <CllU kForm, class V, class B, bool kStd>
[[gnu::always_inline]] inline void node_density(const CllPairSums& p, const V& x, int j, V& g)
{
    const V zero{};
    const V u = kForm == CllU::kAtMinusPoint ? x - p.pts[j] : p.pts[j] - x;
    const double* c = p.coef + j * p.js;
    if (!p.banded) {
        V s = c[p.deg * p.ks] - zero;
        for (int k = p.deg - 1; k >= 0; k--) s = s * u + c[k * p.ks];
        exp_of<V, B, kStd>(s);
        g = s;
        return;
    }
    const auto outside = (u < p.umin) | (u > p.umax);
    if (all_lanes(outside)) {
        g = zero;
        return;
    }
    V s = c[p.deg * p.ks] - zero;
    for (int k = p.deg - 1; k >= 0; k--) s = s * u + c[k * p.ks];
    s = outside ? zero : s;
    exp_of<V, B, kStd>(s);
    g = outside ? zero : s;
}

// The sums for the G vectors of rows from r on (G L rows, L the lanes of V;
// B the matching integers), the last vector filled up with copies of the
// last row. The vectors are taken side by side: independent chains of
// operations.
template <CllU kForm, class V, class B, bool kStd, int G>
[[gnu::always_inline]] inline void row_vectors(const CllPairSums& p, int r, double* s1,
                                               double* s2)
{
    constexpr int L = sizeof(V) / sizeof(double);
    const int np = p.np;
    V x[G], t1[G], t2[G];
#pragma GCC unroll 4
    for (int q = 0; q < G; q++) {
        double xr[L];
        for (int l = 0; l < L; l++) {
            const int row = r + q * L + l;
            xr[l] = p.rows[row < p.nrows ? row : p.nrows - 1];
        }
        vec_load(x[q], xr);
        t1[q] = V{};
        t2[q] = V{};
    }
    for (int i = 0; i < np; i++) {
#pragma GCC unroll 4
        for (int q = 0; q < G; q++) {
            V gp, gm;
            node_density<kForm, V, B, kStd>(p, x[q], i, gp);
            node_density<kForm, V, B, kStd>(p, x[q], np + i, gm);
            t1[q] = t1[q] + p.a[i] * (gp + gm);
            if (p.b) t2[q] = t2[q] + p.a[i] * (gp * p.b[i] + gm * p.b[np + i]);
        }
    }
#pragma GCC unroll 4
    for (int q = 0; q < G; q++) {
        double o1[L], o2[L];
        vec_store(o1, t1[q]);
        vec_store(o2, t2[q]);
        for (int l = 0; l < L && r + q * L + l < p.nrows; l++) {
            s1[r + q * L + l] = o1[l];
            if (p.b) s2[r + q * L + l] = o2[l];
        }
    }
}

template <CllU kForm, class V, class B, bool kStd>
[[gnu::always_inline]] inline void sums_form(const CllPairSums& p, double* s1, double* s2)
{
    constexpr int L = sizeof(V) / sizeof(double);
    int r = 0;
    for (; r + L < p.nrows; r += 2 * L) row_vectors<kForm, V, B, kStd, 2>(p, r, s1, s2);
    for (; r < p.nrows; r += L) row_vectors<kForm, V, B, kStd, 1>(p, r, s1, s2);
}

template <class V, class B, bool kStd>
[[gnu::always_inline]] inline void sums_body(const CllPairSums& p, double* s1, double* s2)
{
    if (p.form == CllU::kAtMinusPoint)
        sums_form<CllU::kAtMinusPoint, V, B, kStd>(p, s1, s2);
    else
        sums_form<CllU::kPointMinusAt, V, B, kStd>(p, s1, s2);
}

}  // namespace

void cll_pair_sums_std(const CllPairSums& p, double* s1, double* s2)
{
    sums_body<double, std::uint64_t, true>(p, s1, s2);
}

#if defined(SCORELINK_VECTORS)

void cll_pair_sums_portable(const CllPairSums& p, double* s1, double* s2)
{
    sums_body<VecD2, VecU2, false>(p, s1, s2);
}

#else

void cll_pair_sums_portable(const CllPairSums& p, double* s1, double* s2)
{
    sums_body<double, std::uint64_t, false>(p, s1, s2);
}

#endif

#if defined(SCORELINK_AVX2_DISPATCH)

// AVX2 without FMA: the same operations in the same order as the portable
// version, on 4 rows per instruction.
[[gnu::target("avx2")]] void cll_pair_sums_avx2(const CllPairSums& p, double* s1, double* s2)
{
    sums_body<VecD4, VecU4, false>(p, s1, s2);
}

#else

void cll_pair_sums_avx2(const CllPairSums& p, double* s1, double* s2)
{
    cll_pair_sums_portable(p, s1, s2);
}

#endif

bool cll_have_avx2() { return cpu_has_avx2(); }

CllPairSumsFn cll_pair_sums_best()
{
    return cll_have_avx2() ? cll_pair_sums_avx2 : cll_pair_sums_portable;
}

}  // namespace scorelink::detail
