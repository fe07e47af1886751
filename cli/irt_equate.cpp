// irt-equate: IRT true-score (T), observed-score (O) or both (A) equating
// of the new form X to the old form Y (Wrapper_IrtEquate), whose item
// parameters (and, for observed-score equating, the groups' ability
// distributions) are on one scale, e.g. the .ST files of irt-link;
// optionally X's observed frequencies for the moments of the equated
// scores, and scale scores (Wrapper_ESS) with their moments under the IRT
// fitted distributions (Print_IrtScaleMoments).
#include <memory>
#include <string>
#include <vector>

#include <scorelink/scorelink.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "output.hpp"

namespace scorelink::cli {

namespace {

// The options as typed. An empty string means the option was not given, which lets resolve() tell
// a missing option from one that repeats the default.
struct IrtEquateOptions {
    std::string x_items, y_items, x_theta, y_theta;
    std::string method, w1, design;
    std::string x_data;
    InputOptions input;
    ScaleScoreOptions ss;
    bool print_files = false;
    OutputOptions out;
};

// One value of --method: its long name, and the one-letter code that is also accepted and is
// passed to Wrapper_IrtEquate.
struct IrtMethodName {
    const char* name;
    char code;
};

const IrtMethodName irt_methods[] = {{"true", 'T'}, {"observed", 'O'}, {"both", 'A'}};

// The checked options. A method of 0 means no name has matched yet; resolve() does not return with
// it. The theta and x_data flags decide whether the wrapper gets those inputs or null pointers.
struct IrtSettings {
    char method = 0;
    char design = 'C';
    double w1 = 0.5;
    bool theta = false;
    bool x_data = false;
    InputLayout input;
    ScaleScoreSetup ss;
    std::string title;
};

// Checks the options before anything is read, and collects the input files in inputs, which the
// caller then passes to Outputs.
IrtSettings resolve(const IrtEquateOptions& o, std::vector<std::string>& inputs)
{
    IrtSettings s;
    if (o.x_items.empty())
        usage_error("--x-items", "give the item parameter file of the new form X");
    if (o.y_items.empty())
        usage_error("--y-items", "give the item parameter file of the old form Y");
    add_input("--x-items", o.x_items, inputs);
    add_input("--y-items", o.y_items, inputs);

    if (o.method.empty()) usage_error("--method", "give the method: true, observed or both");
    // Long names and codes must match exactly, including case: both "observed" and "O" give 'O',
    // while "o" matches nothing. The size test keeps a longer word that starts with a code letter
    // from matching.
    for (const IrtMethodName& m : irt_methods)
        if (o.method == m.name || (o.method.size() == 1 && o.method[0] == m.code))
            s.method = m.code;
    if (!s.method)
        usage_error("--method", "'" + o.method +
                                    "' is not one of true, observed, both (or a code "
                                    "T, O, A)");

    // True for 'O' and for 'A', since both include observed-score equating and so need the ability
    // distributions.
    const bool observed = s.method != 'T';
    if (observed) {
        // Names the option that is missing; if both are, --x-theta is named.
        if (o.x_theta.empty() || o.y_theta.empty())
            usage_error(o.x_theta.empty() ? "--x-theta" : "--y-theta",
                        "observed-score equating needs the ability distributions of both groups");
        add_input("--x-theta", o.x_theta, inputs);
        add_input("--y-theta", o.y_theta, inputs);
        s.theta = true;
        if (!o.w1.empty()) s.w1 = parse_real_in("--w1", o.w1, 0.0, 1.0);
    } else {
        // True-score equating uses neither the distributions nor the weight, so these options are
        // checked here instead of being dropped silently.
        const char* why = "used only with --method observed or both";
        not_with(o.x_theta, "--x-theta", why);
        not_with(o.y_theta, "--y-theta", why);
        not_with(o.w1, "--w1", why);
    }
    if (!o.design.empty()) {
        const std::string d = parse_choice("--design", o.design, {"rg", "sg", "cineg"});
        s.design = d == "rg" ? 'R' : d == "sg" ? 'S' : 'C';
    }

    if (!o.x_data.empty()) {
        add_input("--x-data", o.x_data, inputs);
        s.x_data = true;
        // One variable, with frequency files allowed: a freq file then needs its score and count
        // columns, a raw or fixed file a single column.
        s.input = resolve_input(o.input, 1, true);
    } else {
        const char* why = "used only with --x-data";
        not_with(o.input.format, "--format", why);
        not_with(o.input.cols, "--cols", why);
        not_with(o.input.fields, "--fields", why);
    }

    s.ss = resolve_scale_scores(o.ss, inputs);
    s.title = title_or(o.out, "scorelink irt-equate: " + o.x_items + " to " + o.y_items);
    return s;
}

// X's frequencies on the new form's raw-score scale, which the items set.
void read_x_data(const IrtEquateOptions& o, const IrtSettings& s, USTATS* x)
{
    // A local IRT_FORMS, used just to find the raw-score scale; the wrapper later fills its own
    // from the same item file.
    IRT_FORMS st;
    std::vector<IRT_ITEM> items = read_irt_items(o.x_items, "new", &st);
    IRT_FITDIST fit;
    // Gives the number of raw scores of the form, fit.nRaws, for the check at the end of this
    // function.
    EqRawFitMem(items.data(), "new", &st, &fit);
    Scale scale;
    scale.min = st.min_new;
    scale.max = st.max_new;
    scale.inc = st.inc_new;
    read_ustats(o.x_data, s.input, scale, 'X', x);
    // The wrapper gets the frequencies as a bare pointer without a length, so their number must
    // equal the form's number of raw scores. A scale 0..36 by 1 has 37 categories and needs nRaws
    // to be 37; otherwise the counts would not line up with the scores.
    if (x->ncat != fit.nRaws)
        throw AnalysisError("the raw-score scale of the new form in '" + o.x_items + "' has " +
                            std::to_string(fit.nRaws) + " scores, but the scale " +
                            std::to_string(st.min_new) + ".." + std::to_string(st.max_new) +
                            " of --x-data has " + std::to_string(x->ncat));
}

// The name of result column k in the table.
const char* column_name(char method, int k)
{
    // With 'A' the true-score results are column 0 and the observed-score results column 1; with
    // 'T' or 'O' column 0 is the one method asked for.
    return method == 'O' || (method == 'A' && k == 1) ? "observed_score" : "true_score";
}

// Resolves the options, equates, writes the report as the results arrive, and then builds the JSON
// document and the table from the same result structures.
int run_irt_equate(const IrtEquateOptions& o, const std::vector<std::string>& arguments)
{
    std::vector<std::string> inputs;
    const IrtSettings s = resolve(o, inputs);
    Outputs out(o.out, inputs);
    std::FILE* report = out.report();
    // Points into s, which is const and lives to the end of the run.
    const char* title = s.title.c_str();

    Json doc = json_document("irt-equate", arguments);
    USTATS x;
    if (s.x_data) {
        read_x_data(o, s, &x);
        doc["inputs"] = {{"x", json_ustats(x)}};
    }

    IRT_FITDIST NewForm, OldForm;
    IRT_EQRESULT result;
    IRT_FORMS StInfo;
    IRT_SETUP setup;
    INALL inall;
    RAWEQ_RESULTS r;
    // Null stands for an input that was not given: the two theta names under 'T', and the
    // frequencies without --x-data. The structures filled here feed the steps below, so this call
    // comes before them.
    Wrapper_IrtEquate(s.design, s.method, s.w1, o.x_items.c_str(), o.y_items.c_str(),
                      s.theta ? o.x_theta.c_str() : nullptr, s.theta ? o.y_theta.c_str() : nullptr,
                      &NewForm, &OldForm, &result, &StInfo, s.x_data ? x.fd.data() : nullptr,
                      &setup, &inall, &r);
    Print_IrtEquate(report, title, &inall, &r, o.print_files ? 1 : 0);

    SSEQ_RESULTS ss;
    if (s.ss.wanted) {
        // The conversion table belongs to form Y, so the scale passed is the old form's, taken
        // from StInfo after the wrapper has filled it.
        equated_scale_scores(s.ss, StInfo.min_old, StInfo.max_old, StInfo.inc_old, &inall, &r,
                             report, title, &ss);
        // These moments rest on the fitted distributions of observed-score equating, so 'T' leaves
        // them out.
        if (s.method != 'T') Print_IrtScaleMoments(report, &inall, &ss, &NewForm, &OldForm);
    }

    Json run;
    run["settings"] = json_inall(inall);
    run["raw"] = json_raweq(inall, r);
    // Without X's frequencies the wrapper computes no moments of the
    // equated scores.
    if (!s.x_data)
        for (Json& m : run["raw"]["methods"]) m.erase("mts");
    if (s.ss.wanted) run["scale"] = json_sseq(inall, ss);
    run["setup"] = json_irt_setup(setup);
    run["forms"] = json_irt_forms(StInfo);
    run["result"] = json_irt_eqresult(result, s.method);
    if (s.method != 'T')
        run["fits"] = {{"x", json_irt_fitdist(NewForm)}, {"y", json_irt_fitdist(OldForm)}};
    doc["runs"] = Json::array({run});

    ScoreTable table;
    // One row per raw score of X, from inall.min in steps of inall.inc; the columns added below
    // follow the same order.
    table.score_rows(NewForm.nRaws, inall.min, inall.inc);
    for (int k = 0; k < inall.nmeth; k++) {
        const std::string name = column_name(s.method, k);
        table.add(name, r.eraw[k]);
        // The suffixes keep the columns of one method together: true_score, true_score_ss and,
        // when a rounding digit was given, true_score_ss_rounded.
        if (s.ss.wanted) {
            table.add(name + "_ss", ss.essu[k]);
            if (s.ss.digit > 0) table.add(name + "_ss_rounded", ss.essr[k]);
        }
    }
    // The theta column goes with true-score equating, so it appears for 'T' and 'A' but not for
    // 'O'.
    if (s.method != 'O') table.add("theta", result.theta.data());
    out.finish(doc, table);
    return 0;
}

}  // namespace

Runner add_irt_equate(CLI::App& app)
{
    CLI::App* sub = app.add_subcommand(
        "irt-equate",
        "IRT true-score and observed-score equating of the new form X to the old form Y, whose "
        "item parameters (and ability distributions) are on one scale, e.g. the .ST files of "
        "irt-link; optionally scale scores");
    // The parser keeps references to these fields and the returned runner reads them after
    // add_irt_equate has returned, so the options live in shared ownership.
    auto o = std::make_shared<IrtEquateOptions>();

    const char* g = "Input files";
    sub->add_option("--x-items", o->x_items,
                    "Item parameter file of the new form X, on the scale of Y (e.g. the .ST file "
                    "of irt-link)")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--y-items", o->y_items, "Item parameter file of the old form Y")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--x-theta", o->x_theta,
                    "observed, both: ability distribution of the group that took X, on the scale "
                    "of Y (the number of points, then each point and its weight)")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--y-theta", o->y_theta,
                    "observed, both: ability distribution of the group that took Y")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--x-data", o->x_data,
                    "Scores of the group that took X (read with --format, --cols, --fields on "
                    "the new form's raw-score scale): adds the moments of the equated scores "
                    "under X's observed distribution")
        ->type_name("FILE")
        ->group(g);
    // These options describe the --x-data file alone; resolve() ties them to it.
    add_input_options(sub, o->input, true);
    sub->add_flag("--print-files", o->print_files,
                  "Copy each input file into the report after its name")
        ->group(g);

    // The group name is a reused pointer: options added from here on are listed under Method.
    g = "Method";
    sub->add_option("--method", o->method,
                    "true (T: true-score equating), observed (O: observed-score equating) or "
                    "both (A)")
        ->type_name("true|observed|both")
        ->group(g);
    sub->add_option("--w1", o->w1,
                    "observed, both: weight of the group that took X in the synthetic "
                    "population, 0..1 (default 0.5)")
        ->type_name("W")
        ->group(g);
    sub->add_option("--design", o->design,
                    "Data-collection design shown in the report, which the equating does not "
                    "use: rg, sg or cineg (default)")
        ->type_name("rg|sg|cineg")
        ->group(g);

    add_scale_score_options(sub, o->ss,
                            "Raw-to-scale conversion table of form Y (raw score and scale score "
                            "per line, from below the lowest to above the highest raw score of "
                            "Y, which its items set); for observed and both also the moments of "
                            "the scale scores under the IRT fitted distributions");

    add_output_options(sub, o->out,
                       "Write the equated-score table to FILE as CSV: one row per raw score of X, "
                       "columns true_score, observed_score (and their scale scores) and theta");
    // Captures the shared pointer by value, which keeps the options alive as long as the runner.
    return [o](const std::vector<std::string>& arguments) { return run_irt_equate(*o, arguments); };
}

}  // namespace scorelink::cli
