// Kernel equating with standard errors in the CINEG design: post-stratification
// and chained equating on fits of a 41 x 13 table per population (a 40-item
// form with a 12-item internal anchor) and of a 101 x 31 table (3,131 cells,
// a 100-item form with a 30-item internal anchor). Degrees 6 and 6 with one
// cross product. Every call writes "Bmatrix.out", so the benchmark runs in a
// fresh temporary directory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <scorelink/scorelink.hpp>

namespace {

// A deterministic synthetic (X, V) table with an internal anchor: abilities
// drive the non-common part (nu - 1 items) and the anchor (nv - 1 items).
scorelink::BSTATS make_table(int nu, int nv, int persons, std::uint64_t seed, double shift)
{
    scorelink::BSTATS xv;
    xv.filename = "synthetic";
    xv.n = persons;
    xv.varid1 = 'X';
    xv.varid2 = 'V';
    const int nx = nu + nv - 1;
    xv.min1 = 0;
    xv.max1 = nx - 1;
    xv.inc1 = 1;
    xv.ncat1 = nx;
    xv.min2 = 0;
    xv.max2 = nv - 1;
    xv.inc2 = 1;
    xv.ncat2 = nv;
    xv.dbfd.assign(nx, nv, 0.0);
    std::uint64_t state = seed;
    auto uniform = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int p = 0; p < persons; p++) {
        const double ability = (uniform() + uniform() + uniform()) / 3.0;
        int u = 0, v = 0;
        for (int k = 0; k < nu - 1; k++) u += uniform() < 0.1 + 0.8 * ability + shift ? 1 : 0;
        for (int k = 0; k < nv - 1; k++) v += uniform() < 0.15 + 0.75 * ability + shift ? 1 : 0;
        xv.dbfd[u + v][v] += 1.0;
    }
    return xv;
}

struct Fits {
    scorelink::BLL_FIT xv, yv;
};

const Fits& fits(int nu, int nv)
{
    static Fits small, large;
    Fits& f = nu < 50 ? small : large;
    if (f.xv.nsx == 0) {
        const int persons = nu < 50 ? 3000 : 10000;
        const scorelink::BSTATS p1 = make_table(nu, nv, persons, 12345, 0.0);
        const scorelink::BSTATS p2 = make_table(nu, nv, persons, 999, 0.04);
        const int cpm[2] = {1, 1};
        scorelink::Wrapper_Smooth_BivLL(&p1, 1, 6, 6, 1, cpm, 1, 0, 0, 1e-9, nullptr, &f.xv);
        scorelink::Wrapper_Smooth_BivLL(&p2, 1, 6, 6, 1, cpm, 1, 0, 0, 1e-9, nullptr, &f.yv);
    }
    return f;
}

// Runs the benchmarks in a temporary directory, removed at exit.
struct TempWorkDir {
    std::string dir;
    TempWorkDir()
    {
        char name[] = "/tmp/scorelink-kernel-bench-XXXXXX";
        if (mkdtemp(name) && chdir(name) == 0) dir = name;
    }
    ~TempWorkDir()
    {
        if (dir.empty()) return;
        std::remove((dir + "/Bmatrix.out").c_str());
        rmdir(dir.c_str());
    }
};

void in_temp_dir()
{
    static TempWorkDir dir;
}

void BM_KernelSeePse(benchmark::State& state)
{
    in_temp_dir();
    const Fits& f = fits(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<double> eq(f.xv.nsx), se(f.xv.nsx);
    for (auto _ : state) {
        scorelink::kernel_see_pse(&f.xv, &f.yv, 0.5, eq.data(), se.data());
        benchmark::DoNotOptimize(se.data());
    }
    state.counters["cells"] = f.xv.nsx * f.xv.nsv;
}
BENCHMARK(BM_KernelSeePse)->Args({29, 13})->Args({71, 31})->Unit(benchmark::kMillisecond);

void BM_KernelSeeChained(benchmark::State& state)
{
    in_temp_dir();
    const Fits& f = fits(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<double> eq(f.xv.nsx), se(f.xv.nsx);
    for (auto _ : state) {
        scorelink::kernel_see_chained(&f.xv, &f.yv, eq.data(), se.data());
        benchmark::DoNotOptimize(se.data());
    }
    state.counters["cells"] = f.xv.nsx * f.xv.nsv;
}
BENCHMARK(BM_KernelSeeChained)->Args({29, 13})->Args({71, 31})->Unit(benchmark::kMillisecond);

// The bandwidth search alone, on the X margin of population 1's fit.
void BM_KernelBandwidth(benchmark::State& state)
{
    const Fits& f = fits(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int nx = f.xv.nsx;
    std::vector<double> x(nx), r(nx, 0.0);
    for (int i = 0; i < nx; i++) {
        x[i] = f.xv.minx + i * f.xv.incx;
        for (int v = 0; v < f.xv.nsv; v++) r[i] += f.xv.bfd[i][v] / f.xv.n;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scorelink::kernel_bandwidth(nx, x.data(), r.data(), 1.0));
    state.counters["points"] = nx;
}
BENCHMARK(BM_KernelBandwidth)->Args({29, 13})->Args({71, 31})->Unit(benchmark::kMicrosecond);

}  // namespace
