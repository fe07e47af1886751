// Score data on the command line: the kind of file (--format), its columns
// (--cols) and, for fixed-column response files, the character positions of
// the fields (--fields); and the readers that turn a file into a USTATS or
// BSTATS through the library's readers. Also the options of scale scores
// (--yct, --round, --range) and the readers of IRT files by name.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <scorelink/core.hpp>
#include <scorelink/irt.hpp>
#include <scorelink/scale.hpp>

#include "usage.hpp"

namespace scorelink::cli {

// An input file opened for reading, closed by the end of the object. A
// file that cannot be opened is an AnalysisError naming it.
class OpenInput {
public:
    explicit OpenInput(const std::string& file);
    ~OpenInput();
    OpenInput(const OpenInput&) = delete;
    OpenInput& operator=(const OpenInput&) = delete;
    std::FILE* fp() const { return fp_; }

private:
    std::FILE* fp_;
};

struct InputOptions {
    std::string format;
    std::string cols;
    std::string fields;
};

// Adds --format, --cols and --fields; freq_allowed offers frequency files.
void add_input_options(CLI::App* sub, InputOptions& o, bool freq_allowed);

enum class Format { freq, raw, fixed };

struct InputLayout {
    Format format = Format::raw;
    // freq: score column, frequency column; otherwise the column of each
    // variable (of the converted file for fixed-column input).
    std::vector<int> cols;
    std::vector<FIXED_FIELD> fields;
    bool bivariate() const { return format != Format::freq && cols.size() == 2; }
};

// Checks the options and fills in the defaults. nvars is the number of
// variables the analysis reads from each file (1 or 2), or 0 when --cols
// decides it.
InputLayout resolve_input(const InputOptions& o, int nvars, bool freq_allowed);

// Reads one variable, identified by id, on scale s. Fixed-column input is
// first converted by convert_fixed_columns into a scratch file; the record
// keeps the name of the file given.
void read_ustats(const std::string& file, const InputLayout& layout, const Scale& s, char id,
                 USTATS* out);
void read_bstats(const std::string& file, const InputLayout& layout, const Scale& s1,
                 const Scale& s2, char id1, char id2, BSTATS* out);

// Scale scores through Wrapper_ESS: the conversion table of form Y and the
// rounding of the scale scores.
struct ScaleScoreOptions {
    std::string yct;
    std::string round;
    std::string range;
};

struct ScaleScoreSetup {
    bool wanted = false;  // --yct given
    std::string yct;
    int digit = 0;  // ss_digit: 0 unrounded only
    int low = 0;    // ss_low, ss_high
    int high = 0;
};

// Adds --yct (with the help text given), --round and --range.
void add_scale_score_options(CLI::App* sub, ScaleScoreOptions& o, const char* yct_help);
// Checks the options; the conversion table joins the inputs of the run.
ScaleScoreSetup resolve_scale_scores(const ScaleScoreOptions& o, std::vector<std::string>& inputs);
// The scale scores of the equating (inall, r) through Wrapper_ESS, with Y's
// raw-score scale min..max by inc, and their report.
void equated_scale_scores(const ScaleScoreSetup& ss, double min, double max, double inc,
                          INALL* inall, const RAWEQ_RESULTS* r, std::FILE* report,
                          const char* title, SSEQ_RESULTS* out);

// The library's IRT readers on a file given by name (their messages about
// malformed input name it). A file that cannot be opened is an
// AnalysisError naming it.
std::vector<IRT_ITEM> read_irt_items(const std::string& file, const char* which, IRT_FORMS* st);
std::vector<IRT_PAIR> read_irt_pairs(const std::string& file, const std::vector<IRT_ITEM>& x_items,
                                     const std::vector<IRT_ITEM>& y_items, IRT_FORMS* st);
void read_irt_theta(const std::string& file, const char* which, IRT_FORMS* st);

}  // namespace scorelink::cli
