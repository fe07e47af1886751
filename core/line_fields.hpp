// Line-by-line reading of whitespace-separated score files.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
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

// An open file that is closed when the object goes, also when an ending
// handler throws out of a reader that holds it.
class File {
public:
    File() = default;
    explicit File(std::FILE* f) : f_(f) {}
    ~File() { close(); }
    File(File&& o) noexcept : f_(std::exchange(o.f_, nullptr)) {}
    File& operator=(File&& o) noexcept
    {
        if (this != &o) {
            close();
            f_ = std::exchange(o.f_, nullptr);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::FILE* get() const { return f_; }
    explicit operator bool() const { return f_ != nullptr; }
    // Closes the file now; returns what fclose returned (0 when none is open).
    int close()
    {
        if (!f_) return 0;
        return std::fclose(std::exchange(f_, nullptr));
    }

private:
    std::FILE* f_ = nullptr;
};

// Opens fname; a null name or a file that cannot be opened ends the program
// with "No file open\n" and the reason.
File open_or_die(const char* fname, const char* mode);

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
