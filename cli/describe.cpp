// describe: the descriptive report of one variable (Print_UnivStats) or of
// two variables of the same persons (Print_BivStats), read from a frequency
// file, a raw-score file or fixed columns of a response file.
#include <memory>

#include <scorelink/scorelink.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "output.hpp"

namespace scorelink::cli {

namespace {

// The texts stay unparsed here, and an empty string means the option was not given, which lets
// run_describe reject an option that does not fit the number of variables.
struct DescribeOptions {
    std::string file;
    InputOptions input;
    std::string scale, scale2, ids;
    bool no_tables = false;
    OutputOptions out;
};

int run_describe(const DescribeOptions& o, const std::vector<std::string>& arguments)
{
    if (o.file.empty()) usage_error("FILE", "give the data file to describe");
    // The layout is settled before the scales and identifiers are read, because whether it holds
    // one or two variables decides if --scale2, a two-letter --id and --no-tables are accepted.
    const InputLayout layout = resolve_input(o.input, 0, true);
    const bool two = layout.bivariate();
    if (o.scale.empty()) usage_error("--scale", "give the score scale MIN..MAX[:INC]");
    const Scale s1 = parse_scale("--scale", o.scale);
    Scale s2;
    if (two) {
        if (o.scale2.empty())
            usage_error("--scale2", "two variables need the scale of the second one");
        s2 = parse_scale("--scale2", o.scale2);
    } else if (!o.scale2.empty()) {
        usage_error("--scale2", "only two variables (two --cols) have a second scale");
    }
    char id1 = 'X', id2 = 'Y';
    if (!o.ids.empty()) {
        const std::string want = two ? "two letters such as X,V" : "one letter such as X";
        // The length is tested first, so ids[1] is read only from a text of three characters. For
        // two variables "X,V" passes and gives X and V, "XV" fails on its length and "X;V" on its
        // separator.
        if (two ? (o.ids.size() != 3 || o.ids[1] != ',') : o.ids.size() != 1)
            usage_error("--id", "give " + want);
        id1 = o.ids[0];
        if (two) id2 = o.ids[2];
    }
    if (o.no_tables && !two) usage_error("--no-tables", "only two variables have bivariate tables");
    check_readable("FILE", o.file);

    Outputs out(o.out, {o.file});
    const std::string title = title_or(o.out, "scorelink describe: " + o.file);
    Json doc = json_document("describe", arguments);
    ScoreTable table;
    if (!two) {
        USTATS s;
        read_ustats(o.file, layout, s1, id1, &s);
        Print_UnivStats(out.report(), title.c_str(), &s);
        doc["stats"] = json_ustats(s);
        table.score_rows(s.ncat, s.min, s.inc);
        // These two arrays are converted to double element by element before add gets their
        // pointers. The vectors and s end with this branch, before out.finish gets the table, so
        // the table must not depend on their addresses later.
        const std::vector<double> fd(s.fd.begin(), s.fd.end());
        const std::vector<double> cumfd(s.cumfd.begin(), s.cumfd.end());
        table.add("fd", fd.data());
        table.add("cumfd", cumfd.data());
        table.add("rfd", s.rfd.data());
        table.add("crfd", s.crfd.data());
        table.add("prd", s.prd.data());
    } else {
        BSTATS b;
        read_bstats(o.file, layout, s1, s2, id1, id2, &b);
        Print_BivStats(out.report(), title.c_str(), &b, o.no_tables ? 0 : 1);
        doc["stats"] = json_bstats(b);
        // One row per score of variable 1: its margin, then the frequencies
        // of each score of variable 2.
        table.score_rows(b.ncat1, b.min1, b.inc1);
        const std::vector<double> fd1(b.fd1.begin(), b.fd1.end());
        table.add("fd1", fd1.data());
        // One buffer serves the columns in turn. Each pass over j overwrites it, so the table
        // relies on add taking the values during the call.
        std::vector<double> column(static_cast<std::size_t>(b.ncat1));
        for (int j = 0; j < b.ncat2; j++) {
            // The first index of bfd runs over variable 1 and the second over variable 2, so one
            // score of variable 2 has to be gathered across the rows.
            for (int i = 0; i < b.ncat1; i++) column[i] = b.bfd[i][j];
            char name[64];
            // The header joins identifier and score: for variable Y the column of score 3 is named
            // Y=3, since %g writes 3 and not 3.000000.
            std::snprintf(name, sizeof name, "%c=%g", b.varid2, index_score(j, b.min2, b.inc2));
            table.add(name, column.data());
        }
    }
    out.finish(doc, table);
    return 0;
}

}  // namespace

Runner add_describe(CLI::App& app)
{
    CLI::App* sub = app.add_subcommand(
        "describe",
        "Descriptive statistics of one variable, or of two variables of the same persons, from a "
        "frequency file, a raw-score file or fixed columns of a response file");
    // The options are shared on the heap because CLI11 writes into them while parsing, after this
    // function has returned. The runner's copy of the pointer keeps them alive until the command
    // runs.
    auto o = std::make_shared<DescribeOptions>();
    sub->add_option("file", o->file, "The data file")->type_name("FILE");
    add_input_options(sub, o->input, true);
    const char* group = "Scores";
    sub->add_option("--scale", o->scale,
                    "Score scale of the (first) variable: MIN..MAX or MIN..MAX:INC (increment 1 "
                    "when not given), e.g. 0..40")
        ->type_name("MIN..MAX[:INC]")
        ->group(group);
    sub->add_option("--scale2", o->scale2, "Score scale of the second variable")
        ->type_name("MIN..MAX[:INC]")
        ->group(group);
    sub->add_option("--id", o->ids,
                    "Identifier of the variable (default X), or of the two variables (default X,Y)")
        ->type_name("X[,V]")
        ->group(group);
    sub->add_flag("--no-tables", o->no_tables,
                  "Two variables: leave out the bivariate frequency and proportion tables")
        ->group(group);
    add_output_options(sub, o->out,
                       "Write the frequency table to FILE as CSV: one row per score; for two "
                       "variables the bivariate frequencies, one column per score of the second");
    return [o](const std::vector<std::string>& arguments) { return run_describe(*o, arguments); };
}

}  // namespace scorelink::cli
