// Usage errors and the parsing of option values.
//
// Every check of the command line happens before the library is called, so
// that a mistake ends with one line naming the option and exit status 2,
// while the library's own endings (status 1) are left for the analysis.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <scorelink/core.hpp>

namespace scorelink::cli {

// The command line asks for something the program cannot do. main writes
// the message on one line with a pointer to --help; exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The analysis cannot go on for a reason the program itself found (the
// library's endings exit on their own); exit status 1.
struct AnalysisError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws UsageError("<option>: <message>").
[[noreturn]] void usage_error(const std::string& option, const std::string& message);
// usage_error(option, why) when the option's value is given (not empty).
void not_with(const std::string& value, const char* option, const std::string& why);

// A score scale MIN..MAX or MIN..MAX:INC (INC defaults to 1).
struct Scale {
    double min = 0.0;
    double max = 0.0;
    double inc = 1.0;
    int ncat() const { return nscores(max, min, inc); }
    bool number_correct() const { return min == 0.0 && inc == 1.0; }
};

// Whole value conversions; the option name goes into the message.
double parse_real(const std::string& option, const std::string& text);
int parse_int(const std::string& option, const std::string& text);
// A real number within [lo, hi].
double parse_real_in(const std::string& option, const std::string& text, double lo, double hi);
// A whole number within [lo, hi].
int parse_int_in(const std::string& option, const std::string& text, int lo, int hi);

Scale parse_scale(const std::string& option, const std::string& text);
// LO..HI of whole numbers with LO <= HI.
void parse_int_range(const std::string& option, const std::string& text, int* lo, int* hi);
// A comma-separated list of whole numbers.
std::vector<int> parse_int_list(const std::string& option, const std::string& text);
// Fixed-column fields: a comma-separated list of positions P or ranges A-B
// (counted from 1), each optionally followed by 'r' for a real number; at
// most 19 characters wide, increasing and not overlapping.
std::vector<FIXED_FIELD> parse_fields(const std::string& option, const std::string& text);

// One of the given words; the message lists them.
std::string parse_choice(const std::string& option, const std::string& text,
                         const std::vector<std::string>& choices);

// Throws UsageError unless the file can be opened for reading.
void check_readable(const std::string& option, const std::string& path);
// check_readable, and the file joins the inputs of the run (which no output
// may replace).
void add_input(const std::string& option, const std::string& path,
               std::vector<std::string>& inputs);

}  // namespace scorelink::cli
