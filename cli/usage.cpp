/*
 * Turns the text of option values into numbers, scales, column fields and checked file names, and
 * reports a bad value by throwing UsageError with the option's name in front. The parsers of
 * compound values cut the text at its separators and pass the pieces to parse_real or parse_int,
 * which refuse a piece they cannot read to its end. Because usage_error does not return, the lines
 * after a check may rely on what it tested. Nothing is kept between calls.
 */
#include "usage.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace scorelink::cli {

namespace {

// At most this many score points per scale: far more than any test has, and
// small enough that the tables of a bivariate distribution fit in memory.
constexpr int max_score_points = 5000;

// Empty pieces are kept, so the result has at least one element: "1,,2" gives "1", "" and "2", and
// an empty text gives one empty piece. The number parsers refuse an empty piece, which is how
// doubled or trailing commas are caught.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

std::string in_quotes(const std::string& text) { return "'" + text + "'"; }

std::string number_text(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

void usage_error(const std::string& option, const std::string& message)
{
    throw UsageError(option + ": " + message);
}

void not_with(const std::string& value, const char* option, const std::string& why)
{
    if (!value.empty()) usage_error(option, why);
}

double parse_real(const std::string& option, const std::string& text)
{
    const char* p = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod also reads "inf" and "nan" and returns an infinity on overflow; isfinite refuses all
    // three. The end must be the terminating zero, so "3x" fails, while leading blanks pass
    // because strtod skips them.
    if (text.empty() || end == p || *end != '\0' || !std::isfinite(v))
        usage_error(option, "expected a number, not " + in_quotes(text));
    return v;
}

int parse_int(const std::string& option, const std::string& text)
{
    const char* p = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would be mistaken for this one's.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (text.empty() || end == p || *end != '\0')
        usage_error(option, "expected a whole number, not " + in_quotes(text));
    // Where long is wider than int, the comparisons catch values that strtol could still hold;
    // where both have the same size, ERANGE does.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        usage_error(option, in_quotes(text) + " is too large");
    return static_cast<int>(v);
}

double parse_real_in(const std::string& option, const std::string& text, double lo, double hi)
{
    const double v = parse_real(option, text);
    if (v < lo || v > hi)
        usage_error(option, text + " lies outside [" + number_text(lo) + ", " + number_text(hi) +
                                "]");
    return v;
}

int parse_int_in(const std::string& option, const std::string& text, int lo, int hi)
{
    const int v = parse_int(option, text);
    if (v < lo || v > hi) {
        // INT_MAX as the upper bound stands for no limit, so the message names the lower bound
        // alone.
        if (hi == INT_MAX)
            usage_error(option, "must be at least " + std::to_string(lo) + ", not " + text);
        usage_error(option, text + " lies outside " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    return v;
}

Scale parse_scale(const std::string& option, const std::string& text)
{
    const std::size_t dots = text.find("..");
    if (dots == std::string::npos)
        usage_error(option, "expected a score scale MIN..MAX or MIN..MAX:INC, not " + in_quotes(text));
    const std::string lo = text.substr(0, dots);
    std::string hi = text.substr(dots + 2);
    std::string inc = "1";
    // For "0..40:0.5" the part after the dots is "40:0.5", which splits into the highest score 40
    // and the increment 0.5.
    const std::size_t colon = hi.find(':');
    if (colon != std::string::npos) {
        inc = hi.substr(colon + 1);
        hi = hi.substr(0, colon);
    }
    Scale s;
    s.min = parse_real(option, lo);
    s.max = parse_real(option, hi);
    s.inc = parse_real(option, inc);
    if (s.inc <= 0.0) usage_error(option, "the increment must be positive");
    if (s.max < s.min) usage_error(option, "the highest score lies below the lowest");
    // Counted in double, before a conversion to int could overflow, and after the increment is
    // known to be positive. 0..4999 has 5000 points and passes; 0..5000 is refused.
    if ((s.max - s.min) / s.inc + 1.0 > max_score_points)
        usage_error(option, "more than " + std::to_string(max_score_points) + " score points");
    return s;
}

void parse_int_range(const std::string& option, const std::string& text, int* lo, int* hi)
{
    const std::size_t dots = text.find("..");
    if (dots == std::string::npos)
        usage_error(option, "expected LO..HI, not " + in_quotes(text));
    *lo = parse_int(option, text.substr(0, dots));
    *hi = parse_int(option, text.substr(dots + 2));
    if (*hi < *lo) usage_error(option, "HI lies below LO in " + in_quotes(text));
}

// An empty text is an error, not an empty list, since split returns one empty piece for it.
std::vector<int> parse_int_list(const std::string& option, const std::string& text)
{
    std::vector<int> values;
    for (const std::string& part : split(text, ',')) values.push_back(parse_int(option, part));
    return values;
}

std::vector<FIXED_FIELD> parse_fields(const std::string& option, const std::string& text)
{
    std::vector<FIXED_FIELD> fields;
    // Starting at 0 lets the first field begin in column 1.
    int previous_last = 0;
    for (std::string part : split(text, ',')) {
        FIXED_FIELD f;
        if (!part.empty() && part.back() == 'r') {
            f.is_real = 1;
            part.pop_back();
        }
        // The search starts at the second character so that a leading minus stays with the number:
        // "-3" is read as -3 and refused below as a position, not split into an empty start and 3.
        const std::size_t dash = part.find('-', 1);
        const std::string what = "field " + in_quotes(part);
        if (dash == std::string::npos) {
            f.first_col = f.last_col = parse_int(option, part);
        } else {
            f.first_col = parse_int(option, part.substr(0, dash));
            f.last_col = parse_int(option, part.substr(dash + 1));
        }
        if (f.first_col < 1) usage_error(option, "positions are counted from 1 in " + what);
        if (f.last_col < f.first_col) usage_error(option, "the field ends before it begins in " + what);
        // The width counts both ends: 5-23 is 19 wide and passes, 5-24 is refused.
        if (f.last_col - f.first_col + 1 > 19)
            usage_error(option, what + " is wider than 19 characters");
        if (f.first_col <= previous_last)
            usage_error(option, what + " does not follow the field before it");
        previous_last = f.last_col;
        fields.push_back(f);
    }
    return fields;
}

std::string parse_choice(const std::string& option, const std::string& text,
                         const std::vector<std::string>& choices)
{
    std::string list;
    for (const std::string& c : choices) {
        if (text == c) return c;
        list += (list.empty() ? "" : ", ") + c;
    }
    usage_error(option, in_quotes(text) + " is not one of " + list);
}

void check_readable(const std::string& option, const std::string& path)
{
    std::error_code ec;
    // On Linux, fopen opens a directory for reading without complaint, so it is tested first. With
    // ec given, a missing path yields false instead of an exception, and fopen then supplies the
    // reason.
    if (std::filesystem::is_directory(path, ec))
        usage_error(option, "cannot read " + in_quotes(path) + ": it is a directory");
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) usage_error(option, "cannot read " + in_quotes(path) + ": " + std::strerror(errno));
    std::fclose(f);
}

void add_input(const std::string& option, const std::string& path,
               std::vector<std::string>& inputs)
{
    check_readable(option, path);
    inputs.push_back(path);
}

}  // namespace scorelink::cli
