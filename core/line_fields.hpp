// Line-by-line reading of whitespace-separated score files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace scorelink {
struct FIXED_FIELD;
}

namespace scorelink::detail {

// Reads characters up to a line feed or carriage return (not stored) or the
// end of the file; returns false when the file had already ended.
bool read_line(std::FILE* f, std::string& line);

// Walks the lines of an open file. Lines holding only blanks and tabs carry
// no data and are passed over. A field is requested by its 1-based column;
// a line with too few fields or a field that is not a number ends the program
// with a message naming the file and the line.
class LineFields {
public:
    LineFields(std::FILE* f, const char* fname) : f_(f), fname_(fname) {}

    bool next();             // advances to the next data line; false at end of file
    int line() const { return line_; }
    int count() const { return static_cast<int>(fields_.size()); }
    const std::string& text(int col) const;
    double real(int col) const;
    int integer(int col) const;

private:
    std::FILE* f_;
    const char* fname_;
    int line_ = 0;
    std::string buf_;
    std::vector<std::string> fields_;
};

std::FILE* open_or_die(const char* fname, const char* mode);

// Ends the program unless the nfields fields are non-empty, in increasing
// position and without overlap; who names the caller in the message.
void check_fixed_fields(int nfields, const FIXED_FIELD* fields, const char* who);

// The text at the positions of field in line lineno of fname, without the
// blanks and tabs around it; a line that ends before the field ends the
// program with a message naming the file and the line.
std::string fixed_field_text(const std::string& line, const FIXED_FIELD& field,
                             const char* fname, int lineno);

// Strict conversions of a whole field; false when the text is not one number.
bool parse_real(const std::string& s, double& out);
bool parse_int(const std::string& s, int& out);

}  // namespace scorelink::detail
