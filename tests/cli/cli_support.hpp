// Running the scorelink program in a temporary directory and comparing its
// report, JSON and CSV with the library calls a test makes itself.
#pragma once

#include <cstdio>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "scorelink/core.hpp"

namespace scorelink::testing {

struct CliRun {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the program with the shell words args in the current directory, with
// an empty standard input.
CliRun run_cli(const std::string& args);

// Copies every shipped sample data file into the current directory.
void copy_sample_data();

// The names of the files in the current directory, hidden ones included.
std::set<std::string> directory_files();

// Reads the total score (positions 37-38, scale 0..max1) and the anchor
// score (positions 39-40, scale 0..12) of a shipped common-item file as the
// program does: converted to a temporary file, with the record keeping the
// name of the response file.
void read_common_item_file(const char* file, double max1, char id1, char id2, BSTATS* b);

// What the same library calls produced: the report and the numbers the
// program's JSON (by JSON pointer) and CSV (by column name) must hold.
struct Expected {
    std::string report;
    std::vector<std::pair<std::string, std::vector<double>>> json;
    std::vector<std::pair<std::string, std::vector<double>>> csv;
    // Files besides the outputs that the run writes, with their contents.
    std::vector<std::pair<std::string, std::string>> files;

    void json_number(const std::string& pointer, double v) { json.push_back({pointer, {v}}); }
    void json_numbers(const std::string& pointer, const double* v, std::size_t n)
    {
        json.push_back({pointer, std::vector<double>(v, v + n)});
    }
    void json_ints(const std::string& pointer, const std::vector<int>& v)
    {
        json.push_back({pointer, std::vector<double>(v.begin(), v.end())});
    }
    // The four moments of an object {mean, sd, skewness, kurtosis}.
    void json_moments(const std::string& pointer, const double* m);
    void csv_column(const std::string& name, const double* v, std::size_t n)
    {
        csv.push_back({name, std::vector<double>(v, v + n)});
    }
    // The file the library calls wrote is taken away, so that the run must
    // write it again with the same bytes.
    void written_file(const std::string& name);
};

// One run of the program and the library calls that must give the same.
struct LibraryCase {
    const char* name;
    std::string args;
    std::function<void(std::FILE*, Expected&)> library;
};

// In a fresh directory holding the sample data: makes the library calls of
// library (which write the expected report to the file given and note the
// expected numbers), runs the program with args and --report r.out --json
// r.json --csv r.csv, and checks that it succeeds silently, that the report
// is the same byte for byte, that the JSON (of the subcommand command) and
// the CSV hold the expected numbers, that the expected files are written
// and that no other file appears.
void expect_same_as_library(const std::string& command, const std::string& args,
                            const std::function<void(std::FILE*, Expected&)>& library);

// expect_same_as_library for each case, under its name.
void expect_cases_same_as_library(const std::string& command, std::span<const LibraryCase> cases);

// Each expected number equals the one at its pointer exactly (the JSON
// writer round-trips doubles); non-finite numbers are null.
void check_json(const nlohmann::json& doc, const Expected& e);
// The columns of the CSV text hold exactly the expected numbers.
void check_csv(const std::string& text, const Expected& e);

}  // namespace scorelink::testing
