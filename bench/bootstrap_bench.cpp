// The parametric bootstrap of CINEG equating with bivariate log-linear
// presmoothing (method 'A', internal anchor): 1000 replications of the
// sample data's fits, with scale scores.
#include <string>

#include <benchmark/benchmark.h>

#include <scorelink/scorelink.hpp>

namespace {

void BM_CinegLogLinearBootstrap1000(benchmark::State& state)
{
    using namespace scorelink;
    const std::string dir = SCORELINK_BENCH_DATA_DIR;
    const FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
    const std::string xtemp = "bench-xv.tmp", ytemp = "bench-yv.tmp";
    convert_fixed_columns((dir + "/mondatx.dat").c_str(), 2, fields, xtemp.c_str());
    convert_fixed_columns((dir + "/mondaty.dat").c_str(), 2, fields, ytemp.c_str());
    BSTATS xv, yv;
    ReadRawGet_BSTATS(xtemp.c_str(), 1, 2, 0, 36, 1, 0, 12, 1, 'X', 'V', &xv);
    ReadRawGet_BSTATS(ytemp.c_str(), 1, 2, 0, 36, 1, 0, 12, 1, 'Y', 'V', &yv);
    std::remove(xtemp.c_str());
    std::remove(ytemp.c_str());
    const int cpm[2] = {1, 1};
    BLL_FIT bllxv, bllyv;
    Wrapper_Smooth_BivLL(&xv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllxv);
    Wrapper_Smooth_BivLL(&yv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllyv);
    INALL inall;
    RAWEQ_RESULTS r;
    SSEQ_RESULTS s;
    Wrapper_CGLogLin('C', 'A', 'L', -1.0, 1, 0.7, 0.75, &xv, &yv, &bllxv, &bllyv, 0, &inall, &r);
    Wrapper_ESS(&inall, &r, 0, 36, 1, (dir + "/yctmondat.dat").c_str(), 1, 1, 36, &s);

    for (auto _ : state) {
        int seed = -20261221;
        BOOT_RAW_SE braw;
        BOOT_SS_SE bss;
        Wrapper_BootLoop(&inall, 1000, &seed, &braw, &bss);
        benchmark::DoNotOptimize(braw.ave_bse.data());
    }
}
BENCHMARK(BM_CinegLogLinearBootstrap1000)->Unit(benchmark::kMillisecond);

}  // namespace
