// Density values of continuized bivariate fits at many points at once: the
// hot loop of the quadratures. The loops run over straight arrays so that
// the compiler vectorises the Horner steps and the exponential.
#include <cmath>

#include "cll/cll_detail.hpp"
#include "cll/cll_exp.hpp"

namespace scorelink::detail {

namespace {

struct StdExp {
    static double exp(double s) { return std::exp(s); }
};
struct LaneExp {
    [[gnu::always_inline]] static double exp(double s) { return cll_exp(s); }
};

// One body for every version; n is a constant after inlining into the
// switch below, so each loop has a fixed trip count.
template <class Exp>
[[gnu::always_inline]] inline void lanes_body(int n, int deg, const double* __restrict coef,
                                              const double* __restrict u, bool banded,
                                              double umin, double umax, double* __restrict g)
{
    double s[kCllMaxLanes];
    const double* top = coef + static_cast<long>(deg) * n;
    for (int j = 0; j < n; j++) s[j] = top[j];
    for (int k = deg - 1; k >= 0; k--) {
        const double* c = coef + static_cast<long>(k) * n;
        for (int j = 0; j < n; j++) s[j] = s[j] * u[j] + c[j];
    }
    // Outside the band the exponent becomes -inf, whose exp is 0: a choice
    // of an input of the exponential keeps the loop below free of branches.
    if (banded)
        for (int j = 0; j < n; j++)
            s[j] = (u[j] < umin || u[j] > umax) ? -__builtin_inf() : s[j];
    for (int j = 0; j < n; j++) g[j] = Exp::exp(s[j]);
}

template <class Exp>
[[gnu::always_inline]] inline void lanes_dispatch(const CllLanes& a, const double* u, double* g)
{
    switch (a.n) {
    case 32:
        lanes_body<Exp>(32, a.deg, a.coef, u, a.banded, a.umin, a.umax, g);
        break;
    case 64:
        lanes_body<Exp>(64, a.deg, a.coef, u, a.banded, a.umin, a.umax, g);
        break;
    default:
        lanes_body<Exp>(a.n, a.deg, a.coef, u, a.banded, a.umin, a.umax, g);
        break;
    }
}

}  // namespace

void cll_lanes_portable(const CllLanes& a, const double* u, double* g)
{
    lanes_dispatch<LaneExp>(a, u, g);
}

void cll_lanes_std(const CllLanes& a, const double* u, double* g)
{
    lanes_dispatch<StdExp>(a, u, g);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

// AVX2 without FMA: the same operations in the same order as the portable
// version, on 4 lanes per instruction.
[[gnu::target("avx2")]] void cll_lanes_avx2(const CllLanes& a, const double* u, double* g)
{
    lanes_dispatch<LaneExp>(a, u, g);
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
