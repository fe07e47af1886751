#include "core/line_fields.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {

void skip_rest_of_line(std::FILE* file)
{
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n' && c != '\r') {
    }
}

namespace detail {

bool read_line(std::FILE* f, std::string& line)
{
    line.clear();
    int c = std::fgetc(f);
    if (c == EOF) return false;
    while (c != EOF && c != '\n' && c != '\r') {
        line.push_back(static_cast<char>(c));
        c = std::fgetc(f);
    }
    return true;
}

std::FILE* open_or_die(const char* fname, const char* mode)
{
    if (!fname) fatal_detail("No file open\n", "The file name is a null pointer");
    std::FILE* f = std::fopen(fname, mode);
    if (!f)
        fatal_detail("No file open\n", "The file \"%s\" cannot be opened for %s: %s", fname,
                     mode[0] == 'r' ? "reading" : "writing", std::strerror(errno));
    return f;
}

bool parse_real(const std::string& s, double& out)
{
    if (s.empty()) return false;
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parse_int(const std::string& s, int& out)
{
    if (s.empty()) return false;
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool LineFields::next()
{
    while (read_line(f_, buf_)) {
        line_++;
        fields_.clear();
        std::size_t i = 0;
        while (i < buf_.size()) {
            while (i < buf_.size() && (buf_[i] == ' ' || buf_[i] == '\t')) i++;
            const std::size_t start = i;
            while (i < buf_.size() && buf_[i] != ' ' && buf_[i] != '\t') i++;
            if (i > start) fields_.push_back(buf_.substr(start, i - start));
        }
        const std::size_t nul = buf_.find('\0');
        if (nul != std::string::npos)
            fatal_format(
                "In file %s, line %d: character %zu is a NUL byte; score files are plain "
                "text",
                fname_, line_, nul + 1);
        if (!fields_.empty()) return true;
    }
    return false;
}

const std::string& LineFields::text(int col) const
{
    if (col < 1 || col > count())
        fatal_format("In file %s, line %d: column %d is wanted but the line has %d field%s",
                     fname_, line_, col, count(), count() == 1 ? "" : "s");
    return fields_[col - 1];
}

double LineFields::real(int col) const
{
    const std::string& t = text(col);
    double v;
    if (!parse_real(t, v))
        fatal_format("In file %s, line %d: column %d holds \"%.40s\", which is not a number",
                     fname_, line_, col, t.c_str());
    return v;
}

int LineFields::integer(int col) const
{
    const std::string& t = text(col);
    int v;
    if (!parse_int(t, v))
        fatal_format("In file %s, line %d: column %d holds \"%.40s\", which is not a whole number",
                     fname_, line_, col, t.c_str());
    return v;
}

}  // namespace detail
}  // namespace scorelink
