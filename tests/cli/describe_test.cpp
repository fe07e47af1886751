// scorelink describe: the report equals the one the library writes for the
// same reader and print calls, byte for byte; the JSON and CSV hold the
// numbers of the record.
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli_support.hpp"
#include "scorelink/scorelink.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::capture;
using sl::testing::Expected;
using sl::testing::read_file;
using sl::testing::run_cli;
using sl::testing::TempDir;

namespace {

// Registers the numbers of a univariate record under the program's JSON pointers and CSV headings;
// the values are copied into e, so s may go out of scope afterwards.
void expect_ustats(Expected& e, const sl::USTATS& s)
{
    e.json_ints("/stats/fd", s.fd);
    e.json_numbers("/stats/prd", s.prd.data(), s.prd.size());
    e.json_number("/stats/n", s.n);
    e.json_moments("/stats/mts", s.mts);
    // csv_column takes doubles, so the integer counts are converted first; json_ints does the same
    // conversion itself.
    const std::vector<double> fd(s.fd.begin(), s.fd.end());
    e.csv_column("fd", fd.data(), fd.size());
    e.csv_column("crfd", s.crfd.data(), s.crfd.size());
    e.csv_column("prd", s.prd.data(), s.prd.size());
}

// Registers a selection of the bivariate record: frequencies, covariance, correlation and
// second-variable moments, the rows of bp12, and one CSV column taken from bfd.
void expect_bstats(Expected& e, const sl::BSTATS& b)
{
    e.json_ints("/stats/fd1", b.fd1);
    e.json_ints("/stats/fd2", b.fd2);
    e.json_number("/stats/cov12", b.cov12);
    e.json_number("/stats/corr12", b.corr12);
    e.json_moments("/stats/mts2", b.mts2);
    // The pointer ends in the row index, so a row is compared as its own array of ncat2 numbers.
    for (int i = 0; i < b.ncat1; i++)
        e.json_numbers("/stats/bp12/" + std::to_string(i), b.bp12[i], b.ncat2);
    std::vector<double> column(b.ncat1);
    // The last column of bfd is gathered into contiguous storage, because csv_column reads n
    // adjacent values and the column's entries lie in different rows.
    for (int i = 0; i < b.ncat1; i++) column[i] = b.bfd[i][b.ncat2 - 1];
    char name[32];
    // The heading joins the second variable's identifier and its top score: V on a scale of 0..12
    // gives "V=12", as %g prints no trailing zeros.
    std::snprintf(name, sizeof name, "%c=%g", b.varid2, b.max2);
    e.csv_column(name, column.data(), column.size());
}

}  // namespace

TEST(CliDescribe, ReportJsonAndCsvEqualTheLibrary)
{
    const sl::testing::LibraryCase cases[] = {
        {"frequency file",
         "describe vetramathfreq.dat --format freq --scale 0..40 --title 'Form X'",
         [](std::FILE* f, Expected& e) {
             sl::USTATS s;
             // The command has no --id, so 'X' here pins the program's default identifier.
             sl::ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &s);
             sl::Print_UnivStats(f, "Form X", &s);
             expect_ustats(e, s);
         }},
        {"raw-score column",
         "describe vetramathxy.dat --format raw --cols 2 --scale 0..40 --id Y --title 'Form Y'",
         [](std::FILE* f, Expected& e) {
             sl::USTATS s;
             // The 2 matches --cols 2 and the 'Y' matches --id Y.
             sl::ReadRawGet_USTATS("vetramathxy.dat", 2, 0, 40, 1, 'Y', &s);
             sl::Print_UnivStats(f, "Form Y", &s);
             expect_ustats(e, s);
         }},
        {"one fixed column on a half-point scale",
         "describe mondaty.dat --format fixed --fields 37-38 --scale 0..36:0.5 --title T",
         [](std::FILE* f, Expected& e) {
             sl::FIXED_FIELD fl;
             fl.first_col = 37;
             fl.last_col = 38;
             // One field is converted, so the reader below takes column 1. A step of 0.5 on 0..36
             // makes 73 possible scores instead of 37.
             sl::convert_fixed_columns("mondaty.dat", 1, &fl, "converted.tmp");
             sl::USTATS s;
             sl::ReadRawGet_USTATS("converted.tmp", 1, 0, 36, 0.5, 'X', &s);
             // The record would otherwise carry the name of the temporary file, while the program
             // was given mondaty.dat.
             s.filename = "mondaty.dat";
             // Left in place, this file would be in the listing made before the run and could hide
             // one of the same name left by the program.
             std::remove("converted.tmp");
             sl::Print_UnivStats(f, "T", &s);
             expect_ustats(e, s);
         }},
        {"two fixed columns with tables",
         "describe mondatx.dat --format fixed --fields 37-38,39-40 --scale 0..36 --scale2 0..12 "
         "--id X,V --title 'X and V'",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS b;
             sl::testing::read_common_item_file("mondatx.dat", 36, 'X', 'V', &b);
             // The final 1 asks for the tables, which the program prints unless told --no-tables;
             // the last case passes 0 for that option.
             sl::Print_BivStats(f, "X and V", &b, 1);
             expect_bstats(e, b);
         }},
        {"two raw columns, second first, without tables",
         "describe vetramathxy.dat --format raw --cols 2,1 --scale 0..40 --scale2 0..40 "
         "--no-tables --title 'Y and X'",
         [](std::FILE* f, Expected& e) {
             sl::BSTATS b;
             // Column 2 is read as the first variable, yet it is labelled 'X': without --id the
             // labels follow the order of --cols, not the columns of the file.
             sl::ReadRawGet_BSTATS("vetramathxy.dat", 2, 1, 0, 40, 1, 0, 40, 1, 'X', 'Y', &b);
             sl::Print_BivStats(f, "Y and X", &b, 0);
             expect_bstats(e, b);
         }},
    };
    sl::testing::expect_cases_same_as_library("describe", cases);
}

TEST(CliDescribe, ReportGoesToStandardOutputWithTheDefaultTitle)
{
    TempDir dir;
    sl::testing::copy_sample_data();
    // The library reads the data file by its relative name, so this must come after the sample
    // data has been copied into the temporary directory.
    const std::string expected = capture([](std::FILE* f) {
        sl::USTATS s;
        sl::ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'X', &s);
        // Without --title the program composes this title from the subcommand and the file name as
        // given on the command line.
        sl::Print_UnivStats(f, "scorelink describe: vetramathyfreq.dat", &s);
    });
    const auto run = run_cli("describe vetramathyfreq.dat --format freq --scale 0..40");
    ASSERT_EQ(run.status, 0) << run.err;
    // Without --report the report is the whole of standard output, so an additional message there
    // would fail the comparison.
    EXPECT_EQ(run.out, expected);
}
