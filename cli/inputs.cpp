/*
 * Turns the data-file and scale-score options into checked settings, then hands files to the
 * library's readers with those settings. An options struct filled by the command-line parser goes
 * through resolve_input or resolve_scale_scores, which report contradictions and fill in defaults;
 * the read functions then index the resolved columns without checking them again, so resolving
 * must come first. Fixed-column files take a detour through a scratch copy that lives just as long
 * as the read. The IRT readers open a file by name and add what they read to an IRT_FORMS shared
 * between calls.
 */
#include "inputs.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files.hpp"

namespace scorelink::cli {

namespace {

// The file the library's reader reads: the file given, or the tab-separated
// conversion of its fixed-column fields, named after it (messages of the
// reader about a score then name "<file>-fields").
class ReaderFile {
public:
    // Raw and freq files are read in place, and scratch_ stays null. For a fixed file such as
    // data/resp.txt the conversion goes to resp.txt-fields in the scratch directory. If the
    // conversion throws, the scratch_ member is already built and its destructor removes the
    // directory.
    ReaderFile(const std::string& file, const InputLayout& layout) : file_(file)
    {
        if (layout.format != Format::fixed) return;
        scratch_ = std::make_unique<ScratchFile>(
            std::filesystem::path(file).filename().string() + "-fields");
        convert_fixed_columns(file.c_str(), static_cast<int>(layout.fields.size()),
                              layout.fields.data(), scratch_->path().c_str());
    }
    // The pointer belongs to this object, so the ReaderFile must outlive the reader call that uses
    // the name.
    const char* name() const { return scratch_ ? scratch_->path().c_str() : file_.c_str(); }

private:
    std::string file_;
    std::unique_ptr<ScratchFile> scratch_;
};

}  // namespace

// When the open fails the constructor throws, and the destructor does not run for an object that
// was never completed. The destructor can therefore close fp_ without a null test.
OpenInput::OpenInput(const std::string& file) : fp_(std::fopen(file.c_str(), "r"))
{
    if (!fp_) throw AnalysisError("cannot read '" + file + "': " + std::strerror(errno));
}

OpenInput::~OpenInput() { std::fclose(fp_); }

// The parser keeps references to the strings in o, so o must stay in place until parsing is done.
void add_input_options(CLI::App* sub, InputOptions& o, bool freq_allowed)
{
    const char* group = "Data files";
    sub->add_option("--format", o.format,
                    freq_allowed
                        ? "Kind of data file: freq (a score and its frequency per line), raw (one "
                          "person per line, whitespace-separated columns) or fixed (one person "
                          "per line, fields at fixed character positions; see --fields)"
                        : "Kind of data file: raw (one person per line, whitespace-separated "
                          "columns) or fixed (one person per line, fields at fixed character "
                          "positions; see --fields)")
        ->type_name("KIND")
        ->group(group);
    sub->add_option("--cols", o.cols,
                    "Columns to read, counted from 1: for freq the score and frequency columns "
                    "(default 1,2); for raw one column per variable (default 1, or 1,2 for two "
                    "variables); for fixed the fields of --fields in the same way")
        ->type_name("C[,C]")
        ->group(group);
    sub->add_option("--fields", o.fields,
                    "Fixed-column fields as character positions, e.g. 37-38,39-40 (whole "
                    "numbers; a trailing r, as in 1-6r, reads a real number)")
        ->type_name("A-B,...")
        ->group(group);
}

InputLayout resolve_input(const InputOptions& o, int nvars, bool freq_allowed)
{
    InputLayout layout;
    if (o.format.empty()) usage_error("--format", "give the kind of data file");
    const std::string f = freq_allowed ? parse_choice("--format", o.format, {"freq", "raw", "fixed"})
                                       : parse_choice("--format", o.format, {"raw", "fixed"});
    layout.format = f == "freq" ? Format::freq : f == "raw" ? Format::raw : Format::fixed;

    if (layout.format == Format::fixed) {
        if (o.fields.empty()) usage_error("--fields", "--format fixed needs the fields to read");
        layout.fields = parse_fields("--fields", o.fields);
    } else if (!o.fields.empty()) {
        usage_error("--fields", "only --format fixed reads fields");
    }

    if (!o.cols.empty()) {
        layout.cols = parse_int_list("--cols", o.cols);
    } else if (layout.format == Format::freq) {
        layout.cols = {1, 2};
    } else {
        // Default columns are 1..k. With nvars 0, raw input gets k = 1, while fixed input takes as
        // many columns as it has fields: --fields 37-38,39-40 gives columns 1 and 2. With three
        // fields the choice is ambiguous and --cols is required.
        int k = nvars;
        if (k == 0) {
            if (layout.format == Format::fixed && layout.fields.size() > 2)
                usage_error("--cols", "give the one or two fields to read");
            k = layout.format == Format::fixed ? static_cast<int>(layout.fields.size()) : 1;
        }
        for (int c = 1; c <= k; c++) layout.cols.push_back(c);
    }

    // A freq file needs two columns whatever nvars is, since the second holds the counts. A wanted
    // of 0 means the caller left the number to --cols, and then just the limit of one or two
    // applies.
    const std::size_t wanted = layout.format == Format::freq ? 2 : nvars;
    if (wanted != 0 && layout.cols.size() != wanted)
        usage_error("--cols", layout.format == Format::freq
                                  ? "give the score column and the frequency column"
                                  : "give " + std::to_string(wanted) + " column" +
                                        (wanted == 1 ? "" : "s"));
    if (layout.cols.empty() || layout.cols.size() > 2) usage_error("--cols", "give one or two columns");
    for (int c : layout.cols) {
        if (c < 1) usage_error("--cols", "columns are counted from 1");
        // For fixed input a column is a position in the --fields list, not a character position:
        // with two fields, --cols 1,3 is refused.
        if (layout.format == Format::fixed && c > static_cast<int>(layout.fields.size()))
            usage_error("--cols", "there are only " + std::to_string(layout.fields.size()) +
                                      " fields in --fields");
    }
    if (layout.cols.size() == 2 && layout.cols[0] == layout.cols[1])
        usage_error("--cols", "the two columns must differ");
    return layout;
}

void read_ustats(const std::string& file, const InputLayout& layout, const Scale& s, char id,
                 USTATS* out)
{
    const ReaderFile in(file, layout);
    // A converted fixed file has one column per field, so it takes the same path as a raw file.
    if (layout.format == Format::freq)
        ReadFdGet_USTATS(in.name(), layout.cols[0], layout.cols[1], s.min, s.max, s.inc, id, out);
    else
        ReadRawGet_USTATS(in.name(), layout.cols[0], s.min, s.max, s.inc, id, out);
    // Set after the read, so that for fixed input the record does not name a scratch file that is
    // about to be removed.
    out->filename = file;
}

void read_bstats(const std::string& file, const InputLayout& layout, const Scale& s1,
                 const Scale& s2, char id1, char id2, BSTATS* out)
{
    const ReaderFile in(file, layout);
    // Both cols[0] and cols[1] are used, so the layout must be bivariate; there is no branch for
    // frequency files.
    ReadRawGet_BSTATS(in.name(), layout.cols[0], layout.cols[1], s1.min, s1.max, s1.inc, s2.min,
                      s2.max, s2.inc, id1, id2, out);
    out->filename = file;
}

void add_scale_score_options(CLI::App* sub, ScaleScoreOptions& o, const char* yct_help)
{
    const char* group = "Scale scores";
    sub->add_option("--yct", o.yct, yct_help)->type_name("FILE")->group(group);
    sub->add_option("--round", o.round,
                    "Also rounded scale scores: 1 units (the value when the option has none), 2 "
                    "tens, 3 hundreds ...")
        ->type_name("DIGIT")
        ->expected(0, 1)
        ->default_str("1")
        ->group(group);
    sub->add_option("--range", o.range, "Lowest and highest rounded scale score, e.g. 1..36")
        ->type_name("LO..HI")
        ->group(group);
}

ScaleScoreSetup resolve_scale_scores(const ScaleScoreOptions& o, std::vector<std::string>& inputs)
{
    ScaleScoreSetup s;
    if (o.yct.empty()) {
        not_with(o.round, "--round", "rounds the scale scores of --yct");
        not_with(o.range, "--range", "limits the scale scores of --yct");
        return s;
    }
    add_input("--yct", o.yct, inputs);
    s.wanted = true;
    s.yct = o.yct;
    // The digit is 1 to 9 when given, which leaves 0 free to mean unrounded scores only. The
    // checks below make --round and --range come together: either one alone is a usage error.
    if (!o.round.empty()) s.digit = parse_int_in("--round", o.round, 1, 9);
    if (s.digit > 0 && o.range.empty())
        usage_error("--range", "rounded scale scores need the lowest and highest, e.g. 1..36");
    if (!o.range.empty()) {
        if (s.digit == 0) usage_error("--range", "limits rounded scale scores: give --round");
        parse_int_range("--range", o.range, &s.low, &s.high);
    }
    return s;
}

void equated_scale_scores(const ScaleScoreSetup& ss, double min, double max, double inc,
                          INALL* inall, const RAWEQ_RESULTS* r, std::FILE* report,
                          const char* title, SSEQ_RESULTS* out)
{
    // Wrapper_ESS must run first, because the report prints what it puts into out.
    Wrapper_ESS(inall, r, min, max, inc, ss.yct.c_str(), ss.digit, ss.low, ss.high, out);
    Print_EquatedSS(report, title, inall, out);
}

std::vector<IRT_ITEM> read_irt_items(const std::string& file, const char* which, IRT_FORMS* st)
{
    const OpenInput in(file);
    return ItemInfoRead(in.fp(), which, st, file.c_str());
}

// The items of both forms must be read before the pairs, into the same st.
std::vector<IRT_PAIR> read_irt_pairs(const std::string& file, const std::vector<IRT_ITEM>& x_items,
                                     const std::vector<IRT_ITEM>& y_items, IRT_FORMS* st)
{
    const OpenInput in(file);
    return ItemPairsRead(in.fp(), x_items.data(), y_items.data(), st, file.c_str());
}

void read_irt_theta(const std::string& file, const char* which, IRT_FORMS* st)
{
    const OpenInput in(file);
    ThetaInfoRead(in.fp(), which, st, file.c_str());
}

}  // namespace scorelink::cli
