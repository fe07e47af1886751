/*
 * Runs the command-line program through the shell and checks its report, JSON and CSV against
 * numbers that a test obtained from direct library calls. A test's callback fills an Expected
 * while its report is captured; the program then runs in the same directory, and check_json and
 * check_csv compare its outputs with that record. The current directory is the shared state: data
 * files, outputs and temporary files are all named relative to it. The library calls must
 * therefore finish, and their files be noted, before the directory is listed and the program
 * started.
 */
#include "cli/cli_support.hpp"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace scorelink::testing {

CliRun run_cli(const std::string& args)
{
    // The program path is quoted so that a space in it does not split it, while args stays bare so
    // that the shell splits it and honours the quotes inside, as in --title 'Form X'.
    const std::string cmd = std::string("\"") + SCORELINK_CLI_EXE + "\" " + args +
                            " > .cli-stdout 2> .cli-stderr < /dev/null";
    const int rc = std::system(cmd.c_str());
    CliRun r;
    // std::system returns a wait status rather than the exit code, so the code has to be extracted
    // before a test can compare it with 0 or 1.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(".cli-stdout");
    r.err = read_file(".cli-stderr");
    // The capture files must be gone before the caller lists the directory again, or
    // expect_same_as_library would report them as unexpected files.
    std::filesystem::remove(".cli-stdout");
    std::filesystem::remove(".cli-stderr");
    return r;
}

void copy_sample_data()
{
    for (const auto& entry : std::filesystem::directory_iterator(SCORELINK_DATA_DIR))
        if (entry.path().extension() == ".dat") copy_data_file(entry.path().filename().string());
}

std::set<std::string> directory_files()
{
    // Directory iteration has no fixed order; the set makes two listings comparable with ==.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

void read_common_item_file(const char* file, double max1, char id1, char id2, BSTATS* b)
{
    // Both ends of a field are inclusive, so 37 to 38 is a two-character score.
    FIXED_FIELD f[2];
    f[0].first_col = 37;
    f[0].last_col = 38;
    f[1].first_col = 39;
    f[1].last_col = 40;
    convert_fixed_columns(file, 2, f, "converted.tmp");
    // The converted file has the two fields as its columns 1 and 2, in the order of f, which is
    // why the reader is given 1 and 2 and not the original positions.
    ReadRawGet_BSTATS("converted.tmp", 1, 2, 0, max1, 1, 0, 12, 1, id1, id2, b);
    b->filename = file;
    std::filesystem::remove("converted.tmp");
}

void Expected::json_moments(const std::string& pointer, const double* m)
{
    json_number(pointer + "/mean", m[0]);
    json_number(pointer + "/sd", m[1]);
    json_number(pointer + "/skewness", m[2]);
    json_number(pointer + "/kurtosis", m[3]);
}

void Expected::written_file(const std::string& name)
{
    // The contents must be read before the removal, since they are what the program's own file is
    // compared with later.
    files.push_back({name, read_file(name)});
    std::filesystem::remove(name);
}

namespace {

void expect_same(const nlohmann::json& got, double want, const std::string& where)
{
    // JSON has no notation for NaN or infinity, so a non-finite expectation is met by null;
    // comparing NaN with == would fail even when both sides are NaN.
    if (!std::isfinite(want)) {
        EXPECT_TRUE(got.is_null()) << where << " should be null";
        return;
    }
    // A failed ASSERT leaves just this helper, so check_json goes on with the next number.
    ASSERT_TRUE(got.is_number()) << where << " is " << got.dump();
    EXPECT_EQ(got.get<double>(), want) << where;
}

}  // namespace

void check_json(const nlohmann::json& doc, const Expected& e)
{
    for (const auto& [pointer, values] : e.json) {
        const nlohmann::json::json_pointer p(pointer);
        ASSERT_TRUE(doc.contains(p)) << "no " << pointer;
        const nlohmann::json& got = doc.at(p);
        if (!got.is_array()) {
            // A scalar in the document needs exactly one expected value; stopping here also keeps
            // values[0] from being read out of an empty vector.
            ASSERT_EQ(values.size(), 1u) << pointer;
            expect_same(got, values[0], pointer);
            continue;
        }
        ASSERT_EQ(got.size(), values.size()) << pointer;
        for (std::size_t i = 0; i < values.size(); i++)
            expect_same(got[i], values[i], pointer + "/" + std::to_string(i));
    }
}

void check_csv(const std::string& text, const Expected& e)
{
    std::istringstream in(text);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cl(line);
        std::string cell;
        while (std::getline(cl, cell, ',')) cells.push_back(cell);
        rows.push_back(cells);
    }
    ASSERT_FALSE(rows.empty());
    std::map<std::string, std::size_t> column;
    for (std::size_t c = 0; c < rows[0].size(); c++) {
        // A repeated heading would silently replace the earlier index in the map, so it is
        // reported before the assignment.
        EXPECT_EQ(column.count(rows[0][c]), 0u) << "column " << rows[0][c] << " twice";
        column[rows[0][c]] = c;
    }
    for (const auto& [name, values] : e.csv) {
        ASSERT_EQ(column.count(name), 1u) << "no column " << name;
        // The heading takes one row: 41 expected scores need 42 rows.
        ASSERT_EQ(rows.size(), values.size() + 1) << name;
        for (std::size_t i = 0; i < values.size(); i++) {
            const std::string& cell = rows[i + 1].at(column[name]);
            if (!std::isfinite(values[i])) {
                // The cell must itself parse as nan or inf. An empty cell parses as 0, which is
                // finite, and so fails.
                EXPECT_FALSE(std::isfinite(std::strtod(cell.c_str(), nullptr))) << name << " " << i;
                continue;
            }
            char* end = nullptr;
            const double got = std::strtod(cell.c_str(), &end);
            // strtod stops at the first character it cannot use, so a cell such as 12x would pass
            // as 12 without this test of the end pointer.
            EXPECT_EQ(*end, '\0') << name << " row " << i << ": " << cell;
            EXPECT_EQ(got, values[i]) << name << " row " << i;
        }
    }
}

void expect_same_as_library(const std::string& command, const std::string& args,
                            const std::function<void(std::FILE*, Expected&)>& library)
{
    TempDir dir;
    copy_sample_data();
    Expected e;
    // The callback fills e while capture collects what it prints, so e is complete once this
    // statement ends.
    e.report = capture([&](std::FILE* f) { library(f, e); });

    // Listed after the library calls, so input files the callback creates and leaves count as
    // already there, whereas files passed to written_file are absent and must reappear.
    const auto before = directory_files();
    const auto run = run_cli(args + " --report r.out --json r.json --csv r.csv");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file("r.out"), e.report);
    const auto doc = nlohmann::json::parse(read_file("r.json"));
    EXPECT_EQ(doc.at("format"), "scorelink-results");
    EXPECT_EQ(doc.at("version"), 1);
    EXPECT_EQ(doc.at("command"), command);
    check_json(doc, e);
    check_csv(read_file("r.csv"), e);

    auto after = directory_files();
    // erase returns 1 if the name was present, so this both checks that the output exists and
    // strikes it from the list.
    for (const char* out : {"r.out", "r.json", "r.csv"}) EXPECT_EQ(after.erase(out), 1u);
    for (const auto& [name, text] : e.files) {
        EXPECT_EQ(after.erase(name), 1u) << name;
        EXPECT_EQ(read_file(name), text) << name;
    }
    // With the expected files struck out, a difference means that the run left an extra file or
    // deleted one that was there.
    EXPECT_EQ(after, before);
}

void expect_cases_same_as_library(const std::string& command, std::span<const LibraryCase> cases)
{
    for (const LibraryCase& c : cases) {
        // The case name is attached to failures below. A failed ASSERT inside the call returns
        // from that call alone, so later cases still run.
        SCOPED_TRACE(c.name);
        expect_same_as_library(command, c.args, c.library);
    }
}

}  // namespace scorelink::testing
