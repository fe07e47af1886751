// The random-groups and single-group examples run on the sample data and
// write one report each.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

using scorelink::testing::copy_data_file;
using scorelink::testing::count_occurrences;
using scorelink::testing::read_file;
using scorelink::testing::TempDir;

namespace {

// Runs one example on copies of the sample data and counts headings in its report. The two tests
// differ in program, report file and design name. The skip and the ASSERT return from this helper
// alone, so a caller must put nothing after the call that relies on the run.
void run_example(const char* name, const char* report, const char* design)
{
    const std::string exe = std::string(SCORELINK_EXAMPLES_DIR) + "/example_" + name;
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " is not built";
    TempDir dir;
    for (const char* f :
         {"vetramathfreq.dat", "vetramathyfreq.dat", "vetramathxy.dat", "yctmath.dat"})
        copy_data_file(f);
    ASSERT_EQ(std::system(("\"" + exe + "\" < /dev/null > out.txt 2>&1").c_str()), 0);
    const std::string text = read_file(report);
    // A count of exactly 1 fails on a missing title as well as on a repeated one.
    for (const char* method : {"Mean", "Linear", "Equipercentile"})
        EXPECT_EQ(
            count_occurrences(text, std::string(method) + " Equating with " + design + " Design"),
            1)
            << method;
    // One table for each of the three methods.
    EXPECT_EQ(count_occurrences(text, "Equated Raw Scores"), 3);
    EXPECT_EQ(count_occurrences(text, "Equated Scale Scores (unrounded)"), 3);
    EXPECT_EQ(count_occurrences(text, "Equated Scale Scores (rounded)"), 3);
    EXPECT_EQ(count_occurrences(text, "slope a"), 2);
}

}  // namespace

TEST(Examples, RandomGroups)
{
    run_example("random_groups", "random_groups.out", "Random Groups");
}

TEST(Examples, SingleGroup)
{
    run_example("single_group", "single_group.out", "Single Groups");
}
