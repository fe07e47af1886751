// Bad input and misuse of the bootstrap and its reports. Every case ends the
// program with exit status 1 and a message naming the function and the
// argument or step; the reports write nothing from bad state.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using Case = sl::testing::FatalCase;
using sl::testing::expect_fatal_cases;
using sl::testing::expect_reports_refused;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// A random-groups equating on 0..4 with its scale scores.
class Misuse : public ::testing::Test {
protected:
    // Runs before each test, so a test may change its records freely. The order matters: the files
    // come first, then the score records read from them, then the equating, then the scale scores.
    void SetUp() override
    {
        write_file("x.dat", "0 3\n1 6\n2 8\n3 5\n4 2\n");
        write_file("y.dat", "0 2\n1 5\n2 9\n3 6\n4 3\n");
        write_file("yct.dat", "-0.5 1\n0 2\n1 3\n2 4\n3 5\n4 6\n4.5 7\n");
        sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 4, 1, 'X', &x_);
        sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 4, 1, 'Y', &y_);
        // The call with rep 0 writes the settings into in_, which the bootstrap and the reports
        // later rely on.
        sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &y_, 0, &in_, &r_);
        // Taken between the equating and Wrapper_ESS, this copy has the settings of an equating
        // but no conversion table. If it were taken after the next call, the case about scale
        // scores never converted would no longer fail.
        no_ss_ = in_;
        // The table runs from -0.5 to 4.5, half a point beyond the raw scores 0 to 4 at each end.
        sl::Wrapper_ESS(&in_, &r_, 0, 4, 1, "yct.dat", 1, 1, 7, &s_);
    }

    // Declared first, so it exists before SetUp writes any file and is destroyed after the
    // records.
    TempDir dir_;
    sl::USTATS x_, y_;
    sl::INALL in_, no_ss_;
    sl::RAWEQ_RESULTS r_;
    sl::SSEQ_RESULTS s_;
};

}  // namespace

using MisfitDeath = Misuse;
using MemoryErrorDeath = Misuse;
using SilentResultDeath = Misuse;

// ---------------------------------------------------------------------------
// Codes, steps and records that do not fit together
// ---------------------------------------------------------------------------

TEST_F(MisfitDeath, TheBootstrapNamesTheStepLeftOut)
{
    // Each case is a label, an action that must end the program and a regular expression for its
    // message. A leading ^ and newline tie the match to the start of the output; without them the
    // text may stand anywhere. Literal parentheses have to be escaped.
    expect_fatal_cases({
        // No code at all: the settings were never written, whatever else.
        {"settings never filled",
         [] {
             // The design code is unset too, and that is what selects the message about unfilled
             // settings instead of the one about codes.
             sl::INALL never_filled;
             sl::BOOT_RAW_SE braw;
             int seed = -1;
             sl::Wrapper_BootLoop(&never_filled, 5, &seed, &braw, nullptr);
         },
         "^\nWrapper_BootLoop: the INALL holds no settings of an equating; an equating wrapper "
         "called with rep 0 writes them\n"},
        {"a smoothing code without a bootstrap",
         [] {
             // Setting only the design gets past the check for empty settings, so the untouched
             // smoothing code is what fails. It is reported as character 0 because a zero byte
             // cannot be shown between quotes.
             sl::INALL in;
             in.design = 'R';
             sl::BOOT_RAW_SE braw;
             int seed = -1;
             sl::Wrapper_BootLoop(&in, 5, &seed, &braw, nullptr);
         },
         "^\nWrapper_BootLoop: no bootstrap is available for design 'R' with smoothing "
         "character 0\n"},
        {"scale scores never converted",
         [this] {
             sl::BOOT_RAW_SE braw;
             sl::BOOT_SS_SE bss;
             int seed = -1;
             // Asking for scale scores by passing bss is what makes the table necessary; the same
             // settings with a null last argument would not need it.
             sl::Wrapper_BootLoop(&no_ss_, 5, &seed, &braw, &bss);
         },
         "^\nWrapper_BootLoop: scale scores need the conversion table that Wrapper_ESS reads "
         "on the actual data; call it first, or pass no BOOT_SS_SE\n"},
        {"null seed",
         [this] {
             sl::BOOT_RAW_SE braw;
             sl::Wrapper_BootLoop(&in_, 5, nullptr, &braw, nullptr);
         },
         "^\nWrapper_BootLoop: seed is a null pointer\n"},
        {"null results",
         [this] {
             int seed = -1;
             // The two result pointers have different rules: a null braw is an error, while a null
             // BOOT_SS_SE just means that no scale scores are wanted.
             sl::Wrapper_BootLoop(&in_, 5, &seed, nullptr, nullptr);
         },
         "Wrapper_BootLoop: braw is a null pointer"},
    });
}

TEST_F(MisfitDeath, TheResamplersRefuseRecordsNeverFilled)
{
    // The first cases pass a source record that nothing filled; the others pass a good record with
    // one bad argument, so each message can have only one cause.
    expect_fatal_cases({
        {"a USTATS never read",
         [] {
             const sl::USTATS never_read;
             sl::USTATS copy;
             int seed = -1;
             sl::Boot_USTATS(&never_read, &seed, 1, &copy);
         },
         "Boot_USTATS: the USTATS s"},
        {"a BSTATS never read",
         [] {
             const sl::BSTATS never_read;
             sl::BSTATS copy;
             int seed = -1;
             // The message gives the variable as well, because a BSTATS holds two margins and the
             // check stops at the first.
             sl::Boot_BSTATS(&never_read, &seed, 1, &copy);
         },
         "Boot_BSTATS: the BSTATS b \\(variable 1\\)"},
        {"a null copy",
         [this] {
             int seed = -1;
             // The copy is null although x_ is properly filled, so the message has to blame the
             // copy and not the source.
             sl::Boot_USTATS(&x_, &seed, 1, nullptr);
         },
         "Boot_USTATS: the resampled copy is a null pointer"},
        {"a null seed",
         [this] {
             sl::USTATS copy;
             sl::Boot_USTATS(&x_, nullptr, 1, &copy);
         },
         "Boot_USTATS: seed is a null pointer"},
        {"replication 0",
         [this] {
             sl::USTATS copy;
             int seed = -1;
             // Replication 0 stands for the actual data, which are never resampled, so the
             // numbering of resamples starts at 1.
             sl::Boot_USTATS(&x_, &seed, 0, &copy);
         },
         "Boot_USTATS: rep = 0; resamples are made for bootstrap replications 1, 2, ..."},
        {"a beta-binomial fit never made",
         [] {
             const sl::BB_FIT never_made;
             sl::BB_FIT copy;
             int seed = -1;
             sl::boot_bb_fit(&never_made, &seed, 1, &copy);
         },
         "boot_bb_fit: the BB_FIT holds no fitted distribution"},
        {"a univariate log-linear fit never made",
         [] {
             const sl::ULL_FIT never_made;
             sl::ULL_FIT copy;
             int seed = -1;
             sl::boot_ull_fit(&never_made, &seed, 1, &copy);
         },
         "boot_ull_fit: the ULL_FIT holds no fitted distribution"},
        {"a bivariate log-linear fit never made",
         [] {
             const sl::BLL_FIT never_made;
             sl::BLL_FIT copy;
             int seed = -1;
             sl::boot_bll_fit(&never_made, &seed, 1, &copy);
         },
         "boot_bll_fit: the BLL_FIT holds no fitted distribution"},
        {"a null seed to the generator", [] { sl::uniform_draw(nullptr); },
         "uniform_draw: seed is a null pointer"},
    });
}

// ---------------------------------------------------------------------------
// Memory errors and crashes
// ---------------------------------------------------------------------------

TEST_F(MemoryErrorDeath, TheReportsCheckTheirRecordsBeforeWriting)
{
    // A copy is bootstrapped so that in_ keeps nboot = 0, which the first case below depends on.
    sl::INALL booted = in_;
    // The unfilled records stay untouched throughout, to be paired with settings that do hold a
    // finished bootstrap.
    sl::BOOT_RAW_SE braw, unfilled_raw;
    sl::BOOT_SS_SE bss, unfilled_ss;
    int seed = -7;
    // Fills both result records, so in the cases below each refusal comes from the one argument
    // that was replaced.
    sl::Wrapper_BootLoop(&booted, 5, &seed, &braw, &bss);
    sl::RAWEQ_RESULTS other;
    {
        // The block keeps these settings and data local; only other leaves it, with results that
        // do not belong to booted.
        sl::INALL in;
        sl::USTATS x6;
        write_file("x6.dat", "0 1\n6 1\n");
        // The file has just two rows, but the scale 0 to 6 by 1 makes seven categories, so other
        // holds 1 x 7 equated scores against the 1 x 5 that booted describes.
        sl::ReadFdGet_USTATS("x6.dat", 1, 2, 0, 6, 1, 'X', &x6);
        sl::Wrapper_RGEquate('R', 'E', 'N', &x6, &y_, 0, &in, &other);
    }
    // The actions take the output file from the helper, which lets it check that a refused report
    // has written nothing.
    expect_reports_refused({
        {"raw scores before the bootstrap",
         [&](std::FILE* fp) { sl::Print_BootRawSE(fp, "T", &in_, &r_, &unfilled_raw, 0); },
         "^\nPrint_BootRawSE: the settings hold no bootstrap of at least 2 replications \\(nboot "
         "= 0\\); Wrapper_BootLoop runs it\n"},
        {"raw results never filled",
         [&](std::FILE* fp) { sl::Print_BootRawSE(fp, "T", &booted, &r_, &unfilled_raw, 0); },
         "Print_BootRawSE: braw holds no bootstrap results for these settings; "
         "Wrapper_BootLoop fills it"},
        {"equated scores of another scale",
         [&](std::FILE* fp) { sl::Print_BootRawSE(fp, "T", &booted, &other, &braw, 0); },
         "Print_BootRawSE: the results record r holds 1 x 7 equated scores, but the settings "
         "are for 1 method\\(s\\) x 5 score\\(s\\)"},
        {"scale scores never filled",
         [&](std::FILE* fp) { sl::Print_BootSSSE(fp, "T", &booted, &s_, &unfilled_ss, 0); },
         "Print_BootSSSE: bss holds no bootstrap results for these settings"},
        {"no scale-score record",
         [&](std::FILE* fp) { sl::Print_BootSSSE(fp, "T", &booted, nullptr, &bss, 0); },
         "Print_BootSSSE: s is a null pointer"},
        {"settings never filled",
         [&](std::FILE* fp) {
             // The result records are good here; only the settings are empty, and they must be
             // checked before being used to judge the size of the others.
             sl::INALL never_filled;
             sl::Print_BootSSSE(fp, "T", &never_filled, &s_, &bss, 0);
         },
         "Print_BootSSSE: the INALL holds no settings of an equating"},
    });
    // Null output files are tested apart from the table because its cases are always given a file
    // by the helper.
    EXPECT_FATAL(sl::Print_BootRawSE(nullptr, "T", &booted, &r_, &braw, 0),
                 "^\nPrint_BootRawSE: the output file is a null pointer");
    EXPECT_FATAL(sl::Print_BootSSSE(nullptr, "T", &booted, &s_, &bss, 0),
                 "^\nPrint_BootSSSE: the output file is a null pointer");
}

// ---------------------------------------------------------------------------
// Silent wrong results
// ---------------------------------------------------------------------------

TEST_F(SilentResultDeath, AReplicationWithoutSpreadEndsTheLinearBootstrap)
{
    // Two persons with different scores: about every other resample puts
    // both at one score, whose standard deviation 0 linear equating would
    // divide by.
    write_file("two.dat", "1 1\n3 1\n");
    sl::USTATS two;
    sl::ReadFdGet_USTATS("two.dat", 1, 2, 0, 4, 1, 'X', &two);
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    // Succeeds, because the scores 1 and 3 of the actual data do vary. The failure can arise only
    // in a resample, which is why checking the original data alone would not be enough.
    sl::Wrapper_RGEquate('R', 'L', 'N', &two, &y_, 0, &in, &r);
    sl::BOOT_RAW_SE braw;
    int seed = -11;
    // A resample of two persons has both at one score with probability 1/2, so 50 replications
    // without such a one are practically impossible. The pattern accepts any replication number,
    // so the test does not depend on which resample is the first to fail.
    EXPECT_FATAL(sl::Wrapper_BootLoop(&in, 50, &seed, &braw, nullptr),
                 "^\nWrapper_RGEquate: linear equating needs scores that vary, but X \\(from "
                 "NONE\\) has standard deviation 0 in bootstrap replication [0-9]+\n");
}
