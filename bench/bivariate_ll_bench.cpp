// Bivariate log-linear fit of a 41 x 13 table (a 40-item form with a 12-item
// internal anchor: 29 x 13 = 377 modelled cells), degrees 6 and 6 with one
// cross product, and the same table with an external anchor (533 cells).
#include <cstdint>

#include <benchmark/benchmark.h>

#include <scorelink/scorelink.hpp>

namespace {

// A deterministic synthetic table: abilities drive both the non-common part
// (28 items) and the anchor (12 items).
scorelink::BSTATS make_table()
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
    std::uint64_t state = 12345;
    auto uniform = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int p = 0; p < xv.n; p++) {
        const double ability = (uniform() + uniform() + uniform()) / 3.0;
        int u = 0, v = 0;
        for (int k = 0; k < 28; k++) u += uniform() < 0.1 + 0.8 * ability ? 1 : 0;
        for (int k = 0; k < 12; k++) v += uniform() < 0.15 + 0.75 * ability ? 1 : 0;
        xv.dbfd[u + v][v] += 1.0;
    }
    return xv;
}

void BM_BivariateLogLinear41x13(benchmark::State& state)
{
    const scorelink::BSTATS xv = make_table();
    const int anchor = static_cast<int>(state.range(0));
    const int cpm[2] = {1, 1};
    scorelink::BLL_FIT fit;
    for (auto _ : state) {
        scorelink::Wrapper_Smooth_BivLL(&xv, anchor, 6, 6, 1, cpm, 1, 0, 0, 1e-9, nullptr, &fit);
        benchmark::DoNotOptimize(fit.mct.data());
    }
    state.counters["iterations"] = fit.nit;
}
BENCHMARK(BM_BivariateLogLinear41x13)->Arg(1)->Arg(0)->ArgName("internal");

}  // namespace
