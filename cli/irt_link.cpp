// irt-link: IRT scale transformation of the new form X to the scale of the
// old form Y through their common items (Wrapper_IrtLink): mean/sigma and
// mean/mean always, Haebara and Stocking-Lord on request, and optionally
// the new form's items and ability distribution transformed by one method
// into FILE.ST files that irt-equate can read.
//
// The wrapper writes the report and the transformed files but keeps no
// results; the constants of the results file and the table come from the
// library's readers and scale transformation methods, called with the
// wrapper's arguments after it (the same computation on the same input).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <scorelink/scorelink.hpp>

#include "command.hpp"
#include "inputs.hpp"
#include "output.hpp"

namespace scorelink::cli {

namespace {

// The options of one characteristic-curve method.
struct CurveOptions {
    // Kept apart from the details, so that a detail given without the method's own flag can be
    // reported.
    bool run = false;
    std::string criterion, standardize, start;
};

// The options as typed, with an empty string for one that was not given. The two curve methods
// have the same set of details and so share a type.
struct IrtLinkOptions {
    std::string x_items, y_items, common, x_theta, y_theta;
    CurveOptions ha, sl;
    std::string transform;
    bool print_files = false;
    OutputOptions out;
};

// A characteristic-curve method as the wrapper takes it.
struct Curve {
    // The defaults are those of the help text: sym 2 is the symmetric criterion, std 1 is
    // standardization on, and the search starts from slope 1 and intercept 0. A method that was
    // not asked for is passed to the wrapper with run 0 and these values.
    int run = 0;
    int sym = 2;
    int std = 1;
    double a0 = 1.0, b0 = 0.0;
};

// The methods and the names they go by: the option value, the code of the
// wrapper's st argument, the key in the results, the report's name.
struct LinkMethod {
    const char* option;
    const char* st;
    const char* key;
};

// run_irt_link() picks entries by position, 0 to 3, so a new method must go at the end or those
// indexes must change with it.
const LinkMethod link_methods[] = {
    {"mean-sigma", "MS", "mean_sigma"},
    {"mean-mean", "MM", "mean_mean"},
    {"haebara", "HA", "haebara"},
    {"stocking-lord", "SL", "stocking_lord"},
};

// The position is the sym code: 0 for the old scale, 1 for the new scale and 2 for both.
// resolve_curve() turns a name into its position and json_curve() turns it back.
const char* const criteria[] = {"old-scale", "new-scale", "symmetric"};

// The checked options. transform points into link_methods, so the chosen method can later be found
// by comparing addresses.
struct LinkSettings {
    Curve ha, sl;
    const LinkMethod* transform = nullptr;  // null: no transformed files
    std::string items_st, theta_st;         // their names
    bool theta = false;                     // ability distributions given
    std::string title;
};

// Checks one method's options and converts them. name is the bare method name, from which the
// option names in the messages are built: "haebara" gives --haebara and --haebara-start.
Curve resolve_curve(const CurveOptions& o, const char* name, bool theta)
{
    const std::string flag = std::string("--") + name;
    Curve c;
    const std::pair<const char*, const std::string*> details[] = {
        {"-criterion", &o.criterion}, {"-standardize", &o.standardize}, {"-start", &o.start}};
    if (!o.run) {
        // Without the method's flag its details would have no effect, so the first one given is
        // reported as an error.
        for (const auto& [suffix, value] : details)
            if (!value->empty()) usage_error(flag + suffix, "used only with " + flag);
        return c;
    }
    // Both curve criteria are weighted over the groups' ability distributions, so the method
    // cannot run without them.
    if (!theta)
        usage_error(flag,
                    "needs the ability distributions of both groups: give --x-theta and "
                    "--y-theta");
    c.run = 1;
    if (!o.criterion.empty()) {
        const std::string v =
            parse_choice(flag + "-criterion", o.criterion,
                         std::vector<std::string>(std::begin(criteria), std::end(criteria)));
        for (int k = 0; k < 3; k++)
            if (v == criteria[k]) c.sym = k;
    }
    if (!o.standardize.empty())
        c.std = parse_choice(flag + "-standardize", o.standardize, {"on", "off"}) == "on" ? 1 : 0;
    // Splits at the first comma: 1.1,-0.2 gives a0 = 1.1 and b0 = -0.2. The slope must be above
    // zero; the intercept may have either sign.
    if (!o.start.empty()) {
        const std::string option = flag + "-start";
        const std::size_t comma = o.start.find(',');
        if (comma == std::string::npos)
            usage_error(option, "give the starting slope and intercept A,B, not '" + o.start + "'");
        c.a0 = parse_real(option, o.start.substr(0, comma));
        c.b0 = parse_real(option, o.start.substr(comma + 1));
        if (c.a0 <= 0.0) usage_error(option, "the starting slope A must be positive");
    }
    return c;
}

// The transformed files may not replace an input or another output, and
// their directory must take new files.
void check_transformed_file(const std::string& path, const std::vector<std::string>& inputs,
                            const OutputOptions& out)
{
    // The wrapper writes the transformed files itself, under names made from the inputs, so
    // clashes are looked for here, before it runs.
    for (const std::string& in : inputs)
        if (same_file(path, in))
            usage_error("--transform",
                        "the transformed file '" + path + "' would replace the input '" + in + "'");
    const std::pair<const char*, const std::string*> outs[] = {
        {"--report", &out.report}, {"--json", &out.json}, {"--csv", &out.csv}};
    // An output that was not given, or is "-", names no file and cannot clash.
    for (const auto& [option, name] : outs)
        if (!name->empty() && *name != "-" && same_file(path, *name))
            usage_error(option, "'" + *name + "' is also the transformed file of --transform");
    // The error code form does not throw when the path does not exist yet, which is the usual case
    // for a new file.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        usage_error("--transform", "cannot write '" + path + "': it is a directory");
    // A bare name such as x.txt.ST has an empty parent path, which stands for the current
    // directory.
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    if (::access(dir.c_str(), W_OK) != 0)
        usage_error("--transform", "cannot write '" + path + "': " + std::strerror(errno));
}

// Checks the options in the order their results are needed: the input files, the distributions,
// the curve methods that depend on them, and last the transformation, which may depend on a curve
// method. Each input is added to inputs before the transformed names are compared with that list.
LinkSettings resolve(const IrtLinkOptions& o, std::vector<std::string>& inputs)
{
    LinkSettings s;
    // files and what run in parallel: entry i of what describes the file of entry i.
    const std::pair<const char*, const std::string*> files[] = {
        {"--x-items", &o.x_items}, {"--y-items", &o.y_items}, {"--common", &o.common}};
    const char* what[] = {"the item parameter file of the new form X",
                          "the item parameter file of the old form Y",
                          "the file of the common items' ID pairs"};
    for (std::size_t i = 0; i < std::size(files); i++) {
        if (files[i].second->empty()) usage_error(files[i].first, std::string("give ") + what[i]);
        add_input(files[i].first, *files[i].second, inputs);
    }
    // One distribution without the other is an error, and the message names the missing one. After
    // this test a look at --x-theta alone tells whether both are present.
    if (o.x_theta.empty() != o.y_theta.empty())
        usage_error(o.x_theta.empty() ? "--x-theta" : "--y-theta",
                    "give the ability distributions of both groups or of neither");
    s.theta = !o.x_theta.empty();
    if (s.theta) {
        add_input("--x-theta", o.x_theta, inputs);
        add_input("--y-theta", o.y_theta, inputs);
    }
    s.ha = resolve_curve(o.ha, "haebara", s.theta);
    s.sl = resolve_curve(o.sl, "stocking-lord", s.theta);

    // Not given, "none" and "NL" all leave transform null, and then no names of transformed files
    // are set or checked.
    if (!o.transform.empty() && o.transform != "none" && o.transform != "NL") {
        std::string choices;
        // The list of choices is built along with the search, so the message for an unknown name
        // follows the table. The option name and the two-letter code both match, as mean-sigma or
        // MS.
        for (const LinkMethod& m : link_methods) {
            if (o.transform == m.option || o.transform == m.st) s.transform = &m;
            choices += std::string(m.option) + ", ";
        }
        if (!s.transform)
            usage_error("--transform", "'" + o.transform + "' is not one of " + choices +
                                           "none (or a code MS, MM, HA, SL, NL)");
        // st is a C string, so one side is made a std::string to compare the text and not the
        // addresses. Mean/sigma and mean/mean need no such test, as their constants are computed
        // in each run.
        if (s.transform->st == std::string("HA") && !s.ha.run)
            usage_error("--transform", "the Haebara constants need --haebara");
        if (s.transform->st == std::string("SL") && !s.sl.run)
            usage_error("--transform", "the Stocking-Lord constants need --stocking-lord");
        // The name is the input name with .ST appended, not substituted for its extension: x.txt
        // becomes x.txt.ST, in the same directory.
        s.items_st = o.x_items + ".ST";
        check_transformed_file(s.items_st, inputs, o.out);
        if (s.theta) {
            s.theta_st = o.x_theta + ".ST";
            check_transformed_file(s.theta_st, inputs, o.out);
        }
    }
    s.title = title_or(o.out, "scorelink irt-link: " + o.x_items + " to " + o.y_items);
    return s;
}

// Records the criterion both as its code and by name; sym must be 0 to 2 to index criteria.
Json json_curve(const Curve& c)
{
    return {
        {"sym", c.sym}, {"criterion", criteria[c.sym]}, {"std", c.std}, {"a0", c.a0}, {"b0", c.b0}};
}

// The slope A and intercept B that one method found.
struct Constants {
    const LinkMethod* method;
    double A, B;
};

// Lets the wrapper write the report and the transformed files, then reads the inputs again and
// computes the constants for the JSON document and the table.
int run_irt_link(const IrtLinkOptions& o, const std::vector<std::string>& arguments)
{
    std::vector<std::string> inputs;
    const LinkSettings s = resolve(o, inputs);
    Outputs out(o.out, inputs);

    // This wrapper is given the word NULL for a file that was not supplied, where irt-equate
    // passes a null pointer to its own wrapper.
    const char* null_name = "NULL";
    Wrapper_IrtLink(out.report(), s.title.c_str(), o.x_items.c_str(), o.y_items.c_str(),
                    o.common.c_str(), s.theta ? o.x_theta.c_str() : null_name,
                    s.theta ? o.y_theta.c_str() : null_name, s.ha.run, s.ha.sym, s.ha.std, s.ha.a0,
                    s.ha.b0, s.sl.run, s.sl.sym, s.sl.std, s.sl.a0, s.sl.b0,
                    s.transform ? s.transform->st : "NL", o.print_files ? 1 : 0);

    // The constants of the report, from the same input and methods.
    IRT_FORMS st;
    // The order matters: the pairs are read against both item lists, and the linking methods need
    // st filled with the items and, for the curve methods, the distributions.
    std::vector<IRT_ITEM> x_items = read_irt_items(o.x_items, "new", &st);
    std::vector<IRT_ITEM> y_items = read_irt_items(o.y_items, "old", &st);
    std::vector<IRT_PAIR> pairs = read_irt_pairs(o.common, x_items, y_items, &st);
    if (s.theta) {
        read_irt_theta(o.x_theta, "new", &st);
        read_irt_theta(o.y_theta, "old", &st);
    }
    std::vector<Constants> constants;
    // A and B are overwritten by each method, so they are copied into constants right after the
    // call.
    double A = 0.0, B = 0.0;
    StMeanSigma(&st, pairs.data(), &A, &B);
    constants.push_back({&link_methods[0], A, B});
    StMeanMean(&st, pairs.data(), &A, &B);
    constants.push_back({&link_methods[1], A, B});
    if (s.ha.run) {
        // Called with the same criterion, standardization and starting values as the wrapper got,
        // so that the search starts from the same point and leads to the constants of the report.
        link_haebara(&st, pairs.data(), s.ha.sym, s.ha.std, s.ha.a0, s.ha.b0, &A, &B);
        constants.push_back({&link_methods[2], A, B});
    }
    if (s.sl.run) {
        link_stocking_lord(&st, pairs.data(), s.sl.sym, s.sl.std, s.sl.a0, s.sl.b0, &A, &B);
        constants.push_back({&link_methods[3], A, B});
    }

    Json doc = json_document("irt-link", arguments);
    // The keys for the distributions are present in each run, with null when none were given.
    doc["inputs"] = {{"x_items", o.x_items},
                     {"y_items", o.y_items},
                     {"common", o.common},
                     {"x_theta", s.theta ? Json(o.x_theta) : Json()},
                     {"y_theta", s.theta ? Json(o.y_theta) : Json()}};
    doc["forms"] = json_irt_forms(st);
    Json options;
    // Null marks a method that was not run, which keeps it distinct from one run with default
    // settings.
    options["haebara"] = s.ha.run ? json_curve(s.ha) : Json();
    options["stocking_lord"] = s.sl.run ? json_curve(s.sl) : Json();
    doc["options"] = options;
    Json values;
    for (const Constants& c : constants) values[c.method->key] = {{"A", c.A}, {"B", c.B}};
    doc["constants"] = values;
    if (s.transform) {
        // Finds the chosen method by address. A match exists, because resolve() refuses a curve
        // method as the transformation unless that method also runs.
        for (const Constants& c : constants)
            if (c.method == s.transform)
                doc["transformed"] = {{"method", c.method->key},
                                      {"A", c.A},
                                      {"B", c.B},
                                      {"items", s.items_st},
                                      {"theta", s.theta ? Json(s.theta_st) : Json()}};
    }
    // The lambda holds constants by reference, which is valid during this call because the vector
    // lives until the function returns. Methods appear in the order they were computed, those not
    // run being left out.
    out.finish(doc, [&constants](std::FILE* fp) {
        std::fputs("method,A,B\n", fp);
        for (const Constants& c : constants)
            std::fprintf(fp, "%s,%s,%s\n", c.method->key, csv_number(c.A).c_str(),
                         csv_number(c.B).c_str());
    });
    return 0;
}

// Adds the flag and the three details of one curve method. title serves both as the heading of the
// group and as the method's name in the help; the text about standardizing is passed in because
// the two methods divide by different amounts.
void add_curve_options(CLI::App* sub, CurveOptions& o, const char* name, const char* title,
                       const char* standardize_help)
{
    const std::string flag = std::string("--") + name;
    const std::string group = title;
    sub->add_flag(flag, o.run,
                  std::string("Also the ") + title + " constants (needs --x-theta and --y-theta)")
        ->group(group);
    sub->add_option(flag + "-criterion", o.criterion,
                    "Criterion on the old scale only (old-scale), on the new scale only "
                    "(new-scale) or the sum of both (symmetric, the default)")
        ->type_name("old-scale|new-scale|symmetric")
        ->group(group);
    sub->add_option(flag + "-standardize", o.standardize, standardize_help)
        ->type_name("on|off")
        ->group(group);
    sub->add_option(flag + "-start", o.start,
                    "Starting values of the slope A (positive) and intercept B (default 1,0)")
        ->type_name("A,B")
        ->group(group);
}

}  // namespace

Runner add_irt_link(CLI::App& app)
{
    CLI::App* sub = app.add_subcommand(
        "irt-link",
        "IRT scale transformation of the new form X to the scale of the old form Y through "
        "their common items: mean/sigma, mean/mean, Haebara and Stocking-Lord constants, and the "
        "new form's items and ability distribution on the old scale (FILE.ST)");
    // Shared ownership keeps the fields that the parser refers to alive until the returned runner
    // has used them.
    auto o = std::make_shared<IrtLinkOptions>();

    const char* g = "Input files";
    sub->add_option("--x-items", o->x_items, "Item parameter file of the new form X")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--y-items", o->y_items, "Item parameter file of the old form Y")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--common", o->common,
                    "Common items: their number, then the ID on X and the ID on Y of each")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--x-theta", o->x_theta,
                    "Ability distribution of the group that took X: the number of points, then "
                    "each point and its weight (Haebara and Stocking-Lord need both groups')")
        ->type_name("FILE")
        ->group(g);
    sub->add_option("--y-theta", o->y_theta, "Ability distribution of the group that took Y")
        ->type_name("FILE")
        ->group(g);
    sub->add_flag("--print-files", o->print_files,
                  "Copy each input file into the report after its name")
        ->group(g);

    // The names passed here must match those given to resolve_curve(), which builds the option
    // names in its messages from them.
    add_curve_options(sub, o->ha, "haebara", "Haebara",
                      "Divide each group's part of the criterion by its weight total times the "
                      "number of categories of the common items: on (default) or off");
    add_curve_options(sub, o->sl, "stocking-lord", "Stocking-Lord",
                      "Divide each group's part of the criterion by its weight total: on "
                      "(default) or off");

    sub->add_option("--transform", o->transform,
                    "Write the new form's items, transformed to the old scale by the constants of "
                    "this method, to the --x-items file name followed by .ST, and the ability "
                    "distribution of --x-theta (when given) to its name followed by .ST: "
                    "mean-sigma, mean-mean, haebara, stocking-lord or none (default)")
        ->type_name("METHOD")
        ->group("Transformed files");

    add_output_options(sub, o->out,
                       "Write the constants to FILE as CSV: one row per method (method, A, B)");
    // The copy of the shared pointer in the lambda keeps the options alive after this function
    // returns.
    return [o](const std::vector<std::string>& arguments) { return run_irt_link(*o, arguments); };
}

}  // namespace scorelink::cli
