// Bad input and misuse of the foundations. Every case ends the program with
// exit status 1 and a message that names the file and line (input) or the
// function, the argument and its value (calls); reports write nothing from
// bad state; fatal_exit waits for a key only at a terminal.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/support.hpp"
#include "scorelink/core.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using Case = sl::testing::FatalCase;
using sl::testing::expect_fatal_cases;
using sl::testing::expect_reports_refused;
using sl::testing::literal;
using sl::testing::read_file;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// These two stand for scale bounds that are not finite, as a caller's own arithmetic could
// produce.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// ---------------------------------------------------------------------------
// Memory errors and crashes
// ---------------------------------------------------------------------------

TEST(MemoryErrorDeath, EveryReaderChecksItsScale)
{
    TempDir dir;
    // The three files are well formed and their scores fit ordinary scales, so a refusal below can
    // only come from the scale under test.
    write_file("raw.dat", "1\n2\n");
    write_file("fd.dat", "1 2\n2 3\n");
    write_file("xv.dat", "1 1\n2 0\n");
    // The field shown is the scale as the message prints it, and reason is the end of that
    // message. The last two entries are finite rising scales that fail only on size: 0..1e10 by 1
    // has 10^10 + 1 locations.
    const struct {
        double min, max, inc;
        const char* shown;
        const char* reason;
    } scales[] = {
        {0, 4, 0, "(min 0, max 4, inc 0)", "the increment must be above 0"},
        {0, 4, -1, "(min 0, max 4, inc -1)", "the increment must be above 0"},
        {kNaN, 4, 1, "(min nan, max 4, inc 1)", "a bound or the increment is not a finite number"},
        {0, kInf, 1, "(min 0, max inf, inc 1)", "a bound or the increment is not a finite number"},
        {0, 4, kNaN, "(min 0, max 4, inc nan)", "a bound or the increment is not a finite number"},
        {5, 4, 1, "(min 5, max 4, inc 1)", "the minimum lies above the maximum"},
        {0, 1e10, 1, "(min 0, max 1e+10, inc 1)",
         "the scale has more score locations than an int counts"},
        {0, 1, 1e-300, "(min 0, max 1, inc 1e-300)",
         "the scale has more score locations than an int counts"},
    };
    // Eight scales with four calls each, plus the case on pairs of scores, make 33 cases.
    std::vector<Case> cases;
    for (const auto& sc : scales) {
        // The four messages for one scale differ only in their beginning, so the shared end is
        // built once.
        const std::string tail = std::string(" ") + sc.shown + " cannot be used: " + sc.reason;
        // The lambdas capture these copies by value, because they run after the loop has moved on
        // to other scales.
        const double mn = sc.min, mx = sc.max, in = sc.inc;
        // The text goes through literal() because it holds parentheses, dots and plus signs, which
        // have a meaning of their own in a pattern.
        cases.push_back({sc.shown,
                         [=] {
                             sl::USTATS s;
                             sl::ReadRawGet_USTATS("raw.dat", 1, mn, mx, in, 'X', &s);
                         },
                         "^\n" + literal("ReadRawGet_USTATS: the score scale" + tail) + "\n"});
        cases.push_back({sc.shown,
                         [=] {
                             sl::USTATS s;
                             sl::ReadFdGet_USTATS("fd.dat", 1, 2, mn, mx, in, 'X', &s);
                         },
                         literal("ReadFdGet_USTATS: the score scale" + tail)});
        // The bad scale is given for the rows with a good column scale, so the message must name
        // the row variable.
        cases.push_back({sc.shown,
                         [=] {
                             sl::BSTATS b;
                             sl::ReadRawGet_BSTATS("xv.dat", 1, 2, mn, mx, in, 0, 2, 1, 'X', 'V',
                                                   &b);
                         },
                         literal("ReadRawGet_BSTATS: the scale of the row variable" + tail)});
        // The roles are swapped here: good rows, bad columns. A check that looked at the rows
        // alone would fail these cases.
        cases.push_back({sc.shown,
                         [=] {
                             sl::BSTATS b;
                             sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 2, 1, mn, mx, in, 'X', 'V',
                                                   &b);
                         },
                         literal("ReadRawGet_BSTATS: the scale of the column variable" + tail)});
    }
    // Two scales that each fit an int may still have more pairs of scores.
    cases.push_back({"pairs of scores beyond an int",
                     [] {
                         sl::BSTATS b;
                         // Each scale has 100000 locations, which an int holds, but the table
                         // would have 10^10 cells, more than 2147483647.
                         sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 99999, 1, 0, 99999, 1, 'X', 'V',
                                               &b);
                     },
                     "^\nReadRawGet_BSTATS: the two scales have 100000 x 100000 pairs of scores, "
                     "more than an int counts\n"});
    expect_fatal_cases(cases);
}

TEST(MemoryErrorDeath, NullRecordsNamesAndColumnsOfTheReaders)
{
    TempDir dir;
    // Columns 1 and 2 both exist and hold scores within 0..4, so each call below has just the one
    // wrong argument its case names.
    write_file("raw.dat", "1 2\n2 3\n");
    const sl::FIXED_FIELD fields[1] = {{0, 1, 1}};
    // These receive the extremes in the scan cases, where another argument is the wrong one.
    double lo, hi;
    expect_fatal_cases({
        {"null USTATS", [] { sl::ReadRawGet_USTATS("raw.dat", 1, 0, 4, 1, 'X', nullptr); },
         "^\nReadRawGet_USTATS: s is a null pointer\n"},
        {"null USTATS of frequencies",
         [] { sl::ReadFdGet_USTATS("raw.dat", 1, 2, 0, 4, 1, 'X', nullptr); },
         "ReadFdGet_USTATS: s is a null pointer"},
        {"null BSTATS",
         [] { sl::ReadRawGet_BSTATS("raw.dat", 1, 2, 0, 4, 1, 0, 4, 1, 'X', 'V', nullptr); },
         "ReadRawGet_BSTATS: b is a null pointer"},
        {"null file name",
         [] {
             // A real record is passed, so the null file name is what ends the call.
             sl::USTATS s;
             sl::ReadRawGet_USTATS(nullptr, 1, 0, 4, 1, 'X', &s);
         },
         "^No file open\n\nThe file name is a null pointer\n"},
        {"column 0",
         [] {
             // Column 0 would be a natural slip for a caller who counts from 0.
             sl::USTATS s;
             sl::ReadRawGet_USTATS("raw.dat", 0, 0, 4, 1, 'X', &s);
         },
         "ReadRawGet_USTATS: scorecol = 0; columns are numbered from 1"},
        {"score and frequency in one column",
         [] {
             // The file does have a column 2; the refusal is for using it as score and frequency
             // at once.
             sl::USTATS s;
             sl::ReadFdGet_USTATS("raw.dat", 2, 2, 0, 4, 1, 'X', &s);
         },
         "ReadFdGet_USTATS: scorecol and freqcol are both column 2; they must be different "
         "columns"},
        {"negative column",
         [] {
             // The row column is negative while the column variable's number is good, so the
             // message must name rowcol.
             sl::BSTATS b;
             sl::ReadRawGet_BSTATS("raw.dat", -1, 2, 0, 4, 1, 0, 4, 1, 'X', 'V', &b);
         },
         "ReadRawGet_BSTATS: rowcol = -1; columns are numbered from 1"},
        {"row and column variable in one column",
         [] {
             // Using column 1 for both variables would give a table with persons on its diagonal
             // only and a correlation that means nothing.
             sl::BSTATS b;
             sl::ReadRawGet_BSTATS("raw.dat", 1, 1, 0, 4, 1, 0, 4, 1, 'X', 'V', &b);
         },
         "rowcol and colcol are both column 1"},
        {"negative number of fields",
         [&] { sl::convert_fixed_columns("raw.dat", -1, fields, "out.dat"); },
         "convert_fixed_columns: nfields = -1; the number of fields cannot be negative"},
        {"null fields", [] { sl::convert_fixed_columns("raw.dat", 2, nullptr, "out.dat"); },
         "convert_fixed_columns: fields is a null pointer"},
        {"null output name", [&] { sl::convert_fixed_columns("raw.dat", 1, fields, nullptr); },
         "^No file open\n\nThe output file name is a null pointer\n"},
        {"scanned column 0", [&] { sl::scan_column_range("raw.dat", 0, &lo, &hi); },
         "scan_column_range: col = 0; columns are numbered from 1"},
        {"null extremes", [&] { sl::scan_column_range("raw.dat", 1, nullptr, &hi); },
         "scan_column_range: out_min is a null pointer"},
        {"null moments", [&] { sl::scan_column_moments("raw.dat", 1, nullptr, &lo, &hi); },
         "scan_column_moments: mts is a null pointer"},
    });
}

TEST(MemoryErrorDeath, ReportsRefuseNullFilesAndRecordsTheyCannotRead)
{
    TempDir dir;
    write_file("x.dat", "0 1\n1 2\n");
    write_file("xv.dat", "0 0\n1 1\n");
    sl::USTATS x;
    // A correctly filled record, so the null report file further down is the only reason to refuse
    // it.
    sl::ReadFdGet_USTATS("x.dat", 1, 2, 0, 1, 1, 'X', &x);
    sl::BSTATS xv;
    sl::ReadRawGet_BSTATS("xv.dat", 1, 2, 0, 1, 1, 0, 1, 1, 'X', 'V', &xv);
    sl::USTATS unfilled;
    // The count claims five scores while the arrays are still empty; a report that trusted the
    // count would read past their ends.
    unfilled.ncat = 5;  // locations without arrays
    // A copy of a good record that then loses one bivariate table. Its margins stay intact, which
    // the short report at the end of the test relies on.
    sl::BSTATS no_tables = xv;
    no_tables.bfd = sl::Matrix<int>();
    // The matrix has two rows, so asking for three must be refused before the third is read.
    const sl::Matrix<double> m(2, 2, 1.0);
    // Null report files are tested on their own because the helper below hands each writer a file
    // pointer of its own.
    EXPECT_FATAL(sl::Print_UnivStats(nullptr, "T", &x),
                 "^\nPrint_UnivStats: the output file is a null pointer; open the report file "
                 "first\n");
    EXPECT_FATAL(sl::append_file_to_report("x.dat", nullptr),
                 "append_file_to_report: the output file is a null pointer");
    // Each entry pairs a report call on bad state with the message that must end it.
    expect_reports_refused({
        {"unfilled USTATS", [&](std::FILE* fp) { sl::Print_UnivStats(fp, "T", &unfilled); },
         "Print_UnivStats: s holds no frequency table of its 5 score\\(s\\); the readers fill it"},
        {"null USTATS", [](std::FILE* fp) { sl::Print_UnivStats(fp, "T", nullptr); },
         "Print_UnivStats: s is a null pointer"},
        {"null BSTATS", [](std::FILE* fp) { sl::Print_BivStats(fp, "T", nullptr, 1); },
         "Print_BivStats: b is a null pointer"},
        {"BSTATS without its tables",
         [&](std::FILE* fp) { sl::Print_BivStats(fp, "T", &no_tables, 1); },
         "Print_BivStats: the bivariate tables of b do not hold its 2 x 2 scores"},
        {"null vector", [](std::FILE* fp) { sl::print_vector_list(fp, "T", nullptr, 3, "a", "b"); },
         "print_vector_list: v is a null pointer"},
        {"rows beyond the matrix",
         [&](std::FILE* fp) { sl::print_matrix_list(fp, "T", m, 3, 2, "a", "b"); },
         "print_matrix_list: 3 x 2 values are asked for, but the matrix holds 2 x 2"},
        {"null file name", [](std::FILE* fp) { sl::append_file_to_report(nullptr, fp); },
         "append_file_to_report: fname is a null pointer"},
    });
    // Without its bivariate tables the short report is still written.
    const std::string out =
        sl::testing::capture([&](std::FILE* fp) { sl::Print_BivStats(fp, "T", &no_tables, 0); });
    EXPECT_NE(out.find("Correlation(1,2)"), std::string::npos);
}

TEST(MemoryErrorDeath, ArraysNoScoreTableNeedsEndThroughAllocError)
{
    // Requests far beyond any score table are failed allocations, reported
    // with the allocators' messages before the allocator is asked.
    const char* vector_failure = "^Numerical Recipes run-time error...\nallocation failure in ";
    // The number of elements, LONG_MAX + 1, does not fit a long, so the size has to be tested
    // without first overflowing it.
    EXPECT_FATAL(sl::dvector(0, LONG_MAX), std::string(vector_failure) + "dvector\\(\\)\n");
    // The widest range there is: its element count does not even fit an unsigned long.
    EXPECT_FATAL(sl::ivector(LONG_MIN, LONG_MAX), std::string(vector_failure) + "ivector\\(\\)\n");
    // This range overflows nothing: it has 2^41 + 1 elements of one byte. It is refused for its
    // size alone.
    EXPECT_FATAL(sl::cvector(1L << 41, 1L << 42), std::string(vector_failure) + "cvector\\(\\)\n");
    // The rows, 2^30 + 1 of them, pass the first check; the product of rows and columns, about
    // 2^60 elements, fails the second. Hence failure 2.
    EXPECT_FATAL(sl::double_matrix(0, 1L << 30, 0, 1L << 30),
                 "allocation failure 2 in matrix\\(\\)");
    // Here the row count alone is too large, so the first check reports it, although each row has
    // just two elements.
    EXPECT_FATAL(sl::int_matrix(0, LONG_MAX, 0, 1), "allocation failure 1 in matrix\\(\\)");
    // The product is near 2^62 elements, and at eight bytes each the byte count would pass 2^64
    // and wrap. The arguments are ints, so the multiplication must be done in a wider type.
    EXPECT_FATAL(sl::Matrix<double>(INT_MAX, INT_MAX), "allocation failure 2 in matrix\\(\\)");
    EXPECT_FATAL(
        {
            std::vector<int> v;
            sl::detail::size_vector(v, std::size_t{1} << 40);
        },
        std::string(vector_failure) + "ivector\\(\\)\n...now exiting to system...\n");
}

TEST(MemoryErrorDeath, AFailedAllocationOfARecordEndsThroughAllocError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves its own address space; the limit would break it";
#else
    // With the address space limited, a USTATS of 200 million scores cannot
    // be had: its arrays end the program through alloc_error, not through an
    // uncaught std::bad_alloc.
    TempDir dir;
    // One valid line is enough: the memory is needed for the scale, not for the persons.
    write_file("one.dat", "1\n");
    // The limit of 512 MiB is set in the child process only. The scale 0..2e8 has 200000001
    // locations, which an int counts, so the scale check passes. At four bytes each, one int array
    // already needs about 800 MB. The pattern accepts ivector or dvector, whichever array is the
    // first to fail.
    EXPECT_FATAL(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = std::size_t{512} << 20;
            setrlimit(RLIMIT_AS, &limit);
            sl::USTATS s;
            sl::ReadRawGet_USTATS("one.dat", 1, 0, 2e8, 1, 'X', &s);
        },
        "^Numerical Recipes run-time error...\nallocation failure in [id]vector\\(\\)\n");
#endif
}

// ---------------------------------------------------------------------------
// Silent wrong results
// ---------------------------------------------------------------------------

TEST(SilentResultDeath, ReadersRefuseFilesThatWouldGiveNonsense)
{
    TempDir dir;
    // An empty file and a file of blank lines get different messages, so both are needed: the
    // first has no lines at all, the second three without data.
    write_file("empty.dat", "");
    write_file("blank.dat", "\n  \n\t\n");
    // Scores are valid and distinct, but the persons add up to 0, which would make means and
    // proportions divide by zero.
    write_file("zero.dat", "0 0\n1 0\n2 0\n");
    // Each frequency fits an int, but their sum, 4000000000, does not.
    write_file("big.dat", "0 2000000000\n1 2000000000\n");
    write_file("nul.dat", std::string("1\n2\0 3\n4\n", 9));
    write_file("nul2.dat", std::string("1 1\n2 1\0\n", 9));
    sl::USTATS s;
    sl::BSTATS b;
    double lo, hi, mts[4];
    // The sum is 2147483647 + 1 = 2147483648. The message prints that number, so it must be added
    // up in a type wider than int.
    int fd[2] = {INT_MAX, 1};
    expect_fatal_cases({
        {"empty raw file", [&] { sl::ReadRawGet_USTATS("empty.dat", 1, 0, 4, 1, 'X', &s); },
         "^In file empty.dat: the file holds no data lines; a raw-score file has one line per "
         "person\n"},
        {"raw file of blank lines",
         [&] { sl::ReadRawGet_USTATS("blank.dat", 1, 0, 4, 1, 'X', &s); },
         "^In file blank.dat: none of its 3 lines holds data; a raw-score file has one line per "
         "person\n"},
        {"empty frequency file", [&] { sl::ReadFdGet_USTATS("empty.dat", 1, 2, 0, 4, 1, 'X', &s); },
         "^In file empty.dat: the file holds no data lines; a frequency file has one line per "
         "score\n"},
        {"frequencies all 0", [&] { sl::ReadFdGet_USTATS("zero.dat", 1, 2, 0, 4, 1, 'X', &s); },
         "^In file zero.dat: every frequency is 0; there are no persons\n"},
        {"empty bivariate file",
         [&] { sl::ReadRawGet_BSTATS("blank.dat", 1, 2, 0, 4, 1, 0, 4, 1, 'X', 'V', &b); },
         "^In file blank.dat: none of its 3 lines holds data; a bivariate raw-score file has "
         "one line per person\n"},
        {"frequencies beyond an int",
         [&] { sl::ReadFdGet_USTATS("big.dat", 1, 2, 0, 4, 1, 'X', &s); },
         "^In file big.dat, line 2: the frequencies add up to more than 2147483647 persons\n"},
        {"NUL byte in a raw file", [&] { sl::ReadRawGet_USTATS("nul.dat", 1, 0, 4, 1, 'X', &s); },
         "^In file nul.dat, line 2: character 2 is a NUL byte; score files are plain text\n"},
        {"NUL byte in a bivariate file",
         [&] { sl::ReadRawGet_BSTATS("nul2.dat", 1, 2, 0, 4, 1, 0, 4, 1, 'X', 'V', &b); },
         "In file nul2.dat, line 2: character 4 is a NUL byte"},
        {"empty column scan", [&] { sl::scan_column_range("empty.dat", 1, &lo, &hi); },
         "^In file empty.dat: the file holds no data lines; there is no value to scan\n"},
        {"empty moment scan", [&] { sl::scan_column_moments("blank.dat", 1, mts, &lo, &hi); },
         "^In file blank.dat: none of its 3 lines holds data; there is no value to scan\n"},
        {"moments of frequencies beyond an int",
         [&] { sl::freq_moments(0, 1, 1, nullptr, fd, mts); },
         "^\nfreq_moments: the frequencies add up to 2147483648, more than an int counts\n"},
    });
}

TEST(SilentResultDeath, FixedColumnsRefuseTabsNulBytesAndTheirOwnInput)
{
    TempDir dir;
    // Filler for positions 1 to 36, which puts the next character at position 37, where the first
    // field starts.
    const std::string items(36, '1');
    // The first line holds 25 and 12, the second 3 and 0 with leading blanks, which are allowed in
    // a field.
    const std::string data = items + "2512\n" + items + " 3 0\n";
    write_file("data.dat", data);
    // The characters 25 fill positions 37-38 and the tab falls on 39, the start of the second
    // field.
    write_file("tab.dat", items + "25\t2\n");
    // Four bytes for positions 37 to 40: the digit 2, the NUL at 38, a blank and a 3. The length
    // must be given, or the text would end at the NUL.
    write_file("nul.dat", items + std::string("2\0 3", 4) + "\n");
    // A second name for the same file. Comparing path names cannot find this out; only the
    // identity of the file can.
    std::filesystem::create_hard_link("data.dat", "link.dat");
    const sl::FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
    // The three output cases reach one file by its own name, by another path and by the hard link.
    // Opening it for writing would empty it, so the check has to come before the output is opened.
    expect_fatal_cases({
        {"tab in a field", [&] { sl::convert_fixed_columns("tab.dat", 2, fields, "out.dat"); },
         "^In file tab.dat, line 1: position 39 \\(in the field at positions 39-40\\) holds a "
         "tab; fixed-column files must use blanks only\n"},
        {"NUL byte in a field", [&] { sl::convert_fixed_columns("nul.dat", 2, fields, "out.dat"); },
         "^In file nul.dat, line 1: position 38 \\(in the field at positions 37-38\\) holds a "
         "NUL byte"},
        {"output named as the input",
         [&] { sl::convert_fixed_columns("data.dat", 2, fields, "data.dat"); },
         "^\nconvert_fixed_columns: the output file \"data.dat\" is the input file "
         "\"data.dat\"; writing it would destroy the data, so choose another output file\n"},
        {"output by another path",
         [&] { sl::convert_fixed_columns("data.dat", 2, fields, "./data.dat"); },
         "the output file \"./data.dat\" is the input file \"data.dat\""},
        {"output through a hard link",
         [&] { sl::convert_fixed_columns("data.dat", 2, fields, "link.dat"); },
         "the output file \"link.dat\" is the input file \"data.dat\""},
    });
    // The input survives every refusal.
    EXPECT_EQ(read_file("data.dat"), data);
}

// ---------------------------------------------------------------------------
// Messages a user can act on
// ---------------------------------------------------------------------------

TEST(MessageDeath, StatedMessagesAreKeptAndALineSaysWhatWentWrongWhere)
{
    TempDir dir;
    write_file("dup.dat", "0 1\n1 2\n1 3\n");
    write_file("low.dat", "1\n\n-1\n");
    // The score 5 is one above the maximum of 4 used below.
    write_file("high.dat", "0 1\n5 1\n");
    write_file("r.dat", "1 1\n5 0\n");
    write_file("c.dat", "1 1\n2 -3\n");
    const sl::FIXED_FIELD fields[1] = {{0, 1, 1}};
    sl::USTATS s;
    sl::BSTATS b;
    // The patterns check the order as well: the fixed message comes first, then the line that
    // tells where the fault is and what was found.
    expect_fatal_cases({
        {"no file open", [&] { sl::ReadRawGet_USTATS("missing.dat", 1, 0, 5, 1, 'X', &s); },
         "^No file open\n\nThe file \"missing.dat\" cannot be opened for reading: No such file "
         "or directory\n\n\nType return to exit\n$"},
        {"no output file open",
         [&] { sl::convert_fixed_columns("dup.dat", 1, fields, "no/such/dir/out.dat"); },
         "^No file open\n\nThe file \"no/such/dir/out.dat\" cannot be opened for writing\n"},
        {"score listed twice", [&] { sl::ReadFdGet_USTATS("dup.dat", 1, 2, 0, 4, 1, 'X', &s); },
         "^\nError somewhere in ReadFdGet_USTATS\\(\\)\nIn file dup.dat, score 1 is listed on "
         "line 2 and again on line 3: list every score once\n"},
        {"raw score below the scale, after a blank line",
         [&] { sl::ReadRawGet_USTATS("low.dat", 1, 0, 5, 1, 'X', &s); },
         "^In file low.dat, for person 2, score = -1.000000 < min\nOn line 3 the score -1 lies "
         "outside the scale from 0 to 5\n"},
        {"frequency score above the scale",
         [&] { sl::ReadFdGet_USTATS("high.dat", 1, 2, 0, 4, 1, 'X', &s); },
         "^In file high.dat, there is at least one score > max\nOn line 2 the score 5 lies "
         "outside the scale from 0 to 4\n"},
        {"row score above its scale",
         [&] { sl::ReadRawGet_BSTATS("r.dat", 1, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b); },
         "^In file r.dat, for person 2, row score = 5.000000 > rmax\nOn line 2 the row score 5 "
         "lies outside the scale from 0 to 4\n"},
        {"column score below its scale",
         [&] { sl::ReadRawGet_BSTATS("c.dat", 1, 2, 0, 4, 1, 0, 2, 1, 'X', 'V', &b); },
         "^In file c.dat, for person 2, col score = -3.000000 < cmin\nOn line 2 the col score -3 "
         "lies outside the scale from 0 to 2\n"},
    });
}

// ---------------------------------------------------------------------------
// Behaviour in a pipeline
// ---------------------------------------------------------------------------

TEST(PipelineDeath, FatalExitEndsAtOnceWhenStandardInputIsNoTerminal)
{
    // A pipe whose writer stays open would block a read for ever; the alarm
    // turns such a wait into a failure instead of a hanging test.
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0) std::abort();
            dup2(p[0], 0);
            dup2(2, 1);
            alarm(20);
            sl::fatal_exit("batch job ends");
        },
        ::testing::ExitedWithCode(1), "^batch job ends\n\n\nType return to exit\n$");
    // The second case uses a regular file as standard input, with a line ready to be read.
    TempDir dir;
    write_file("answers.txt", "y\n");
    // If fatal_exit returned, the child would exit with status 0 and the test would fail.
    // Descriptor 1 is joined to 2 because death tests look at standard error only.
    EXPECT_EXIT(
        {
            std::freopen("answers.txt", "r", stdin);
            dup2(2, 1);
            alarm(20);
            sl::fatal_exit("from a file");
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "from a file");
}

TEST(PipelineDeath, AtATerminalFatalExitStillWaitsForAKey)
{
    // The probe runs in the parent because a system without pseudo-terminals should skip the test,
    // whereas an abort in the child would count as a failure. O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    const int probe = posix_openpt(O_RDWR | O_NOCTTY);
    if (probe < 0) GTEST_SKIP() << "no pseudo-terminal available";
    // The child opens a pair of its own. It exits with status 3 if its input is not seen as a
    // terminal, so a bad setup is not taken for a wait. Being killed by the alarm after one second
    // is the passing result.
    close(probe);
    // Standard input is the terminal side of a pseudo-terminal nobody types
    // into: fatal_exit waits until the alarm ends the process.
    EXPECT_EXIT(
        {
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
            const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
            if (slave < 0) std::abort();
            dup2(slave, 0);
            dup2(2, 1);
            if (!sl::detail::stdin_is_terminal()) std::exit(3);
            alarm(1);
            sl::fatal_exit("waits");
        },
        ::testing::KilledBySignal(SIGALRM), "waits");
}

TEST(Pipeline, StandardInputIsATerminalOnlyWhenItIsOne)
{
    // /dev/null is a character device like a terminal, so testing for the device type alone would
    // get this wrong. Status 0 means no terminal was seen, 2 that one was.
    EXPECT_EXIT(
        {
            if (!std::freopen("/dev/null", "r", stdin)) std::abort();
            std::exit(sl::detail::stdin_is_terminal() ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    // The same check with the reading end of a pipe as input, the usual case in a pipeline. The
    // empty pattern accepts whatever the child prints.
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0) std::abort();
            dup2(p[0], 0);
            std::exit(sl::detail::stdin_is_terminal() ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
