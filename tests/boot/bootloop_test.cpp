// The bootstrap driver: resampling walk, accumulation and finishing, against
// an independent model driven by the same seed; reproducibility; endings.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/support.hpp"
#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;

namespace {

// Builds a record in memory from frequencies of the scores 0, 1, 2 and so on, so these tests need
// no data file. fd[i] is the number of persons at score i: {2, 3, 4, 1} means ten persons on 0 to
// 3.
sl::USTATS make_ustats(const char* name, const std::vector<int>& fd)
{
    sl::USTATS s;
    s.filename = name;
    s.varid = 'X';
    s.min = 0;
    // The cast comes before the subtraction, so the arithmetic is in double and an empty fd gives
    // -1 instead of wrapping around as an unsigned size would.
    s.max = static_cast<double>(fd.size()) - 1;
    s.inc = 1;
    s.ncat = static_cast<int>(fd.size());
    // s.fd is among the vectors handed to size_margin, so the frequencies are copied in only
    // afterwards; in the other order the sizing could act on the data.
    sl::detail::size_margin(s.ncat, s.fd, s.dfd, s.cumfd, s.rfd, s.crfd, s.prd);
    s.fd = fd;
    // The total goes to complete_margin along with the frequencies; for {2, 3, 4, 1} it is 10.
    int n = 0;
    for (int f : fd) n += f;
    s.n = sl::detail::complete_margin(s.min, s.max, s.inc, s.fd, n, s.dfd, s.cumfd, s.rfd,
                                      s.crfd, s.prd, s.mts);
    // The occupied range can be narrower than min to max: with {0, 5, 0} the scale is 0 to 2 but
    // only score 1 has persons.
    sl::detail::occupied_range(s.fd, s.min, s.inc, &s.data_min, &s.data_max);
    return s;
}

}  // namespace

// Compares one short run, number by number, with values computed outside the library. The X mean
// is 14/10 = 1.4 and the Y mean 16/10 = 1.6, so mean equating of the data themselves shifts by
// 0.2, while the four resamples average a shift of 0.35.
TEST(BootLoop, RandomGroupsAgreeWithAnIndependentModel)
{
    const sl::USTATS x = make_ustats("x.dat", {2, 3, 4, 1});
    const sl::USTATS y = make_ustats("y.dat", {1, 4, 3, 2});

    // Four replications from seed -5. The expected values come from an
    // independent model of the generator, the resampling of x then y, mean
    // or linear equating of each resample and the accumulation:
    // tests/boot/oracle_bootstrap.py (rerun: /usr/bin/python3 tests/boot/oracle_bootstrap.py).
    struct Case {
        char method;
        double mean[4], bse[4], ave;
    };
    // Mean equating adds one shift to every score, so the means run 0.35, 1.35, 2.35, 3.35 and the
    // four standard errors agree up to rounding, as does their average. Linear equating also
    // changes the slope, so there the errors differ by score.
    const Case cases[] = {
        {'M',
         {0.35000000000000003, 1.35, 2.35, 3.35},
         {0.4123105625617662, 0.41231056256176596, 0.41231056256176524, 0.41231056256176524},
         0.4123105625617657},
        {'L',
         {0.03488818023609236, 1.246897953688085, 2.4589077271400783, 3.6709175005920707},
         {0.9029338521752904, 0.5381371396012236, 0.4491645876944235, 0.7428063535442241},
         0.6211368940968851},
    };
    for (const Case& c : cases) {
        sl::INALL inall;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_RGEquate('R', c.method, 'N', &x, &y, 0, &inall, &r);
        const double actual0 = r.eraw[0][0];
        // Reset for each method, because the loop writes the generator's state back through the
        // pointer.
        int seed = -5;
        sl::BOOT_RAW_SE braw;
        sl::Wrapper_BootLoop(&inall, 4, &seed, &braw, nullptr);
        // Pins the generator's end state. It is the same for both methods because the draws do not
        // depend on how the resamples are equated; one draw more or less would change it.
        EXPECT_EQ(seed, 553222090);
        // The loop hands the settings back at replication 0, the actual data, while nboot keeps
        // the number of replications.
        EXPECT_EQ(inall.bootrep, 0);
        EXPECT_EQ(inall.nboot, 4);
        EXPECT_EQ(r.eraw[0][0], actual0);  // the actual-data results are untouched
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(braw.mean[0][j], c.mean[j], 1e-13) << c.method << j;
            EXPECT_NEAR(braw.bse[0][j], c.bse[j], 1e-12) << c.method << j;
        }
        EXPECT_NEAR(braw.ave_bse[0], c.ave, 1e-12) << c.method;
    }
}

// A negative seed restarts the generator, so two runs from the same one must agree to the last
// bit. That is why the comparisons are exact and not within a tolerance.
TEST(BootLoop, SameNegativeSeedReproducesTheStandardErrors)
{
    const sl::USTATS x = make_ustats("x.dat", {3, 8, 12, 9, 5, 2});
    const sl::USTATS y = make_ustats("y.dat", {2, 6, 10, 11, 7, 3});
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &inall, &r);
    sl::BOOT_RAW_SE first, second;
    int seed = -271828;
    sl::Wrapper_BootLoop(&inall, 20, &seed, &first, nullptr);
    // The first run has overwritten seed with its end state; without this line the second run
    // would continue the sequence instead of repeating it.
    seed = -271828;
    sl::Wrapper_BootLoop(&inall, 20, &seed, &second, nullptr);
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(first.bse[0][j], second.bse[0][j]);
        EXPECT_EQ(first.mean[0][j], second.mean[0][j]);
    }
    EXPECT_EQ(first.ave_bse[0], second.ave_bse[0]);
}

TEST(BootLoop, DegenerateDataGiveZeroStandardErrorsPrintedAsStars)
{
    // Everybody has the same score: every resample is the data itself.
    const sl::USTATS x = make_ustats("x.dat", {0, 5, 0});
    const sl::USTATS y = make_ustats("y.dat", {0, 7, 0});
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    // Mean equating uses only the two means, so data without spread are acceptable here. Linear
    // equating would have to divide by a standard deviation of 0.
    sl::Wrapper_RGEquate('R', 'M', 'N', &x, &y, 0, &inall, &r);
    sl::BOOT_RAW_SE braw;
    int seed = -3;
    sl::Wrapper_BootLoop(&inall, 10, &seed, &braw, nullptr);
    // Both means are 1 in every resample, so the shift is 0 and score j equates to exactly j each
    // time; the errors can be compared with 0 exactly.
    for (int j = 0; j < 3; j++) EXPECT_EQ(braw.bse[0][j], 0.0);
    EXPECT_EQ(braw.ave_bse[0], 0.0);
    const std::string out =
        capture([&](std::FILE* fp) { sl::Print_BootRawSE(fp, "t", &inall, &r, &braw, 0); });
    // The row for raw score 1: five persons, equated score 1.00000, and stars where the standard
    // error would stand because it is 0.
    EXPECT_NE(out.find("     1.00000      5       1.00000         ***"), std::string::npos);
}

TEST(BootLoopDeath, FewerThanTwoReplicationsAreRefused)
{
    // With one replication B/(B - 1) would divide by zero: the variances
    // would not be numbers and every standard error would print as 0.
    const sl::USTATS x = make_ustats("x.dat", {2, 3, 4, 1});
    const sl::USTATS y = make_ustats("y.dat", {1, 4, 3, 2});
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    // The equating itself succeeds, which leaves nboot as the only thing wrong in the calls below.
    sl::Wrapper_RGEquate('R', 'L', 'N', &x, &y, 0, &inall, &r);
    sl::BOOT_RAW_SE braw;
    // Only 1 makes the divisor B - 1 zero; 0 and -3 would leave nothing to average, and the same
    // check covers them.
    for (int nboot : {1, 0, -3}) {
        SCOPED_TRACE(nboot);
        int seed = -5;
        EXPECT_FATAL(sl::Wrapper_BootLoop(&inall, nboot, &seed, &braw, nullptr),
                     "^\nWrapper_BootLoop: nboot = " + std::to_string(nboot) +
                         "; bootstrap standard errors need at least 2 replications\n");
    }
}

// Runs the loop with a scale-score record as well. The table's outer rows, -5 50 and 8 180, lie on
// the same line as the inner ones, so equated scores somewhat outside 0 to 3 still convert
// linearly.
TEST(BootLoop, ScaleScoresAccumulateUnroundedAndRounded)
{
    sl::testing::TempDir dir;
    // Scale = 10 * raw + 100 over raw scores 0..3.
    sl::testing::write_file("yct.dat",
                            "-5 50\n0 100\n1 110\n2 120\n3 130\n8 180\n");
    const sl::USTATS x = make_ustats("x.dat", {2, 3, 4, 1});
    const sl::USTATS y = make_ustats("y.dat", {1, 4, 3, 2});
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::SSEQ_RESULTS s;
    sl::Wrapper_RGEquate('R', 'M', 'N', &x, &y, 0, &inall, &r);
    // Has to come after the equating, whose results it converts, and before the bootstrap, which
    // needs the conversion table this call leaves in inall.
    sl::Wrapper_ESS(&inall, &r, 0, 3, 1, "yct.dat", 1, 90, 140, &s);
    sl::BOOT_RAW_SE braw;
    sl::BOOT_SS_SE bss;
    int seed = -5;
    sl::Wrapper_BootLoop(&inall, 4, &seed, &braw, &bss);
    // Every equated score stays inside the table's linear part, so the
    // unrounded scale scores are 10 * raw + 100 and their standard errors ten
    // times the raw ones.
    for (int j = 0; j < 4; j++) {
        // The data, seed and method are those of the 'M' case in the first test, so at score 0 the
        // raw mean 0.35 becomes 103.5 and the standard error 0.4123 becomes about 4.123.
        EXPECT_NEAR(bss.meanu[0][j], 10 * braw.mean[0][j] + 100, 1e-9);
        EXPECT_NEAR(bss.bseu[0][j], 10 * braw.bse[0][j], 1e-9);
        // Rounding breaks the factor of ten, so for the rounded scores the test asks only that
        // some spread was accumulated.
        EXPECT_GT(bss.bser[0][j], 0.0);
    }
    EXPECT_NEAR(bss.ave_bseu[0], 10 * braw.ave_bse[0], 1e-9);
    EXPECT_EQ(inall.yct_file, "yct.dat");
}

TEST(BootParametric, UnivariateFitDrawsFromItsCumulativeProportions)
{
    // Filled by hand with just the person count, the number of categories and the cumulative
    // proportions, which are enough for boot_ull_fit to draw from.
    sl::ULL_FIT fit;
    fit.n = 20;
    fit.ns = 4;
    fit.crfd = {0.1, 0.35, 0.8, 1.0};
    sl::ULL_FIT fb;
    int seed = -9;
    // Replication 1 is what allows fb to be a fresh record; later replications need one that is
    // already sized.
    sl::boot_ull_fit(&fit, &seed, 1, &fb);
    // Independent model (tests/boot/oracle_bootstrap.py): the counts 1, 4, 11, 4.
    const double expected[] = {1 / 20.0, 5 / 20.0, 16 / 20.0, 20 / 20.0};
    ASSERT_EQ(fb.crfd.size(), 4u);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(fb.crfd[k], expected[k], 1e-15);
    // A percentile rank is 50 times the sum of the cumulative proportions below and at the score:
    // 50 * 0.05 = 2.5 at score 0, where nothing lies below, and 50 * (0.25 + 0.80) = 52.5 at score
    // 2.
    EXPECT_NEAR(fb.prd[0], 50 * expected[0], 1e-12);
    EXPECT_NEAR(fb.prd[2], 50 * (expected[1] + expected[2]), 1e-12);
}

TEST(BootLoopDeath, DesignWithoutResampling)
{
    sl::INALL inall;
    // With a design code set, the loop goes on to judge the pair of codes, and it does so before
    // noticing that no equating wrote these settings; hence the message about 'S' and not one
    // about unfilled settings.
    inall.design = 'R';
    inall.smooth = 'S';
    sl::BOOT_RAW_SE braw;
    int seed = -1;
    EXPECT_FATAL(sl::Wrapper_BootLoop(&inall, 5, &seed, &braw, nullptr),
                 "no bootstrap is available for design 'R' with smoothing 'S'");
}
