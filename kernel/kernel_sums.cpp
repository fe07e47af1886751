// The kernel sums (sums over the score points of the normal density, its
// product with R_j and the distribution function at a set of targets): the
// hot loop of the bandwidth search and of the equating function. Targets
// are taken a vector at a time, one per lane; for each score point the
// lanes advance together, so each lane adds its terms in ascending j as a
// loop over one target would.
#include <algorithm>

#include "kernel/kernel_detail.hpp"
#include "numeric/simd.hpp"

namespace scorelink::detail {

namespace {

// The first j >= from with a x_j >= bound (kAbove false) or a x_j > bound
// (kAbove true), a x_j ascending with j: by stepping on from `from` (step
// set) or by bisection over [from, J).
template <bool kAbove>
int first_past(const KernelTerms& k, double bound, int from, bool step)
{
    auto short_of = [&](int j) { return kAbove ? k.a * k.x[j] <= bound : k.a * k.x[j] < bound; };
    if (step) {
        while (from < k.J && short_of(from)) from++;
        return from;
    }
    int l = from, u = k.J;
    while (l < u) {
        const int m = (l + u) / 2;
        if (short_of(m))
            l = m + 1;
        else
            u = m;
    }
    return l;
}

}  // namespace

void kernel_window(const KernelTerms& k, double t, double reach, int* lo, int* hi)
{
    if (!k.ascending) {  // no window: every point
        *lo = 0;
        *hi = k.J;
        return;
    }
    // R_j(t) = ((t - shift) - a x_j)/(a h) in exact terms.
    const double centre = t - k.shift, half = reach * k.ah;
    *lo = first_past<false>(k, centre - half, 0, false);
    *hi = first_past<true>(k, centre + half, *lo, false);
}

namespace {

// The ends of the windows of successive targets (scores ascending), as
// kernel_window finds them: by stepping on from the last ones where the
// target has not moved back, else by bisection.
struct WindowTrack {
    double lo_t = 0.0, hi_t = 0.0;
    int lo = -1, hi = -1;  // -1: none yet

    int lo_of(const KernelTerms& k, double t, double reach)
    {
        const bool step = lo >= 0 && t >= lo_t;
        lo = first_past<false>(k, (t - k.shift) - reach * k.ah, step ? lo : 0, step);
        lo_t = t;
        return lo;
    }
    int hi_of(const KernelTerms& k, double t, double reach)
    {
        const bool step = hi >= 0 && t >= hi_t;
        hi = first_past<true>(k, (t - k.shift) + reach * k.ah, step ? hi : 0, step);
        hi_t = t;
        return hi;
    }
};

// The sums at the targets of G vectors from g on (the last one filled up
// with copies of the last target), side by side: independent chains of
// operations. The window is the union of the lanes' windows: a lane
// outside its own window gets the exact value of the term there.
template <KernelSum kWhat, class V, class B, int G>
[[gnu::always_inline]] inline void sums_vectors(const KernelTerms& k, int n, const double* t, int g,
                                                WindowTrack& w, double* out)
{
    constexpr int L = kLanes<V>;
    double tl[G * L];
    for (int l = 0; l < G * L; l++) tl[l] = t[g + l < n ? g + l : n - 1];
    double tmin = tl[0], tmax = tl[0];
    for (int l = 1; l < G * L; l++) {
        tmin = std::min(tmin, tl[l]);
        tmax = std::max(tmax, tl[l]);
    }
    const double reach = kWhat == KernelSum::kDistribution ? kCdfReach : k.reach;
    int lo = 0, hi = k.J;
    if (k.ascending) {
        lo = w.lo_of(k, tmin, reach);
        hi = w.hi_of(k, tmax, reach);
    }

    const V zero{};
    V tv[G], sum[G];
    double below = 0.0;  // the distribution function's points left of every window
    if constexpr (kWhat == KernelSum::kDistribution)
        for (int j = 0; j < lo; j++) below += k.r[j];
#pragma GCC unroll 4
    for (int q = 0; q < G; q++) {
        vec_load(tv[q], tl + q * L);
        sum[q] = zero + below;
    }
    const double* x = k.x;
    const double* r = k.r;
    for (int j = lo; j < hi; j++) {
        const double ax = k.a * x[j];
#pragma GCC unroll 4
        for (int q = 0; q < G; q++) {
            const V z = ((tv[q] - ax) - k.shift) / k.ah;
            V v;
            if constexpr (kWhat == KernelSum::kDistribution)
                normal_cdf_of<V, B>(z, v);
            else
                normal_pdf_of<V, B>(z, v);
            if constexpr (kWhat == KernelSum::kSlope)
                sum[q] = sum[q] + r[j] * v * z;
            else
                sum[q] = sum[q] + r[j] * v;
        }
    }
    double o[G * L];
#pragma GCC unroll 4
    for (int q = 0; q < G; q++) vec_store(o + q * L, sum[q]);
    for (int l = 0; l < G * L && g + l < n; l++) out[g + l] = o[l];
}

template <KernelSum kWhat, class V, class B>
[[gnu::always_inline]] inline void sums_of(const KernelTerms& k, int n, const double* t,
                                           double* out)
{
    constexpr int L = kLanes<V>;
    WindowTrack w;
    int g = 0;
    for (; g + L < n; g += 2 * L) sums_vectors<kWhat, V, B, 2>(k, n, t, g, w, out);
    for (; g < n; g += L) sums_vectors<kWhat, V, B, 1>(k, n, t, g, w, out);
}

template <class V, class B>
[[gnu::always_inline]] inline void sums_body(const KernelTerms& k, KernelSum what, int n,
                                             const double* t, double* out)
{
    switch (what) {
        case KernelSum::kDensity:
            sums_of<KernelSum::kDensity, V, B>(k, n, t, out);
            break;
        case KernelSum::kSlope:
            sums_of<KernelSum::kSlope, V, B>(k, n, t, out);
            break;
        case KernelSum::kDistribution:
            sums_of<KernelSum::kDistribution, V, B>(k, n, t, out);
            break;
    }
}

}  // namespace

#if defined(SCORELINK_VECTORS)

void kernel_sums_portable(const KernelTerms& k, KernelSum what, int n, const double* t, double* out)
{
    sums_body<VecD2, VecU2>(k, what, n, t, out);
}

#else

void kernel_sums_portable(const KernelTerms& k, KernelSum what, int n, const double* t, double* out)
{
    sums_body<double, std::uint64_t>(k, what, n, t, out);
}

#endif

#if defined(SCORELINK_AVX2_DISPATCH)

// AVX2 without FMA: the same operations in the same order as the portable
// version, on 4 targets per instruction.
[[gnu::target("avx2")]] void kernel_sums_avx2(const KernelTerms& k, KernelSum what, int n,
                                              const double* t, double* out)
{
    sums_body<VecD4, VecU4>(k, what, n, t, out);
}

#else

void kernel_sums_avx2(const KernelTerms& k, KernelSum what, int n, const double* t, double* out)
{
    kernel_sums_portable(k, what, n, t, out);
}

#endif

KernelSumsFn kernel_sums()
{
    static const KernelSumsFn best = cpu_has_avx2() ? kernel_sums_avx2 : kernel_sums_portable;
    return best;
}

}  // namespace scorelink::detail
