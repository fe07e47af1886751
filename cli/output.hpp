// The outputs every subcommand offers: the text report (--report, standard
// output by default), the results as JSON (--json) and a score table as CSV
// (--csv), and the title of the reports (--title).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "files.hpp"
#include "json_records.hpp"

namespace scorelink::cli {

struct OutputOptions {
    std::string report;
    std::string json;
    std::string csv;
    std::string title;
};

// Adds --report, --json, --csv and --title to a subcommand.
void add_output_options(CLI::App* sub, OutputOptions& o, const char* csv_help);

// A number in the shortest form that reads back to the same double.
std::string csv_number(double v);

// One row per score point: the score and one column of values per name.
struct ScoreTable {
    std::vector<double> scores;
    std::vector<std::pair<std::string, std::vector<double>>> columns;
    // The n scores min, min + inc, ... as the rows.
    void score_rows(int n, double min, double inc);
    // Adds a column of scores.size() values.
    void add(const std::string& name, const double* values);
    // "score" and the names as the header line, then one line per score;
    // numbers in the shortest form that reads back to the same double.
    void write(std::FILE* fp) const;
};

// The open outputs of one run. The files are created (under temporary
// names) before the analysis starts, so that a file that cannot be written
// is a usage error, and appear under their names only through finish().
class Outputs {
public:
    // inputs are the files the run reads: an output may not be one of them.
    Outputs(const OutputOptions& o, const std::vector<std::string>& inputs);

    std::FILE* report() const { return report_ ? report_->fp() : stdout; }
    bool wants_json() const { return json_ != nullptr; }
    bool wants_csv() const { return csv_ != nullptr; }

    // Writes the JSON document and the table (when asked for) and renames
    // every file into place.
    void finish(const Json& doc, const ScoreTable& table);
    // The same with a table that is not one row per score: write_csv writes
    // the whole CSV text to the file it is given.
    void finish(const Json& doc, const std::function<void(std::FILE*)>& write_csv);

private:
    std::unique_ptr<OutputFile> report_, json_, csv_;
};

// True when the two paths name the same file (or would, once created).
bool same_file(const std::string& a, const std::string& b);

// The report title: --title when given, otherwise the default.
std::string title_or(const OutputOptions& o, const std::string& fallback);

}  // namespace scorelink::cli
