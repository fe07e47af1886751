// Every example analysis runs to completion on a copy of the sample data and
// writes a report.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

// Collects the built programs whose names start with example_, then runs each in a temporary
// directory of its own, so a report left by one program cannot count for another. A pass needs
// exit status 0 and a report that is not empty.
TEST(Examples, EveryExampleRunsOnTheSampleData)
{
    if (!fs::exists(SCORELINK_EXAMPLES_DIR)) GTEST_SKIP() << "examples are not built";
    std::vector<fs::path> programs;
    for (const auto& entry : fs::directory_iterator(SCORELINK_EXAMPLES_DIR))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("example_", 0) == 0)
            programs.push_back(fs::absolute(entry.path()));
    ASSERT_FALSE(programs.empty());

    for (const fs::path& program : programs) {
        scorelink::testing::TempDir dir;
        for (const auto& entry : fs::directory_iterator(SCORELINK_DATA_DIR))
            if (entry.path().extension() == ".dat")
                scorelink::testing::copy_data_file(entry.path().filename().string());
        // The quotes keep a path with spaces whole, and the empty standard input keeps a program
        // from waiting for typed input.
        const std::string command = "\"" + program.string() + "\" < /dev/null > console.txt 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << program;
        // Sums bytes, so an empty report counts as none.
        std::uintmax_t written = 0;
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().extension() == ".out" || entry.path().filename() == "cineg out")
                written += fs::file_size(entry.path());
        EXPECT_GT(written, 0u) << program << " wrote no report";
    }
}
