// Bootstraps of 1000 replications:
// - random-groups equipercentile equating of two 40-item forms (41 score
//   points), 8,000 persons: the shipped frequencies of X and Y scaled to
//   4,000 persons each; raw scores only, and with scale scores;
// - CINEG equating with bivariate log-linear presmoothing (method 'A',
//   internal anchor) of the sample data's fits, with scale scores.
// Each runs serially (Wrapper_BootLoop) and with 1, 2, 4 and 8 threads
// (Wrapper_BootLoopThreads); the counter per_rep is the time of one
// replication.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <scorelink/scorelink.hpp>

namespace {

using namespace scorelink;

const std::string kDataDir = SCORELINK_BENCH_DATA_DIR;
constexpr int kReplications = 1000;

// Reads the frequency file src (score, frequency on each line, scores 0..40)
// with its frequencies scaled to total n by largest remainders, into s.
void read_scaled(const std::string& src, int n, char varid, USTATS* s)
{
    USTATS actual;
    ReadFdGet_USTATS(src.c_str(), 1, 2, 0, 40, 1, varid, &actual);
    std::vector<int> fd(actual.fd.size());
    std::vector<double> rest(actual.fd.size());
    int total = 0;
    for (std::size_t i = 0; i < fd.size(); i++) {
        const double exact = static_cast<double>(actual.fd[i]) * n / actual.n;
        fd[i] = static_cast<int>(std::floor(exact));
        rest[i] = exact - fd[i];
        total += fd[i];
    }
    while (total < n) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < rest.size(); i++)
            if (rest[i] > rest[best]) best = i;
        fd[best]++;
        rest[best] = -1.0;
        total++;
    }
    const std::string temp = std::string("bench-") + varid + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    for (std::size_t i = 0; i < fd.size(); i++) std::fprintf(f, "%zu %d\n", i, fd[i]);
    std::fclose(f);
    ReadFdGet_USTATS(temp.c_str(), 1, 2, 0, 40, 1, varid, s);
    std::remove(temp.c_str());
}

// The actual-data equatings the benchmarks bootstrap, set up once.
struct RandomGroups {
    USTATS x, y;
    INALL inall;
    RAWEQ_RESULTS r;
    SSEQ_RESULTS s;
    RandomGroups()
    {
        read_scaled(kDataDir + "/vetramathfreq.dat", 4000, 'X', &x);
        read_scaled(kDataDir + "/vetramathyfreq.dat", 4000, 'Y', &y);
        Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &inall, &r);
        Wrapper_ESS(&inall, &r, 0, 40, 1, (kDataDir + "/yctmath.dat").c_str(), 1, 100, 150, &s);
    }
};

struct CinegLogLinear {
    BSTATS xv, yv;
    BLL_FIT bllxv, bllyv;
    INALL inall;
    RAWEQ_RESULTS r;
    SSEQ_RESULTS s;
    CinegLogLinear()
    {
        const FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
        const std::string xtemp = "bench-xv.tmp", ytemp = "bench-yv.tmp";
        convert_fixed_columns((kDataDir + "/mondatx.dat").c_str(), 2, fields, xtemp.c_str());
        convert_fixed_columns((kDataDir + "/mondaty.dat").c_str(), 2, fields, ytemp.c_str());
        ReadRawGet_BSTATS(xtemp.c_str(), 1, 2, 0, 36, 1, 0, 12, 1, 'X', 'V', &xv);
        ReadRawGet_BSTATS(ytemp.c_str(), 1, 2, 0, 36, 1, 0, 12, 1, 'Y', 'V', &yv);
        std::remove(xtemp.c_str());
        std::remove(ytemp.c_str());
        const int cpm[2] = {1, 1};
        Wrapper_Smooth_BivLL(&xv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllxv);
        Wrapper_Smooth_BivLL(&yv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllyv);
        Wrapper_CGLogLin('C', 'A', 'L', -1.0, 1, 0.7, 0.75, &xv, &yv, &bllxv, &bllyv, 0, &inall,
                         &r);
        Wrapper_ESS(&inall, &r, 0, 36, 1, (kDataDir + "/yctmondat.dat").c_str(), 1, 1, 36, &s);
    }
};

RandomGroups& random_groups()
{
    static RandomGroups rg;
    return rg;
}

CinegLogLinear& cineg_loglinear()
{
    static CinegLogLinear cg;
    return cg;
}

// threads 0: Wrapper_BootLoop; otherwise Wrapper_BootLoopThreads.
void run(benchmark::State& state, INALL* inall, bool scale_scores)
{
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int seed = -20261221;
        BOOT_RAW_SE braw;
        BOOT_SS_SE bss;
        BOOT_SS_SE* ss = scale_scores ? &bss : nullptr;
        if (threads == 0)
            Wrapper_BootLoop(inall, kReplications, &seed, &braw, ss);
        else
            Wrapper_BootLoopThreads(inall, kReplications, &seed, &braw, ss, threads);
        benchmark::DoNotOptimize(braw.ave_bse.data());
    }
    state.counters["per_rep"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kReplications,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RandomGroupsBootstrap1000(benchmark::State& state)
{
    run(state, &random_groups().inall, false);
}

void BM_RandomGroupsBootstrap1000ScaleScores(benchmark::State& state)
{
    run(state, &random_groups().inall, true);
}

void BM_CinegLogLinearBootstrap1000(benchmark::State& state)
{
    run(state, &cineg_loglinear().inall, true);
}

// Argument: 0 serial, otherwise the number of threads.
#define SCORELINK_BOOT_BENCH(name) \
    BENCHMARK(name)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit( \
        benchmark::kMillisecond)->UseRealTime()

SCORELINK_BOOT_BENCH(BM_RandomGroupsBootstrap1000);
SCORELINK_BOOT_BENCH(BM_RandomGroupsBootstrap1000ScaleScores);
SCORELINK_BOOT_BENCH(BM_CinegLogLinearBootstrap1000);

}  // namespace
