// The IRT equating example links the sample forms, equates them by both
// methods through the linked files and writes scale scores and their
// moments under the fitted distributions.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

using scorelink::testing::copy_data_file;
using scorelink::testing::count_occurrences;
using scorelink::testing::read_file;
using scorelink::testing::TempDir;

TEST(Examples, IrtEquating)
{
    const std::string exe = std::string(SCORELINK_EXAMPLES_DIR) + "/example_irt_equating";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " is not built";
    TempDir dir;
    for (const char* f : {"irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
                          "irt_theta_x.dat", "irt_theta_y.dat", "yctirt.dat"})
        copy_data_file(f);
    ASSERT_EQ(std::system(("\"" + exe + "\" < /dev/null > out.txt 2>&1").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists("irt_items_x.dat.ST"));
    EXPECT_TRUE(std::filesystem::exists("irt_theta_x.dat.ST"));

    const std::string text = read_file("irt_equating.out");
    for (const char* block :
         {"IRT Scale Transformation\n", "IRT True Score Equating and Observed Score Equating",
          "Name of file containing item parameter estimates for X: irt_items_x.dat.ST",
          "Name of file containing theta distribtion for X: irt_theta_x.dat.ST",
          "Number of score categories for the new form  = 51\n", "Equated Scale Scores (unrounded)",
          "Equated Scale Scores (rounded)",
          "Scale Score Moments (based on IRT fitted distributions)"})
        EXPECT_EQ(count_occurrences(text, block), 1) << block;

    // Both methods map the highest raw score near the old form's highest:
    // the true score exactly (theta 99), the observed score within a point.
    const std::size_t row = text.find("\n     50.00000      50.00000");
    ASSERT_NE(row, std::string::npos);
    std::istringstream in(text.substr(row));
    double x = 0, tse = 0, ose = 0, theta = 0;
    in >> x >> tse >> ose >> theta;
    EXPECT_EQ(theta, 99.0);
    EXPECT_NEAR(ose, 50.0, 1.0);
    EXPECT_EQ(text.substr(text.size() - 64), "\n" + std::string(63, '*'));
}
