/*
 * Gives tests a private working directory, turns report output into strings and checks calls that
 * must end the program. File names are relative, so while a TempDir lives the reading, writing and
 * copying helpers work inside it. The refusal checks run their statement in a death test's child
 * process, whereas ending_closing_files stays in this process and turns the ending into an
 * exception. The current directory and the ending handler belong to the whole process, so the code
 * that changes them also puts them back.
 */
#include "support/test_support.hpp"

#include "core/support.hpp"

#include <fcntl.h>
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
    // mkdtemp replaces the six X characters in place, so templ holds the real name only after this
    // call.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir()
{
    // The directory is left before it is removed, and the error_code overloads report failures
    // without throwing from a destructor. Nested objects must end in reverse order for the right
    // directory to return.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    // A missing file throws, which keeps it distinct from an empty one; expect_report_refused
    // depends on that.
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
    // An int keeps EOF distinct from a byte of value 255.
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
}

// For example, "f(x)" becomes "f\(x\)".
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
    // Every case reuses this name, so an earlier file is removed first. The child process creates
    // the new one and the parent reads it back below.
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
    // Flushed first so that text already buffered goes to the old standard output. A failed
    // reopening aborts, which is not exit status 1 and so fails the death test.
    std::fflush(stdout);
    dup2(2, 1);
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
}

void complete_table(BSTATS* b)
{
    // The table, scales and name are copied before setup_bstats receives the record, and the
    // margins below are then accumulated with +=, so they must start at zero.
    const Matrix<double> table = b->dbfd;
    const detail::ScoreVariable v1{b->varid1, b->min1, b->max1, b->inc1, b->ncat1};
    const detail::ScoreVariable v2{b->varid2, b->min2, b->max2, b->inc2, b->ncat2};
    const std::string name = b->filename;
    detail::setup_bstats(b, name.c_str(), v1, v2);
    int n = 0;
    double cross = 0.0;
    for (int i = 0; i < b->ncat1; i++)
        for (int j = 0; j < b->ncat2; j++) {
            const int f = static_cast<int>(table[i][j]);
            b->bfd[i][j] = f;
            b->fd1[i] += f;
            b->fd2[j] += f;
            n += f;
            // Sum of score products: 2 persons at scores 1 and 3 add 6.
            cross += f * index_score(i, b->min1, b->inc1) * index_score(j, b->min2, b->inc2);
        }
    // The observed range is set to the ends of the scale, even where the outer scores have
    // frequency zero.
    b->data_min1 = b->min1;
    b->data_max1 = b->max1;
    b->data_min2 = b->min2;
    b->data_max2 = b->max2;
    detail::complete_bstats(b, n, cross, "complete_table: the table does not add up");
}

namespace {

// The open file descriptors among the first 1024.
std::vector<int> open_descriptors()
{
    std::vector<int> open;
    for (int fd = 0; fd < 1024; fd++)
        if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);
    return open;
}

}  // namespace

std::string ending_closing_files(const std::function<void()>& call)
{
    const std::vector<int> before = open_descriptors();
    // The handler makes the ending arrive here as an EndingError; if the call returns, the failure
    // is recorded and the message stays empty.
    const EndingHandler previous = set_ending_handler(throw_ending);
    std::string message;
    try {
        call();
        ADD_FAILURE() << "the call returned instead of ending";
    } catch (const EndingError& e) {
        message = e.what();
    }
    set_ending_handler(previous);
    EXPECT_EQ(open_descriptors(), before) << "a file opened before the ending is still open";
    return message;
}

int count_occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes one character further on, so "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

}  // namespace scorelink::testing
