/*
 * Checks, opens and completes the output files of one run, and formats the score table as CSV. The
 * Outputs constructor settles every path conflict before it opens a file. The analysis then writes
 * its report to report(), and finish() adds the JSON and CSV text before committing the files. A
 * ScoreTable needs its score rows set before its columns are added.
 */
#include "output.hpp"

#include <charconv>
#include <filesystem>
#include <iterator>

#include "usage.hpp"

namespace scorelink::cli {

std::string csv_number(double v)
{
    // The shortest form of a double fits easily in 64 characters. to_chars ignores the locale, so
    // a decimal comma cannot split a column, and it writes no terminating NUL, hence the end
    // pointer below.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

namespace {

std::unique_ptr<OutputFile> open_output(const char* option, const std::string& path)
{
    // An empty path and "-" both yield no file; for the report, that selects standard output.
    if (path.empty() || path == "-") return nullptr;
    return std::make_unique<OutputFile>(option, path);
}

}  // namespace

bool same_file(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Existing files are compared by identity, so a link and its target count as the same file.
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    // An output often does not exist yet, so normalized paths are compared instead: with a
    // directory out, "out/a.csv" and "out/../out/a.csv" match.
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

void add_output_options(CLI::App* sub, OutputOptions& o, const char* csv_help)
{
    const char* group = "Output";
    // The parser keeps references to the fields of o, so o must outlive the parsing.
    sub->add_option("--report", o.report,
                    "Write the text report to FILE (default: standard output)")
        ->type_name("FILE")
        ->group(group);
    sub->add_option("--json", o.json, "Write the results as JSON to FILE (schema in the README)")
        ->type_name("FILE")
        ->group(group);
    sub->add_option("--csv", o.csv, csv_help)->type_name("FILE")->group(group);
    sub->add_option("--title", o.title, "Title line of every report section")
        ->type_name("TEXT")
        ->group(group);
}

void ScoreTable::score_rows(int n, double min, double inc)
{
    scores.clear();
    for (int i = 0; i < n; i++) scores.push_back(index_score(i, min, inc));
}

void ScoreTable::add(const std::string& name, const double* values)
{
    // Copies scores.size() values, so call score_rows first; the caller's array may go away
    // afterwards.
    columns.emplace_back(name, std::vector<double>(values, values + scores.size()));
}

void ScoreTable::write(std::FILE* fp) const
{
    std::fputs("score", fp);
    // Names are written without quoting and so must not contain commas.
    for (const auto& c : columns) std::fprintf(fp, ",%s", c.first.c_str());
    std::fputs("\n", fp);
    for (std::size_t i = 0; i < scores.size(); i++) {
        std::fputs(csv_number(scores[i]).c_str(), fp);
        for (const auto& c : columns) std::fprintf(fp, ",%s", csv_number(c.second[i]).c_str());
        std::fputs("\n", fp);
    }
}

Outputs::Outputs(const OutputOptions& o, const std::vector<std::string>& inputs)
{
    const struct {
        const char* option;
        const std::string& path;
    } outs[] = {{"--report", o.report}, {"--json", o.json}, {"--csv", o.csv}};
    const auto given = [](const std::string& p) { return !p.empty() && p != "-"; };
    for (std::size_t i = 0; i < std::size(outs); i++) {
        if (!given(outs[i].path)) continue;
        for (const std::string& in : inputs)
            if (same_file(outs[i].path, in))
                usage_error(outs[i].option, "'" + outs[i].path + "' is an input of this run");
        // Each pair is compared once, and the later option is blamed: the same file for --json and
        // --csv is reported against --csv.
        for (std::size_t j = i + 1; j < std::size(outs); j++)
            if (given(outs[j].path) && same_file(outs[i].path, outs[j].path))
                usage_error(outs[j].option,
                            "'" + outs[j].path + "' is also given to " + outs[i].option);
    }
    // Only the report may go to standard output.
    if (o.json == "-" || o.csv == "-")
        usage_error(o.json == "-" ? "--json" : "--csv", "give a file name");
    // Opening comes after all the checks, so a rejected command line creates no files.
    report_ = open_output("--report", o.report);
    json_ = open_output("--json", o.json);
    csv_ = open_output("--csv", o.csv);
}

void Outputs::finish(const Json& doc, const ScoreTable& table)
{
    finish(doc, [&table](std::FILE* fp) { table.write(fp); });
}

void Outputs::finish(const Json& doc, const std::function<void(std::FILE*)>& write_csv)
{
    if (json_) {
        // dump throws on text that is not valid UTF-8; at this point no file has been committed.
        const std::string text = doc.dump(2) + "\n";
        std::fputs(text.c_str(), json_->fp());
    }
    if (csv_) write_csv(csv_->fp());
    // All text is written before the first commit, and the report goes first.
    if (report_) report_->commit();
    else std::fflush(stdout);
    if (json_) json_->commit();
    if (csv_) csv_->commit();
}

std::string title_or(const OutputOptions& o, const std::string& fallback)
{
    // An empty --title counts as not given.
    return o.title.empty() ? fallback : o.title;
}

}  // namespace scorelink::cli
