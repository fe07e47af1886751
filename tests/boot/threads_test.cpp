// The bootstrap with replications equated on threads against the serial
// loop, bit for bit, for every design and smoothing the bootstrap knows; two
// bootstraps running in two threads at once against each alone.
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;

namespace {

const std::string kData = SCORELINK_DATA_DIR;

// The shipped sample data, their fits and one actual-data equating of every
// row of the bootstrap's table (with scale scores where a conversion table
// fits the scale), set up once.
struct Row {
    std::string name;
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::SSEQ_RESULTS s;
    bool scale_scores = false;
};

struct Samples {
    sl::USTATS x, y;
    sl::BSTATS xy, xv, yv;
    sl::BB_FIT bbx, bby;
    sl::ULL_FIT ullx, ully;
    sl::BLL_FIT bllxy, bllxv, bllyv;
    std::deque<Row> rows;

    Samples()
    {
        sl::testing::TempDir dir;
        sl::ReadFdGet_USTATS((kData + "/vetramathfreq.dat").c_str(), 1, 2, 0, 40, 1, 'X', &x);
        sl::ReadFdGet_USTATS((kData + "/vetramathyfreq.dat").c_str(), 1, 2, 0, 40, 1, 'Y', &y);
        sl::ReadRawGet_BSTATS((kData + "/vetramathxy.dat").c_str(), 1, 2, 0, 40, 1, 0, 40, 1, 'X',
                              'Y', &xy);
        const sl::FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
        sl::convert_fixed_columns((kData + "/mondatx.dat").c_str(), 2, fields, "xv.dat");
        sl::convert_fixed_columns((kData + "/mondaty.dat").c_str(), 2, fields, "yv.dat");
        sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 36, 1, 0, 12, 1, 'X', 'V', &xv);
        sl::ReadRawGet_BSTATS("yv.dat", 1, 2, 0, 36, 1, 0, 12, 1, 'Y', 'V', &yv);
        sl::Wrapper_Smooth_BetaBin(&x, 4, 0.0, &bbx);
        sl::Wrapper_Smooth_BetaBin(&y, 4, 0.0, &bby);
        sl::Wrapper_Smooth_UniLL(&x, 6, 1, 1, 1, 1e-6, nullptr, &ullx);
        sl::Wrapper_Smooth_UniLL(&y, 6, 1, 1, 1, 1e-6, nullptr, &ully);
        const int cpm[2] = {1, 1};
        sl::Wrapper_Smooth_BivLL(&xy, 0, 4, 4, 1, cpm, 1, 1, 1, 1e-6, nullptr, &bllxy);
        sl::Wrapper_Smooth_BivLL(&xv, 1, 6, 6, 1, cpm, 1, 1, 1, 1e-6, nullptr, &bllxv);
        sl::Wrapper_Smooth_BivLL(&yv, 1, 6, 6, 1, cpm, 1, 1, 1, 1e-6, nullptr, &bllyv);

        const std::string yct40 = kData + "/yctmath.dat", yct36 = kData + "/yctmondat.dat";
        Row* w = &add("random groups, equipercentile");
        sl::Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &w->inall, &w->r);
        scale(*w, 0, 40, yct40, 1, 100, 150);
        w = &add("random groups, linear");
        sl::Wrapper_RGEquate('R', 'L', 'N', &x, &y, 0, &w->inall, &w->r);
        w = &add("single group, equipercentile");
        sl::Wrapper_SGEquate('S', 'E', 'N', &xy, 0, &w->inall, &w->r);
        scale(*w, 0, 40, yct40, 0, 100, 150);
        w = &add("CINEG, all equipercentile methods");
        sl::Wrapper_CGEquate('C', 'A', 'N', -1.0, 1, 0.7, 0.75, &xv, &yv, 0, &w->inall, &w->r);
        scale(*w, 0, 36, yct36, 2, 0, 40);
        w = &add("CINEG, linear methods");
        sl::Wrapper_CGEquate('C', 'L', 'N', 0.5, 1, 0.0, 0.0, &xv, &yv, 0, &w->inall, &w->r);
        w = &add("random groups, beta-binomial");
        sl::Wrapper_RGBetaBin('R', 'E', 'B', &x, &y, &bbx, &bby, 0, &w->inall, &w->r);
        scale(*w, 0, 40, yct40, 1, 100, 150);
        w = &add("random groups, log-linear");
        sl::Wrapper_RGLogLin('R', 'E', 'L', &x, &y, &ullx, &ully, 0, &w->inall, &w->r);
        w = &add("single group, log-linear");
        sl::Wrapper_SGLogLin('S', 'E', 'L', &xy, &bllxy, 0, &w->inall, &w->r);
        w = &add("CINEG, log-linear");
        sl::Wrapper_CGLogLin('C', 'A', 'L', -1.0, 1, 0.7, 0.75, &xv, &yv, &bllxv, &bllyv, 0,
                             &w->inall, &w->r);
        scale(*w, 0, 36, yct36, 1, 1, 36);
    }

    Row& add(const char* name)
    {
        rows.emplace_back();
        rows.back().name = name;
        return rows.back();
    }

    static void scale(Row& w, double minp, double maxp, const std::string& yct, int digit, int low,
                      int high)
    {
        sl::Wrapper_ESS(&w.inall, &w.r, minp, maxp, 1, yct.c_str(), digit, low, high, &w.s);
        w.scale_scores = true;
    }
};

Samples& samples()
{
    static Samples s;
    return s;
}

// A bootstrap's outcome: the seed it left and every array it filled.
struct Outcome {
    int seed = 0;
    sl::BOOT_RAW_SE raw;
    sl::BOOT_SS_SE ss;
};

// A bootstrap from seed with this thread's generator in the same state
// (which matters for a seed that goes on with the sequence, such as 0).
Outcome bootstrap(Row& row, int nboot, int seed, int nthreads)
{
    int restart = -99;
    sl::uniform_draw(&restart);
    Outcome o;
    o.seed = seed;
    sl::BOOT_SS_SE* ss = row.scale_scores ? &o.ss : nullptr;
    if (nthreads == 0)
        sl::Wrapper_BootLoop(&row.inall, nboot, &o.seed, &o.raw, ss);
    else
        sl::Wrapper_BootLoopThreads(&row.inall, nboot, &o.seed, &o.raw, ss, nthreads);
    return o;
}

// Bit for bit (not a number equals itself).
bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool same_bits(const sl::Matrix<double>& a, const sl::Matrix<double>& b)
{
    return a.rows() == b.rows() && a.cols() == b.cols() &&
           (a.empty() ||
            std::memcmp(a.data(), b.data(), sizeof(double) * a.rows() * a.cols()) == 0);
}

void expect_same(const Outcome& got, const Outcome& want, const std::string& what)
{
    EXPECT_EQ(got.seed, want.seed) << what;
    EXPECT_TRUE(same_bits(got.raw.mean, want.raw.mean)) << what;
    EXPECT_TRUE(same_bits(got.raw.bse, want.raw.bse)) << what;
    EXPECT_TRUE(same_bits(got.raw.ave_bse, want.raw.ave_bse)) << what;
    EXPECT_TRUE(same_bits(got.ss.meanu, want.ss.meanu)) << what;
    EXPECT_TRUE(same_bits(got.ss.bseu, want.ss.bseu)) << what;
    EXPECT_TRUE(same_bits(got.ss.ave_bseu, want.ss.ave_bseu)) << what;
    EXPECT_TRUE(same_bits(got.ss.meanr, want.ss.meanr)) << what;
    EXPECT_TRUE(same_bits(got.ss.bser, want.ss.bser)) << what;
    EXPECT_TRUE(same_bits(got.ss.ave_bser, want.ss.ave_bser)) << what;
}

}  // namespace

TEST(BootLoopThreads, EqualsTheSerialLoopForEveryRowAndThreadCount)
{
    // 50 replications: more than the replications in flight for every
    // thread count, so the slots are reused. Seeds of both kinds: a restart
    // and the sequence going on.
    for (Row& row : samples().rows) {
        for (int seed : {-20261221, 0}) {
            const Outcome serial = bootstrap(row, 50, seed, 0);
            ASSERT_GT(serial.raw.ave_bse[0], 0.0) << row.name;
            if (row.scale_scores) {
                ASSERT_GT(serial.ss.ave_bseu[0], 0.0) << row.name;
            }
            for (int threads : {1, 2, 4, 8}) {
                const Outcome threaded = bootstrap(row, 50, seed, threads);
                expect_same(threaded, serial,
                            row.name + ", seed " + std::to_string(seed) + ", " +
                                std::to_string(threads) + " threads");
                EXPECT_EQ(row.inall.bootrep, 0);
                EXPECT_EQ(row.inall.nboot, 50);
            }
        }
    }
}

TEST(BootLoopThreads, FewReplicationsAndManyThreads)
{
    // The fewest replications a bootstrap takes, and more threads than
    // replications.
    Row& row = samples().rows.front();
    for (int nboot : {2, 3}) {
        const Outcome serial = bootstrap(row, nboot, -5, 0);
        for (int threads : {1, 8}) {
            expect_same(bootstrap(row, nboot, -5, threads), serial,
                        std::to_string(nboot) + " replications, " + std::to_string(threads) +
                            " threads");
        }
    }
}

TEST(BootLoopThreads, AnEndingOnAnyThreadReachesTheCaller)
{
    // With a throwing ending handler, an ending while a worker equates a
    // replication must reach the calling thread as the serial loop's does:
    // linear equating of a resample of two persons whose scores agree ends.
    struct HandlerScope {
        sl::EndingHandler previous = sl::set_ending_handler(sl::throw_ending);
        ~HandlerScope() { sl::set_ending_handler(previous); }
    } scope;
    sl::USTATS x, y;
    const int fx[4] = {0, 1, 1, 0}, fy[4] = {1, 1, 1, 1};
    sl::FdGet_USTATS("x", fx, 4, 0, 3, 1, 'X', &x);
    sl::FdGet_USTATS("y", fy, 4, 0, 3, 1, 'Y', &y);
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGEquate('R', 'L', 'N', &x, &y, 0, &inall, &r);
    for (int threads : {0, 1, 2, 4, 8}) {
        int seed = -15;
        sl::BOOT_RAW_SE braw;
        try {
            if (threads == 0)
                sl::Wrapper_BootLoop(&inall, 200, &seed, &braw, nullptr);
            else
                sl::Wrapper_BootLoopThreads(&inall, 200, &seed, &braw, nullptr, threads);
            ADD_FAILURE() << threads << " threads: no ending";
        } catch (const sl::EndingError& e) {
            EXPECT_NE(std::strstr(e.what(), "linear equating needs scores that vary"), nullptr)
                << threads << " threads: " << e.what();
        }
    }
    // The settings still serve a bootstrap that does not end.
    sl::INALL mean_inall;
    sl::RAWEQ_RESULTS mean_r;
    sl::Wrapper_RGEquate('R', 'M', 'N', &x, &y, 0, &mean_inall, &mean_r);
    int seed = -15, threaded_seed = -15;
    sl::BOOT_RAW_SE serial, threaded;
    sl::Wrapper_BootLoop(&mean_inall, 50, &seed, &serial, nullptr);
    sl::Wrapper_BootLoopThreads(&mean_inall, 50, &threaded_seed, &threaded, nullptr, 4);
    EXPECT_EQ(seed, threaded_seed);
    EXPECT_EQ(std::memcmp(serial.bse[0], threaded.bse[0], 4 * sizeof(double)), 0);
}

TEST(BootLoopThreads, TwoBootstrapsInTwoThreadsEachEqualToItsRunAlone)
{
    // Each thread has its own generator state: two bootstraps at once, one
    // serial and one itself threaded, give what each gives alone.
    Samples& s = samples();
    Row& a = s.rows[0];  // random groups
    Row& b = s.rows[8];  // CINEG, log-linear
    const Outcome alone_a = bootstrap(a, 200, -11, 0);
    const Outcome alone_b = bootstrap(b, 60, -23, 0);
    for (int round = 0; round < 3; round++) {
        Outcome in_a, in_b;
        std::thread ta([&] { in_a = bootstrap(a, 200, -11, 0); });
        std::thread tb([&] { in_b = bootstrap(b, 60, -23, 2); });
        ta.join();
        tb.join();
        expect_same(in_a, alone_a, "random groups in a thread");
        expect_same(in_b, alone_b, "CINEG log-linear in a thread");
    }
}

TEST(UniformDraw, EachThreadHasItsOwnSequence)
{
    const auto sequence = [](int seed) {
        std::vector<float> v;
        for (int i = 0; i < 20000; i++) v.push_back(sl::uniform_draw(&seed));
        return v;
    };
    const std::vector<float> alone5 = sequence(-5), alone7 = sequence(-7);
    std::vector<float> in5, in7;
    std::thread t5([&] { in5 = sequence(-5); });
    std::thread t7([&] { in7 = sequence(-7); });
    t5.join();
    t7.join();
    EXPECT_EQ(in5, alone5);
    EXPECT_EQ(in7, alone7);
}

TEST(BootLoopThreadsDeath, ThreadCountBelowOne)
{
    Row& row = samples().rows.front();
    sl::BOOT_RAW_SE braw;
    int seed = -1;
    EXPECT_FATAL(sl::Wrapper_BootLoopThreads(&row.inall, 5, &seed, &braw, nullptr, 0),
                 "Wrapper_BootLoopThreads: the number of threads must be at least 1, not 0");
}

namespace {

// The message of the ending a bootstrap takes, with a throwing handler
// installed; empty when it ends normally.
std::string ending_of(void (*run)(sl::INALL*, int*, sl::BOOT_RAW_SE*), sl::INALL* in, int seed)
{
    const sl::EndingHandler previous = sl::set_ending_handler(sl::throw_ending);
    std::string message;
    sl::BOOT_RAW_SE braw;
    try {
        run(in, &seed, &braw);
    } catch (const sl::EndingError& e) {
        message = e.what();
    }
    sl::set_ending_handler(previous);
    return message;
}

}  // namespace

TEST(BootLoopThreads, AnEndingOnAWorkerReachesTheCallerAsTheSerialLoopsEnding)
{
    // Four persons with four scores: one resample in 64 puts all of them at
    // one score, and linear equating ends on it. A seed whose first such
    // replication comes after the first batches is ended on a worker; the
    // calling thread rethrows it, and it is the serial loop's ending.
    sl::testing::TempDir dir;
    sl::testing::write_file("two.dat", "0 1\n1 1\n2 1\n3 1\n");
    sl::testing::write_file("y.dat", "0 2\n1 5\n2 9\n3 6\n4 3\n");
    sl::USTATS two, y;
    sl::ReadFdGet_USTATS("two.dat", 1, 2, 0, 4, 1, 'X', &two);
    sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 4, 1, 'Y', &y);
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGEquate('R', 'L', 'N', &two, &y, 0, &in, &r);
    const auto serial = [](sl::INALL* inall, int* seed, sl::BOOT_RAW_SE* braw) {
        sl::Wrapper_BootLoop(inall, 200, seed, braw, nullptr);
    };
    const auto threaded = [](sl::INALL* inall, int* seed, sl::BOOT_RAW_SE* braw) {
        sl::Wrapper_BootLoopThreads(inall, 200, seed, braw, nullptr, 4);
    };
    int found = 0;
    for (int seed = -1; seed > -400 && found < 3; seed--) {
        const std::string expected = ending_of(serial, &in, seed);
        if (expected.empty()) continue;  // no replication ended
        // The replication number ends the message.
        const int rep = std::stoi(expected.substr(expected.rfind(' ') + 1));
        if (rep <= 2 * 8) continue;  // ended in the first batches
        found++;
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(ending_of(threaded, &in, seed), expected);
    }
    EXPECT_EQ(found, 3);
}
