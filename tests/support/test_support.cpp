#include "support/test_support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace scorelink::testing {

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "scorelink-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& name, const std::string& text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

void copy_data_file(const std::string& name)
{
    std::filesystem::copy_file(std::string(SCORELINK_DATA_DIR) + "/" + name, name,
                               std::filesystem::copy_options::overwrite_existing);
}

std::string capture(const std::function<void(std::FILE*)>& write)
{
    std::FILE* f = std::tmpfile();
    if (!f) throw std::runtime_error("tmpfile failed");
    write(f);
    std::fflush(f);
    std::rewind(f);
    std::string out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
}

std::string literal(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void expect_report_refused(const std::function<void(std::FILE*)>& write, const std::string& regex)
{
    const char* name = "refused-report.out";
    std::remove(name);
    EXPECT_FATAL(
        {
            std::FILE* fp = std::fopen(name, "w");
            write(fp);
        },
        regex);
    EXPECT_EQ(read_file(name), "") << "the refused report wrote to its file";
}

void expect_fatal_cases(const std::vector<FatalCase>& cases)
{
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FATAL(c.run(), c.regex);
    }
}

void expect_reports_refused(const std::vector<RefusedReport>& cases)
{
    for (const RefusedReport& c : cases) {
        SCOPED_TRACE(c.name);
        expect_report_refused(c.write, c.regex);
    }
}

void redirect_for_death()
{
    std::fflush(stdout);
    dup2(2, 1);
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
}

}  // namespace scorelink::testing
