// CINEG equating through continuized bivariate log-linear distributions:
// frequency estimation (cll_equate_fe) and chained equating on a 41 x 13
// fit per population (a 40-item form with a 12-item internal anchor,
// degrees 6 and 6 with one cross product).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <scorelink/scorelink.hpp>

#include "cll/cll_detail.hpp"

namespace {

// A deterministic synthetic table: abilities drive both the non-common part
// (28 items) and the anchor (12 items); shift moves the population.
scorelink::BSTATS make_table(std::uint64_t seed, double shift)
{
    scorelink::BSTATS xv;
    xv.filename = "synthetic";
    xv.n = 3000;
    xv.varid1 = 'X';
    xv.varid2 = 'V';
    xv.min1 = 0;
    xv.max1 = 40;
    xv.inc1 = 1;
    xv.ncat1 = 41;
    xv.min2 = 0;
    xv.max2 = 12;
    xv.inc2 = 1;
    xv.ncat2 = 13;
    xv.dbfd.assign(41, 13, 0.0);
    std::uint64_t state = seed;
    auto uniform = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int p = 0; p < xv.n; p++) {
        double ability = (uniform() + uniform() + uniform()) / 3.0 + shift;
        if (ability < 0) ability = 0;
        if (ability > 1) ability = 1;
        int u = 0, v = 0;
        for (int k = 0; k < 28; k++) u += uniform() < 0.1 + 0.8 * ability ? 1 : 0;
        for (int k = 0; k < 12; k++) v += uniform() < 0.15 + 0.75 * ability ? 1 : 0;
        xv.dbfd[u + v][v] += 1.0;
    }
    return xv;
}

struct Fits {
    scorelink::BLL_FIT xv, yv;
    Fits(int scale)
    {
        const scorelink::BSTATS tx = make_table(12345, 0.0);
        const scorelink::BSTATS ty = make_table(54321, 0.05);
        const int cpm[2] = {1, 1};
        scorelink::Wrapper_Smooth_BivLL(&tx, 1, 6, 6, 1, cpm, scale, 0, 1, 1e-9, nullptr, &xv);
        scorelink::Wrapper_Smooth_BivLL(&ty, 1, 6, 6, 1, cpm, scale, 0, 1, 1e-9, nullptr, &yv);
    }
};

void BM_CllFrequencyEstimation41x13(benchmark::State& state)
{
    const Fits fits(static_cast<int>(state.range(0)));
    std::vector<double> eq(41);
    for (auto _ : state) {
        scorelink::cll_equate_fe(&fits.xv, &fits.yv, 0.5, eq.data());
        benchmark::DoNotOptimize(eq.data());
    }
}
BENCHMARK(BM_CllFrequencyEstimation41x13)->Arg(0)->Arg(1)->ArgName("scale")->Unit(benchmark::kMillisecond);

// The same equating through each version of the density sums: 0 std::exp
// (one row at a time), 1 the portable vectors, 2 AVX2.
void BM_CllFrequencyEstimationVersions41x13(benchmark::State& state)
{
    namespace d = scorelink::detail;
    const d::CllPairSumsFn versions[] = {d::cll_pair_sums_std, d::cll_pair_sums_portable,
                                         d::cll_pair_sums_avx2};
    const int v = static_cast<int>(state.range(0));
    if (v == 2 && !d::cll_have_avx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const Fits fits(0);
    std::vector<double> eq(41);
    for (auto _ : state) {
        d::cll_equate_fe_with(&fits.xv, &fits.yv, 0.5, eq.data(), versions[v]);
        benchmark::DoNotOptimize(eq.data());
    }
}
BENCHMARK(BM_CllFrequencyEstimationVersions41x13)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("version")
    ->Unit(benchmark::kMillisecond);

void BM_CllChained41x13(benchmark::State& state)
{
    const Fits fits(0);
    std::vector<double> eq(41);
    for (auto _ : state) {
        scorelink::cll_equate_chained(&fits.xv, &fits.yv, eq.data());
        benchmark::DoNotOptimize(eq.data());
    }
}
BENCHMARK(BM_CllChained41x13)->Unit(benchmark::kMillisecond);

}  // namespace
