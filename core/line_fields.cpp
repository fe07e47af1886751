/*
 * Turns lines of text files into checked numbers, by two routes. For separated columns,
 * LineFields::next reads a line with read_line and splits it, and text, real and integer then
 * fetch single columns from that line, so next must have returned true first. For fixed positions,
 * check_fixed_fields is run once on the layout and fixed_field_text then cuts each field from a
 * line. Both routes leave the conversion to parse_real and parse_int, which report failure by
 * their result, while the other functions end the program with a message.
 */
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
    // An int, because EOF must stay different from the 256 byte values.
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n' && c != '\r') {
    }
}

namespace detail {

bool read_line(std::FILE* f, std::string& line)
{
    line.clear();
    int c = std::fgetc(f);
    // Only an end of file before the first character counts as no line. An empty line gives true
    // with an empty text, and a last line without a line end is still delivered.
    if (c == EOF) return false;
    while (c != EOF && c != '\n' && c != '\r') {
        line.push_back(static_cast<char>(c));
        c = std::fgetc(f);
    }
    return true;
}

File open_or_die(const char* fname, const char* mode)
{
    if (!fname) fatal_detail("No file open\n", "The file name is a null pointer");
    File f(std::fopen(fname, mode));
    // errno still holds the reason of the failed fopen here; a library call placed in between
    // could change it.
    if (!f)
        fatal_detail("No file open\n", "The file \"%s\" cannot be opened for %s: %s", fname,
                     mode[0] == 'r' ? "reading" : "writing", std::strerror(errno));
    return f;
}

void check_fixed_fields(int nfields, const FIXED_FIELD* fields, const char* who)
{
    if (nfields < 0)
        fatal_format("\n%s: nfields = %d; the number of fields cannot be negative", who, nfields);
    // A null array is allowed when there are no fields, since the loop then reads nothing.
    if (nfields > 0) require_pointer(who, "fields", fields);
    // Positions count from 1, so starting at 0 makes the first field begin at 1 or later.
    int previous_last = 0;
    for (int k = 0; k < nfields; k++) {
        // After a field at 37-38 the next may start at 39 but not at 38. A gap between fields is
        // allowed; a field whose end lies before its start is not.
        if (fields[k].first_col <= previous_last || fields[k].last_col < fields[k].first_col)
            fatal_format("%s: field %d (positions %d-%d) does not follow the field before it or "
                         "is empty",
                         who, k + 1, fields[k].first_col, fields[k].last_col);
        previous_last = fields[k].last_col;
    }
}

std::string fixed_field_text(const std::string& line, const FIXED_FIELD& field,
                             const char* fname, int lineno)
{
    if (static_cast<int>(line.size()) < field.last_col)
        fatal_format("In file %s, line %d: the line ends before position %d", fname, lineno,
                     field.last_col);
    // Positions are 1-based and inclusive, substr is 0-based with a length: positions 37-38 become
    // substr(36, 2). The length test above keeps the start inside the line.
    const std::string text =
        line.substr(field.first_col - 1, field.last_col - field.first_col + 1);
    // A tab stands for several columns in an editor but is one character
    // here, so every later position would be shifted; a NUL byte would end
    // the field early.
    const std::size_t bad = text.find_first_of(std::string("\t\0", 2));
    if (bad != std::string::npos)
        fatal_format("In file %s, line %d: position %d (in the field at positions %d-%d) holds "
                     "%s; fixed-column files must use blanks only",
                     fname, lineno, field.first_col + static_cast<int>(bad), field.first_col,
                     field.last_col, text[bad] == '\t' ? "a tab" : "a NUL byte");
    const std::size_t a = text.find_first_not_of(' ');
    // A field of blanks gives an empty text, not an error; parse_real and parse_int then refuse
    // it.
    if (a == std::string::npos) return std::string();
    const std::size_t z = text.find_last_not_of(' ');
    return text.substr(a, z - a + 1);
}

bool parse_real(const std::string& s, double& out)
{
    if (s.empty()) return false;
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    // strtod also reads words such as "inf" and "nan" and returns an infinity on overflow; the
    // isfinite test below refuses these. out is written only on success.
    const double v = std::strtod(p, &end);
    // The whole text, also past a NUL byte within it.
    if (end == p || end != p + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parse_int(const std::string& s, int& out)
{
    if (s.empty()) return false;
    const char* p = s.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would spoil
    // a good number.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // The int limits matter where long is wider than int. "12.5" is refused because reading stops
    // at the point, before the end of the text.
    if (end == p || end != p + s.size() || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Blank lines are counted in line_ before they are passed over, so messages give the line number
// within the file.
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
            // Blanks at the end of a line leave start equal to i, and no empty field is stored.
            if (i > start) fields_.push_back(buf_.substr(start, i - start));
        }
        // Tested before the line is handed out or skipped. The position in the message counts from
        // 1, hence nul + 1.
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

// The reference points into fields_, so it must not be used after the following call of next,
// which clears them.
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

// Stricter than real: "3.0" is a number there but not a whole number here.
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
