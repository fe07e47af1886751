// The continuized log-linear and kernel equating examples run on the sample
// data and write their reports: the random-groups and CINEG 'H' reports of
// each family, and the kernel example's own table of standard errors beside
// the equivalents of its random-groups report.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

using scorelink::testing::copy_data_file;
using scorelink::testing::count_occurrences;
using scorelink::testing::read_file;
using scorelink::testing::TempDir;

namespace {

// Runs example_<name> in the current directory; false when it is not built.
bool run_example(const char* name)
{
    const std::string exe = std::string(SCORELINK_EXAMPLES_DIR) + "/example_" + name;
    if (!std::filesystem::exists(exe)) return false;
    for (const char* f : {"vetramathfreq.dat", "vetramathyfreq.dat", "mondatx.dat", "mondaty.dat"})
        copy_data_file(f);
    EXPECT_EQ(std::system(("\"" + exe + "\" < /dev/null > out.txt 2>&1").c_str()), 0);
    return true;
}

// The rows "score equated [se]" that follow the line holding heading, up to
// the first line that does not start with a number.
std::vector<std::vector<double>> rows_after(const std::string& text, const std::string& heading)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text.substr(text.find(heading)));
    std::string line;
    std::getline(in, line);
    bool started = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v) row.push_back(v);
        if (row.empty() && !started) continue;
        if (row.empty()) break;
        started = true;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(Examples, ContinuizedLogLinear)
{
    TempDir dir;
    if (!run_example("continuized_loglinear")) GTEST_SKIP() << "not built";
    const std::string text = read_file("continuized_loglinear.out");
    EXPECT_EQ(count_occurrences(text,
                                "CLL Equating with Random Groups Design\nand Polynomial Log-Linear "
                                "Smoothing"),
              1);
    EXPECT_EQ(
        count_occurrences(text, "CLL Equating with CINEG Design (Internal Anchor; w1 = 0.50258)"),
        1);
    EXPECT_EQ(count_occurrences(text, "Raw Score (X)            FE    ChainedE"), 1);
    EXPECT_EQ(count_occurrences(text, "Equated Raw Scores"), 2);
}

TEST(Examples, KernelEquatingWithStandardErrors)
{
    TempDir dir;
    if (!run_example("kernel_equating")) GTEST_SKIP() << "not built";
    const std::string text = read_file("kernel_equating.out");
    EXPECT_EQ(
        count_occurrences(text,
                          "Kernel Equating with Random Groups Design\nand Polynomial Log-Linear "
                          "Smoothing"),
        1);
    EXPECT_EQ(count_occurrences(
                  text, "Kernel Equating with CINEG Design (Internal Anchor; w1 = 0.50258)"),
              1);
    EXPECT_EQ(count_occurrences(text, "Raw Score (X)            FE    ChainedE"), 1);
    EXPECT_TRUE(std::filesystem::exists("Bmatrix.out"));

    // The table of standard errors: the 41 scores with the equivalents of
    // the report and a positive standard error each.
    const auto report = rows_after(text, "Raw Score (X)       y-equiv");
    const auto table = rows_after(text, "Raw Score (X)      y-equiv         S.E.");
    ASSERT_GE(report.size(), 41u);
    ASSERT_EQ(table.size(), 41u);
    for (int i = 0; i < 41; i++) {
        ASSERT_EQ(table[i].size(), 3u) << i;
        EXPECT_EQ(table[i][0], i);
        EXPECT_EQ(table[i][1], report[i][1]) << i;
        EXPECT_TRUE(std::isfinite(table[i][2]) && table[i][2] > 0.0 && table[i][2] < 2.0) << i;
    }
}
