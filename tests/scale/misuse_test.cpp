// Bad input and misuse of the raw-to-scale conversion and its report. Every
// case ends the program with exit status 1 and a message naming the file and
// line, or the function, the argument and its value; the report writes
// nothing from bad state.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/equate.hpp"
#include "scorelink/scale.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using Case = sl::testing::FatalCase;
using sl::testing::expect_fatal_cases;
using sl::testing::expect_reports_refused;
using sl::testing::literal;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// Random-groups equating of X to Y on 0..4 and the conversion table of Y.
class Misuse : public ::testing::Test {
protected:
    // Builds one valid state before each test, so a case can spoil a single argument or record.
    // The files must exist before they are read, and the equating needs both x_ and y_. The
    // conversion table stays a file here; Wrapper_ESS is what brings it into in_.
    void SetUp() override
    {
        write_file("x.dat", "0 3\n1 6\n2 8\n3 5\n4 2\n");
        write_file("y.dat", "0 2\n1 5\n2 9\n3 6\n4 3\n");
        // Row layout for minp 0, maxp 4, incp 1: first 0 - 1/2 = -0.5, then the five raw scores,
        // last 4 + 1/2 = 4.5, so 5 + 2 = 7 rows. The second column holds the scale scores.
        write_file("yct.dat", "-0.5 1\n0 2\n1 3\n2 4\n3 5\n4 6\n4.5 7\n");
        sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 4, 1, 'X', &x_);
        sl::ReadFdGet_USTATS("y.dat", 1, 2, 0, 4, 1, 'Y', &y_);
        // The 0 after y_ is rep; with that value the wrapper also writes the settings into in_,
        // and Wrapper_ESS refuses an INALL without them.
        sl::Wrapper_RGEquate('R', 'E', 'N', &x_, &y_, 0, &in_, &r_);
        table_.assign(2, 7, 0.0);
        for (int i = 0; i < 7; i++) {
            // Row 0 holds raw scores and row 1 scale scores, the same pairs as in yct.dat: i = 3
            // gives raw score 2 and scale score 4. ess_convert takes this matrix directly, without
            // a file.
            table_[0][i] = i == 0 ? -0.5 : (i == 6 ? 4.5 : i - 1);
            table_[1][i] = i + 1;
        }
    }
    // Wrapper_ESS on the actual data with the table file and rounding given.
    std::function<void()> ess(double minp, double maxp, double incp, const char* file, int digit,
                              int low, int high)
    {
        // The call runs after ess() has returned, so the arguments are captured by value. in_ and
        // r_ are reached through this and read as they stand at that moment. file is copied as a
        // pointer only, so its characters must outlive the function object; string literals do.
        return [=, this] {
            sl::SSEQ_RESULTS s;
            sl::Wrapper_ESS(&in_, &r_, minp, maxp, incp, file, digit, low, high, &s);
        };
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    TempDir dir_;
    sl::USTATS x_, y_;
    sl::INALL in_;
    sl::RAWEQ_RESULTS r_;
    sl::Matrix<double> table_;
};

// Comparisons such as min > max are false for NaN, so an order check alone would let it through;
// the scale check has a separate message for it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

using MemoryErrorDeath = Misuse;
using SilentResultDeath = Misuse;
using MisfitDeath = Misuse;
using MessageDeath = Misuse;

// ---------------------------------------------------------------------------
// Memory errors and crashes
// ---------------------------------------------------------------------------

TEST_F(MemoryErrorDeath, ConversionScalesAndTablesAreChecked)
{
    const double eq[5] = {0, 1, 2, 3, 4};
    double essu[5], essr[5];
    const sl::Matrix<double> short_table(2, 6, 1.0);
    // Text inside literal() is written as it appears in the message, while bare patterns are
    // regular expressions and escape their parentheses. The same scale check appears under three
    // function names, because the message begins with the function that was called.
    expect_fatal_cases({
        {"increment 0", ess(0, 4, 0, "yct.dat", 0, 0, 0),
         "^\n" +
             literal("Wrapper_ESS: the raw-score scale of the conversion table (minp, maxp, "
                     "incp) (min 0, max 4, inc 0) cannot be used: the increment must be above 0") +
             "\n"},
        {"minimum above the maximum", ess(4, 0, 1, "yct.dat", 0, 0, 0),
         "Wrapper_ESS: the raw-score scale of the conversion table .* \\(min 4, max 0, inc 1\\) "
         "cannot be used: the minimum lies above the maximum"},
        {"reader, bound not a number",
         [] {
             sl::Matrix<double> yct;
             sl::ReadRawToSSConvTable("yct.dat", kNaN, 4, 1, yct);
         },
         "ReadRawToSSConvTable: the raw-score scale of the conversion table .* \\(min nan, max "
         "4, inc 1\\) cannot be used: a bound or the increment is not a finite number"},
        {"conversion of another table size",
         [&] { sl::ess_convert(0, 4, 1, 0, 4, 1, eq, short_table, 0, 0, 0, essu, essr); },
         literal("ess_convert: the conversion table holds 2 x 6 values, but raw scores 0 to 4 "
                 "by 1 need 2 x 7; ReadRawToSSConvTable reads it")},
        {"conversion on a scale of X without increment",
         [&] { sl::ess_convert(0, 4, -1, 0, 4, 1, eq, table_, 0, 0, 0, essu, essr); },
         "ess_convert: the scale of X \\(min, max, inc\\) \\(min 0, max 4, inc -1\\) cannot be "
         "used"},
        {"conversion into nothing",
         [&] { sl::ess_convert(0, 4, 1, 0, 4, 1, eq, table_, 0, 0, 0, nullptr, essr); },
         "ess_convert: essu is a null pointer"},
        {"no table file name", ess(0, 4, 1, nullptr, 0, 0, 0),
         "Wrapper_ESS: yct_file is a null pointer"},
        {"no scale-score record",
         [this] { sl::Wrapper_ESS(&in_, &r_, 0, 4, 1, "yct.dat", 0, 0, 0, nullptr); },
         "Wrapper_ESS: s is a null pointer"},
    });
}

// The report needs an INALL with a conversion table and a scale-score record of methods x scores.
// Here the settings give 1 x 5; a record never filled has 0 x 0 and one from another equating 3 x
// 3.
TEST_F(MemoryErrorDeath, TheScaleScoreReportChecksItsRecordsBeforeWriting)
{
    sl::SSEQ_RESULTS s, unfilled, other;
    // This copy must be taken before the next call, because Wrapper_ESS puts the conversion table
    // into in_; copied later, no_table would hold one too.
    sl::INALL no_table = in_;
    sl::Wrapper_ESS(&in_, &r_, 0, 4, 1, "yct.dat", 1, 1, 7, &s);
    {
        // Scale scores of a three-method equating of another X scale.
        sl::BSTATS xv, yv;
        write_file("xv.dat", "0 0\n1 1\n2 1\n1 0\n");
        write_file("yv.dat", "0 0\n1 1\n2 1\n1 1\n");
        sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 2, 1, 0, 1, 1, 'X', 'V', &xv);
        sl::ReadRawGet_BSTATS("yv.dat", 1, 2, 0, 2, 1, 0, 1, 1, 'Y', 'V', &yv);
        write_file("yct2.dat", "-0.5 1\n0 2\n1 3\n2 4\n2.5 5\n");
        sl::INALL cg;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_CGEquate('C', 'H', 'N', 0.5, 0, 0, 0, &xv, &yv, 0, &cg, &r);
        // Three methods x three X scores fill other, a complete record whose size does not fit
        // in_. It is the only object of this block used afterwards.
        sl::Wrapper_ESS(&cg, &r, 0, 2, 1, "yct2.dat", 0, 0, 0, &other);
    }
    expect_reports_refused({
        {"before Wrapper_ESS", [&](std::FILE* fp) { sl::Print_EquatedSS(fp, "T", &no_table, &s); },
         "^\nPrint_EquatedSS: the INALL holds no conversion table; Wrapper_ESS reads it and "
         "converts the equated raw scores\n"},
        {"unfilled scale scores",
         [&](std::FILE* fp) { sl::Print_EquatedSS(fp, "T", &in_, &unfilled); },
         literal("Print_EquatedSS: the scale-score record holds 0 x 0 scale scores, but the "
                 "settings are for 1 method(s) x 5 score(s); Wrapper_ESS fills it for these "
                 "settings")},
        {"scale scores of another equating",
         [&](std::FILE* fp) { sl::Print_EquatedSS(fp, "T", &in_, &other); },
         "the scale-score record holds 3 x 3 scale scores, but the settings are for 1 "
         "method\\(s\\) x 5 score\\(s\\)"},
        {"null scale scores", [&](std::FILE* fp) { sl::Print_EquatedSS(fp, "T", &in_, nullptr); },
         "Print_EquatedSS: s is a null pointer"},
    });
    // Kept apart from the list above, whose cases are handed a file; here the file itself is the
    // bad argument.
    EXPECT_FATAL(sl::Print_EquatedSS(nullptr, "T", &in_, &s),
                 "^\nPrint_EquatedSS: the output file is a null pointer");
}

// ---------------------------------------------------------------------------
// Silent wrong results
// ---------------------------------------------------------------------------

TEST_F(SilentResultDeath, TablesAndRoundingThatWouldClampOrMislead)
{
    // grid.dat has the right number of rows, 7, so only a comparison of the raw scores with their
    // expected values finds 1.5 where 0 + 1 x 1 = 1 belongs. short_range.dat is well formed for 0
    // to 3, with 4 + 2 = 6 rows, and is wrong only against Y, which reaches 4.
    write_file("grid.dat", "-0.5 1\n0 2\n1.5 3\n2 4\n3 5\n4 6\n4.5 7\n");
    write_file("short_range.dat", "-0.5 1\n0 2\n1 3\n2 4\n3 5\n3.5 6\n");
    const double eq[5] = {0, 1, 2, 3, 4};
    double essu[5], essr[5];
    // The two digit cases keep the limits 0 and 10 in order, so only ss_digit is out of range.
    // With ss_low 8 and ss_high 2 no score could satisfy both limits.
    expect_fatal_cases({
        {"raw score between the scale's scores", ess(0, 4, 1, "grid.dat", 0, 0, 0),
         "^" +
             literal("In file grid.dat, line 3: raw score 1.5 should be 1, raw score 2 of the "
                     "scale 0 to 4 by 1: the table lists minp - incp/2, every raw score from "
                     "minp to maxp, then maxp + incp/2") +
             "\n"},
        {"table short of Y's scale", ess(0, 3, 1, "short_range.dat", 0, 0, 0),
         literal("Wrapper_ESS: the conversion table is for raw scores 0 to 3, but Y (from y.dat) "
                 "has raw scores 0 to 4: equated scores beyond the table would all take the "
                 "scale score of its end")},
        {"table starting above Y's scale", ess(1, 4, 1, "yct.dat", 0, 0, 0),
         "the conversion table is for raw scores 1 to 4, but Y \\(from y.dat\\) has raw scores "
         "0 to 4"},
        {"rounding digit below 0", ess(0, 4, 1, "yct.dat", -1, 0, 10),
         "^\n" +
             literal("Wrapper_ESS: ss_digit = -1; use 0 for no rounding or 1 to 15 for the "
                     "position rounded to (1 units, 2 tens, 3 hundreds, ...)") +
             "\n"},
        {"rounding digit above 15", ess(0, 4, 1, "yct.dat", 16, 0, 10),
         "Wrapper_ESS: ss_digit = 16; use 0 for no rounding"},
        {"lowest above highest rounded score", ess(0, 4, 1, "yct.dat", 1, 8, 2),
         literal("Wrapper_ESS: ss_low = 8 lies above ss_high = 2; the rounded scale scores are "
                 "kept within ss_low to ss_high")},
        {"conversion with limits crossed",
         [&] { sl::ess_convert(0, 4, 1, 0, 4, 1, eq, table_, 2, 5, 4, essu, essr); },
         "ess_convert: ss_low = 5 lies above ss_high = 4"},
    });
    // Without rounding the limits are not used, so they may be anything.
    sl::SSEQ_RESULTS s;
    sl::Wrapper_ESS(&in_, &r_, 0, 4, 1, "yct.dat", 0, 8, 2, &s);
    EXPECT_EQ(s.essr[0][2], s.essu[0][2]);
    // A table that reaches beyond Y's scale covers it.
    write_file("wide.dat", "-1.5 0\n-1 1\n0 2\n1 3\n2 4\n3 5\n4 6\n5 7\n5.5 8\n");
    // Seven raw scores from -1 to 5 plus two ends make nine rows. Nothing is compared afterwards;
    // the test passes if the call returns instead of ending the program.
    sl::Wrapper_ESS(&in_, &r_, -1, 5, 1, "wide.dat", 0, 0, 0, &s);
}

// ---------------------------------------------------------------------------
// Codes, steps and records that do not fit together
// ---------------------------------------------------------------------------

TEST_F(MisfitDeath, ConversionBeforeAnyEquating)
{
    // Settings are checked before results: the first case leaves both unfilled and expects the
    // message about settings. The second takes its settings from SetUp, which call for one method
    // and (4 - 0) / 1 + 1 = 5 scores.
    expect_fatal_cases({
        {"settings never filled",
         [] {
             sl::INALL never_filled;
             sl::RAWEQ_RESULTS r;
             sl::SSEQ_RESULTS s;
             sl::Wrapper_ESS(&never_filled, &r, 0, 4, 1, "yct.dat", 0, 0, 0, &s);
         },
         "^\nWrapper_ESS: the INALL holds no settings of an equating; an equating wrapper "
         "called with rep 0 writes them\n"},
        {"results never filled",
         [this] {
             sl::RAWEQ_RESULTS never_filled;
             sl::SSEQ_RESULTS s;
             sl::Wrapper_ESS(&in_, &never_filled, 0, 4, 1, "yct.dat", 0, 0, 0, &s);
         },
         literal("Wrapper_ESS(): the equated raw scores hold 0 method(s) x 0 score(s), but the "
                 "equating settings call for 1 x 5")},
    });
}

// ---------------------------------------------------------------------------
// Messages a user can act on
// ---------------------------------------------------------------------------

TEST_F(MessageDeath, TableMessagesNameTheFileAndTheRows)
{
    // Well formed as far as it goes: the file stops before 3, 4 and 4.5, so 4 of the 7 rows are
    // read.
    write_file("short.dat", "-0.5 1\n0 2\n1 3\n2 4\n");
    // The closing $ in the first pattern lets nothing follow the prompt. none.dat is never written
    // here, and the reason expected for it is the POSIX text for a file that does not exist.
    expect_fatal_cases({
        {"end of file", ess(0, 4, 1, "short.dat", 0, 0, 0),
         "^" +
             literal("end-of-file encountered before expected in ReadRawToSSConvTable()\nIn file "
                     "short.dat: 4 rows were read, but raw scores 0 to 4 by 1 need 7 (a row for "
                     "each raw score, one below and one above)") +
             "\n\n\nType return to exit\n$"},
        {"no file open", ess(0, 4, 1, "none.dat", 0, 0, 0),
         "^No file open\n\nThe file \"none.dat\" cannot be opened for reading: No such file or "
         "directory\n"},
    });
}
