// The demo driver on the shipped sample data, and the sample data generator.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/core.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::copy_data_file;
using sl::testing::read_file;
using sl::testing::TempDir;

namespace {

// Input comes from /dev/null, so a program that reads a key cannot hang the test. Both output
// streams go to out.txt in the working directory. The result is the raw status of std::system, not
// an exit code.
int run(const std::string& command) { return std::system((command + " < /dev/null > out.txt 2>&1").c_str()); }

std::string fmt(const char* f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

}  // namespace

TEST(DemoDriver, WritesChap2OutFromTheSampleData)
{
    TempDir dir;
    copy_data_file("vetramathfreq.dat");
    copy_data_file("mondatx.dat");
    // The quotes keep a program path with blanks in one piece for the shell.
    ASSERT_EQ(run(std::string("\"") + SCORELINK_DEMO_EXE + "\""), 0);
    const std::string report = read_file("Chap 2 out");
    EXPECT_TRUE(std::filesystem::exists("mondatx-temp"));

    // The univariate report comes first, then the bivariate one with tables.
    EXPECT_EQ(report.rfind("\n\nVetra Math X\n\nInput filename:  vetramathfreq.dat\n\n"
                           "Variable identifier: X\n\n",
                           0),
              0u);
    // The bivariate report names the intermediate file as its input. Its position is kept so that
    // the later searches for persons, mean and S.D. start there and cannot be satisfied by the
    // univariate report.
    const std::size_t biv = report.find("\n\nxv\n\nInput filename:  mondatx-temp   \n\n");
    ASSERT_NE(biv, std::string::npos);
    EXPECT_NE(report.find("Biv Props bp12[var1][var2]"), std::string::npos);
    EXPECT_EQ(report.back(), '\n');

    // Independent computation from the fixed-column file: the total score in
    // positions 37-38, the anchor score in 39-40.
    std::istringstream in(read_file("mondatx.dat"));
    std::string line;
    std::vector<double> x, v;
    while (std::getline(in, line)) {
        // Position 37 is index 36. std::stoi skips a leading blank, so " 3" reads as 3.
        x.push_back(std::stoi(line.substr(36, 2)));
        v.push_back(std::stoi(line.substr(38, 2)));
    }
    // The sums below divide by n, not n - 1, which is the form the report must agree with.
    const double n = static_cast<double>(x.size());
    double mx = 0, mv = 0;
    for (std::size_t i = 0; i < x.size(); i++) {
        mx += x[i] / n;
        mv += v[i] / n;
    }
    // The deviations need the finished means, hence a second pass.
    double sxx = 0, svv = 0, sxv = 0;
    for (std::size_t i = 0; i < x.size(); i++) {
        sxx += (x[i] - mx) * (x[i] - mx) / n;
        svv += (v[i] - mv) * (v[i] - mv) / n;
        sxv += (x[i] - mx) * (v[i] - mv) / n;
    }
    char persons[64];
    std::snprintf(persons, sizeof persons, "Number of Persons = %6d", static_cast<int>(n));
    EXPECT_NE(report.find(persons, biv), std::string::npos);
    // The mean is checked for the total score and the S.D. for the anchor score, so both variables
    // are covered by one figure each.
    EXPECT_NE(report.find("             Mean = " + fmt("%12.5f", mx), biv), std::string::npos);
    EXPECT_NE(report.find("             S.D. = " + fmt("%12.5f", std::sqrt(svv)), biv),
              std::string::npos);
    EXPECT_NE(report.find(" Covariance(1,2) = " + fmt("%12.5f", sxv)), std::string::npos);
    EXPECT_NE(report.find("Correlation(1,2) = " + fmt("%12.5f", sxv / std::sqrt(sxx * svv))),
              std::string::npos);
}

TEST(DemoDriver, ReportFileThatCannotBeCreatedIsFatal)
{
    TempDir dir;
    copy_data_file("vetramathfreq.dat");
    copy_data_file("mondatx.dat");
    std::filesystem::create_directory("Chap 2 out");  // cannot be opened for writing
    const int status = run(std::string("\"") + SCORELINK_DEMO_EXE + "\"");
    // WEXITSTATUS is meaningful only after a normal exit, so the test stops here if a signal ended
    // the program.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The message can be read from out.txt because run() redirects both streams there.
    EXPECT_NE(read_file("out.txt").find("The report file \"Chap 2 out\" cannot be created"),
              std::string::npos);
}

TEST(SampleData, GeneratorReproducesTheShippedFiles)
{
    TempDir dir;
    // The argument is the output directory: the files are then read back from the working
    // directory by bare name.
    ASSERT_EQ(run(std::string("\"") + SCORELINK_GENDATA_EXE + "\" ."), 0);
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SCORELINK_DATA_DIR)) {
        if (entry.path().extension() != ".dat") continue;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(read_file(name), read_file(entry.path().string())) << name;
        compared++;
    }
    // An empty data directory would let the loop pass without comparing anything.
    EXPECT_GE(compared, 2);
}
