// Layout of the bootstrap standard-error reports, to the character.
#include <string>

#include <gtest/gtest.h>

#include "scorelink/boot.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;

namespace {

// Report input filled in by hand, so the tests depend on neither an equating nor a bootstrap run.
// It holds one method and two scores, so each results table is 1 by 2. inall.xfd refers to this
// object's own array, so a copied Fixture would still refer to the first one's.
struct Fixture {
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::SSEQ_RESULTS s;
    sl::BOOT_RAW_SE braw;
    sl::BOOT_SS_SE bss;
    int xfd[2] = {3, 7};

    Fixture()
    {
        inall.nmeth = 1;
        const char* labels[] = {"   y-equiv"};
        // The label has 10 characters, so with its terminator it fits in 12.
        inall.names.assign(1, 12, '\0');
        std::snprintf(inall.names[0], 12, "%s", labels[0]);
        inall.min = 0;
        inall.max = 1;
        inall.inc = 1;
        inall.xfd = xfd;
        inall.nboot = 25;
        inall.yct_file = "yct.dat";
        inall.ss_digit = 1;
        r.eraw.assign(1, 2);
        // Chosen against the means below to give one nonzero difference and one of zero: 0.25 -
        // 0.2 = 0.05 and 1.5 - 1.5 = 0.
        r.eraw[0][0] = 0.25;
        r.eraw[0][1] = 1.5;
        braw.mean.assign(1, 2);
        braw.mean[0][0] = 0.2;
        braw.mean[0][1] = 1.5;
        braw.bse.assign(1, 2);
        braw.bse[0][0] = 0.125;
        // A zero standard error must print as *** instead of a number.
        braw.bse[0][1] = 0.0;
        // Weighting 0.125 and 0 by the counts 3 and 7 would give 0.0375, so the expected 0.06250
        // cannot come from such a recomputation.
        braw.ave_bse = {0.0625};
        s.essu = r.eraw;
        s.essr.assign(1, 2);
        s.essr[0][0] = 0;
        s.essr[0][1] = 2;
        bss.meanu = braw.mean;
        bss.bseu = braw.bse;
        bss.ave_bseu = braw.ave_bse;
        bss.meanr.assign(1, 2, 1.0);
        bss.bser.assign(1, 2, 0.0);
        bss.ave_bser = {0.0};
    }
};

// Stops before the column titles because each report names its own estimate there: eraw, essu or
// essr.
const std::string kHead =
    "                        Method 0:     y-equiv"
    "\n                     ------------------------"
    "\n   Score (x)  fd(x)";

}  // namespace

TEST(PrintBootRawSE, ExactLayout)
{
    Fixture f;
    // The rule spans the table: 19 characters for score and frequency, 14 for the estimate and 12
    // for its error make 45.
    const std::string r = "\n" + std::string(45, '-');
    const std::string body = kHead + "          eraw         bse\n"
                             "\n     0.00000      3       0.25000     0.12500"
                             "\n     1.00000      7       1.50000         ***"
                             "\n\n    Ave. bse       " + std::string(14, ' ') + "     0.06250" +
                             r + "\n *** means bse = 0" + r;
    const std::string top = "\n\nT\n\nBootstrap standard errors for raw scores\n\n"
                            "Number of bootstrap replications = 25\n\n";
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_BootRawSE(fp, "T", &f.inall, &f.r, &f.braw, 0); }),
              top + body);
    // The difference takes the estimate's 14 characters; the 12 trailing blanks stand where the
    // error column was and count in the comparison.
    const std::string bias = "\n\n   Score (x)  fd(x)     eraw-mean            \n"
                             "\n     0.00000      3       0.05000            "
                             "\n     1.00000      7       0.00000            " +
                             r;
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_BootRawSE(fp, "T", &f.inall, &f.r, &f.braw, 1); }),
              top + body + bias);
}

TEST(PrintBootSSSE, UnroundedAndRoundedBlocks)
{
    Fixture f;
    // This rule is 121 long although the one-method table is only 45 wide.
    const std::string r = "\n" + std::string(121, '-');
    auto top = [](const char* kind) {
        return std::string("\n\nT\n\nBootstrap standard errors for ") + kind +
               " scale scores\n\nNumber of bootstrap replications = 25\n\n"
               "Name of file containing conversion table for Y: yct.dat\n\n";
    };
    const std::string unrounded = top("unrounded") + kHead + "          essu         bse\n"
                                  "\n     0.00000      3       0.25000     0.12500"
                                  "\n     1.00000      7       1.50000         ***"
                                  "\n\n    Ave. bse       " + std::string(14, ' ') + "     0.06250" +
                                  r + "\n *** means bse = 0" + r + r;
    // Every rounded error is 0, so both rows show ***, yet the average still prints as 0.00000.
    const std::string rounded = top("rounded") + kHead + "          essr         bse\n"
                                "\n     0.00000      3             0         ***"
                                "\n     1.00000      7             2         ***"
                                "\n\n    Ave. bse       " + std::string(14, ' ') + "     0.00000" +
                                r + "\n *** means bse = 0" + r + r;
    EXPECT_EQ(capture([&](std::FILE* fp) { sl::Print_BootSSSE(fp, "T", &f.inall, &f.s, &f.bss, 0); }),
              unrounded + rounded);

    // With no rounding digit the rounded block must disappear.
    f.inall.ss_digit = 0;
    const std::string with_bias =
        capture([&](std::FILE* fp) { sl::Print_BootSSSE(fp, "T", &f.inall, &f.s, &f.bss, 1); });
    const std::string bias = "\n\n   Score (x)  fd(x)     essu-mean            \n"
                             "\n     0.00000      3       0.05000            "
                             "\n     1.00000      7       0.00000            " +
                             r;
    // The closing rule is cut off because the differences come before it, and bias ends with that
    // rule again.
    EXPECT_EQ(with_bias, unrounded.substr(0, unrounded.size() - r.size()) + bias);
}
