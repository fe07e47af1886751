// Shared helpers of the test executables.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/core.hpp"

namespace scorelink::testing {

// A fresh temporary directory that is the current directory while the
// object lives; it and its files are removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

std::string read_file(const std::string& name);
void write_file(const std::string& name, const std::string& text);
// Copies a file of the shipped sample data into the current directory.
void copy_data_file(const std::string& name);

// Completes a hand-made bivariate record whose scales (min1, max1, inc1,
// ncat1, min2, ...) and whole-number frequencies dbfd are set: every margin,
// bfd, bp12, the moments and the covariance, as the readers fill them.
void complete_table(BSTATS* b);

// Runs a report writer on a temporary FILE* and returns what it wrote.
std::string capture(const std::function<void(std::FILE*)>& write);

// The regular expression that matches text literally (its special
// characters escaped), for expected messages with parentheses and brackets.
std::string literal(const std::string& text);

// Death test of a report writer that must refuse its arguments: write is
// given a fresh file "refused-report.out" in the current directory; the
// program must end with status 1 and a message matching regex, and the file
// must stay empty (nothing is written from bad state).
void expect_report_refused(const std::function<void(std::FILE*)>& write, const std::string& regex);

// One call of a table of death tests: a name for the trace, the call, and
// the regular expression its message must match.
struct FatalCase {
    const char* name;
    std::function<void()> run;
    std::string regex;
};

// EXPECT_FATAL for every case of the table.
void expect_fatal_cases(const std::vector<FatalCase>& cases);

// One report writer of a table that must refuse its records (see
// expect_report_refused).
struct RefusedReport {
    const char* name;
    std::function<void(std::FILE*)> write;
    std::string regex;
};

// expect_report_refused for every case of the table.
void expect_reports_refused(const std::vector<RefusedReport>& cases);

// Runs call with the throwing ending handler (throw_ending) installed and
// returns the message of the ending it must reach; the test fails when it
// returns instead, or when a file it opened is still open afterwards.
std::string ending_closing_files(const std::function<void()>& call);

// For death tests: messages written to standard output go to standard error
// (where the death test looks for them), and standard input is empty so that
// the wait for a key returns at once.
void redirect_for_death();

// How many times what occurs in text (overlapping occurrences counted).
int count_occurrences(const std::string& text, const std::string& what);

}  // namespace scorelink::testing

// EXPECT_EXIT with status 1 on a statement whose message may go to stdout.
#define EXPECT_FATAL(statement, regex)                                              \
    EXPECT_EXIT(                                                                    \
        {                                                                           \
            ::scorelink::testing::redirect_for_death();                             \
            statement;                                                              \
        },                                                                          \
        ::testing::ExitedWithCode(1), regex)
