// Bad command lines end with one line naming the option or file, a pointer
// to --help and exit status 2, before anything is read or written; analysis
// errors end with status 1 and leave no output file behind.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "cli/cli_support.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::run_cli;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

// A random-groups command that lacks just the method, so a case can add one fault to it. Since
// --format and --xscale are present, repeating either is itself a fault.
const std::string rg =
    "equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --format freq --xscale "
    "0..40 ";
// The common-item command, also without a method. X and V are read from fixed fields, V is the
// internal anchor 0..12 within X 0..36, and the non-common part therefore runs to 36 - 12 = 24.
const std::string cg =
    "equate --design cineg --x mondatx.dat --y mondaty.dat --format fixed --fields 37-38,39-40 "
    "--xscale 0..36 --vscale 0..12 --anchor internal ";
// Appended after the arguments of a case, hence the space in front. With all three outputs asked
// for, a run that opens its files too early leaves a trace in the directory.
const std::string outputs = " --report r.out --json r.json --csv r.csv";
// Unlike rg and cg this one already names its method, E, so a case must not add another.
const std::string sg =
    "equate --design sg --xy vetramathxy.dat --format raw --xscale 0..40 --method E ";
// Has the three files that irt-link requires and no ability distributions; those are in theta.
const std::string irt_link =
    "irt-link --x-items irt_items_x.dat --y-items irt_items_y.dat --common irt_common_xy.dat ";
// Used by both IRT subcommands; a case that must miss a distribution leaves it out or names one
// file by itself.
const std::string theta = "--x-theta irt_theta_x.dat --y-theta irt_theta_y.dat ";
// A complete item set without a method, which serves as it stands for the case of the missing
// method.
const std::string irt = "irt-equate --x-items irt_items_x.dat --y-items irt_items_y.dat ";

// Most rows leave out the last member and so get its default, true. A row with false appears where
// added output options would change the fault under test.
struct UsageCase {
    // What follows the program name, split into words by run_cli; an empty string is a call with
    // no arguments.
    std::string args;
    std::string message;  // the line without "scorelink: " and the pointer
    const char* help;     // the subcommand of the pointer, or "" for the program
    bool outputs = true;  // run with --report, --json and --csv (and check none appears)
};

}  // namespace

// Each row has one expected message, compared whole, so a change of wording in the program needs
// the same change here. Rows with several faults also fix the order of the checks: with --x
// missing.dat the format, scale and method are absent too, yet the unreadable file is what gets
// reported.
TEST(CliUsage, OneLineNamingTheOptionAndStatus2)
{
    // Rows end in false for three reasons. Appended words would supply what must be missing:
    // "equate --design" would no longer end at the option. A row may give --report, --json or
    // --csv itself, and a second one would be a repeat. Or it may read r.json as an input, which
    // must not also be an output. Limits in the messages follow from the scales: 0..40 has 41
    // scores, so 40 is the highest degree, and field 39-60 is 22 characters wide, above the limit
    // of 19.
    const UsageCase cases[] = {
        {"", "give a subcommand: describe, equate, irt-link, irt-equate", "", false},
        {"frobnicate",
         "unknown subcommand 'frobnicate'; the subcommands are describe, equate, irt-link, irt-equate",
         ""},
        {"--frob", "unknown option '--frob'", ""},
        {"equate --frob 3", "unknown option '--frob'", "equate"},
        {"describe a.dat b.dat", "unexpected argument 'b.dat'", "describe"},
        {"equate --design", "--design: a value is missing", "equate", false},
        {"equate --design rg --design sg", "--design: given more than once", "equate"},
        {"equate --design xx", "--design: 'xx' is not one of rg, sg, cineg", "equate"},
        {"equate --method linear", "--design: give the design: rg, sg or cineg", "equate"},
        {"equate --design rg --x missing.dat --y vetramathyfreq.dat",
         "--x: cannot read 'missing.dat': No such file or directory", "equate"},
        {"equate --design rg --x . --y vetramathyfreq.dat", "--x: cannot read '.': it is a directory",
         "equate"},
        {"equate --design sg --x vetramathxy.dat", "--xy: --design sg needs the file of X and Y",
         "equate"},
        {rg + "--method linear --format raw", "--format: given more than once", "equate"},
        {"equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --xscale 0..40",
         "--format: give the kind of data file", "equate"},
        {rg + "--method linear --xscale 0..40:0", "--xscale: given more than once", "equate"},
        {"equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --format freq --xscale "
         "0..40:0 --method E",
         "--xscale: the increment must be positive", "equate"},
        {"equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --format freq --xscale "
         "40..0 --method E",
         "--xscale: the highest score lies below the lowest", "equate"},
        {rg, "--method: give the equating method", "equate"},
        {rg + "--method tucker",
         "--method: 'tucker' is not a method of --design rg with --smooth none; choose mean, "
         "linear, equipercentile, all, or a code M L E",
         "equate"},
        {rg + "--method E --boot many", "--boot: expected a whole number, not 'many'", "equate"},
        {rg + "--method E --boot 1", "--boot: must be at least 2, not 1", "equate"},
        {rg + "--method E --boot 10 --seed 5",
         "--seed: give a negative whole number (it starts the generator)", "equate"},
        {rg + "--method E --seed -5", "--seed: used only with --boot", "equate"},
        {rg + "--method E --yct yctmath.dat --round",
         "--range: rounded scale scores need the lowest and highest, e.g. 1..36", "equate"},
        {rg + "--method E --yct yctmath.dat --round 0", "--round: 0 lies outside 1..9", "equate"},
        {rg + "--method E --yct yctmath.dat --range 1..36",
         "--range: limits rounded scale scores: give --round", "equate"},
        {rg + "--method E --round", "--round: rounds the scale scores of --yct", "equate"},
        {rg + "--method E --yct yctmath.dat --round --range 36..1",
         "--range: HI lies below LO in '36..1'", "equate"},
        {rg + "--method E --w1 0.5", "--w1: used only with --design cineg", "equate"},
        {rg + "--method E --degrees 4", "--degrees: used only with --smooth loglinear", "equate"},
        {rg + "--method E --smooth spline",
         "--smooth: 'spline' is not one of none, betabin, loglinear", "equate"},
        {rg + "--method E --smooth loglinear",
         "--degrees: log-linear presmoothing needs the degrees", "equate"},
        {rg + "--method E --smooth loglinear --degrees 41",
         "--degrees: the degrees of X and Y lie within 1..40 and 1..40", "equate"},
        {rg + "--method linear --smooth loglinear --degrees 4",
         "--method: 'linear' is not a method of --design rg with --smooth loglinear; choose "
         "equipercentile, all, or a code E",
         "equate"},
        {rg + "--method E --smooth betabin --parameters 2 --reliability 0.9",
         "--reliability: used only with --parameters 4", "equate"},
        {rg + "--method E --smooth betabin --parameters 3",
         "--parameters: '3' is not one of 2, 4", "equate"},
        {"equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --format freq --xscale "
         "0..20:0.5 --method E --smooth betabin",
         "--xscale: beta-binomial presmoothing needs a number-correct scale 0..K (K at least 1, "
         "increment 1)",
         "equate"},
        {"equate --design sg --xy vetramathxy.dat --format raw --xscale 0..40 --method E --smooth "
         "betabin",
         "--smooth: betabin presmoothing is available with --design rg", "equate"},
        {"equate --design sg --xy vetramathxy.dat --format freq --xscale 0..40 --method E",
         "--format: 'freq' is not one of raw, fixed", "equate"},
        {"equate --design sg --xy vetramathxy.dat --format raw --cols 1 --xscale 0..40 --method E",
         "--cols: give 2 columns", "equate"},
        {"equate --design sg --xy vetramathxy.dat --format raw --cols 1,1 --xscale 0..40 --method E",
         "--cols: the two columns must differ", "equate"},
        {cg + "--method fe --w1 1.5", "--w1: 1.5 lies outside [0, 1]", "equate"},
        {cg + "--method mfe",
         "--rv1: modified frequency estimation needs the anchor reliability of population 1: a "
         "number in (0, 1], kr21 or kr20",
         "equate"},
        {cg + "--method all --rv1 0.7 --rv2 0",
         "--rv2: a reliability of 0 leaves no modified frequency estimation; give a value above 0",
         "equate"},
        {cg + "--method all --rv1 0.7 --rv2 1.2", "--rv2: 1.2 lies outside [0, 1]", "equate"},
        {cg + "--method all --rv1 kr20 --rv2 kr20",
         "--anchor-items: kr20 needs the positions of the anchor items in the --x and --y files",
         "equate"},
        {cg + "--method fe --anchor-items 3,6",
         "--anchor-items: used only with --rv1 or --rv2 kr20 or kr21", "equate"},
        {cg + "--method fe --densities --method C", "--method: given more than once", "equate"},
        {cg + "--method chained-equipercentile --densities",
         "--densities: synthetic densities belong to the methods E, F, G and A", "equate"},
        {cg + "--method fe --smooth loglinear --degrees 6 --cross 7,1",
         "--cross: the powers of '7,1' lie within 1..6 and 1..6 (the degrees)", "equate"},
        {cg + "--method fe --smooth loglinear --degrees 6 --cross 1,1 --cross 1,1",
         "--cross: the term '1,1' is given twice", "equate"},
        {cg + "--method fe --smooth loglinear --degrees 30",
         "--degrees: the degrees of the non-common part and the anchor lie within 1..24 and 1..12",
         "equate"},
        {"equate --design cineg --x mondatx.dat --y mondaty.dat --format fixed --fields "
         "37-38,39-40 --xscale 0..36 --vscale 0..12 --method fe",
         "--anchor: --design cineg needs internal or external", "equate"},
        {"equate --design cineg --x mondatx.dat --y mondaty.dat --format fixed --fields "
         "37-38,39-60 --xscale 0..36 --vscale 0..12 --anchor internal --method fe",
         "--fields: field '39-60' is wider than 19 characters", "equate"},
        {"equate --design cineg --x mondatx.dat --y mondaty.dat --format fixed --xscale 0..36 "
         "--vscale 0..12 --anchor internal --method fe",
         "--fields: --format fixed needs the fields to read", "equate"},
        {rg + "--method E --json vetramathfreq.dat",
         "--json: 'vetramathfreq.dat' is an input of this run", "equate", false},
        {rg + "--method E --report same.txt --csv same.txt",
         "--csv: 'same.txt' is also given to --report", "equate", false},
        {rg + "--method E --report nodir/r.out",
         "--report: cannot create 'nodir/r.out': No such file or directory", "equate", false},
        // Postsmoothing and threads.
        {rg + "--method E --prlow 1", "--prlow: used only with --postsmooth", "equate"},
        {rg + "--method E --se-yx x.dat", "--se-yx: used only with --postsmooth", "equate"},
        {rg + "--method E --postsmooth -0.1 --boot 10",
         "--postsmooth: the smoothing parameter must not be negative", "equate"},
        {rg + "--method E --postsmooth s --boot 10",
         "--postsmooth: expected a number, not 's'", "equate"},
        {rg + "--method all --postsmooth 0.3 --boot 10",
         "--method: postsmoothing needs the method equipercentile (E)", "equate"},
        {cg + "--method fe-mfe --rv1 0.7 --rv2 0.7 --postsmooth 0.3 --boot 10",
         "--method: postsmoothing needs one of the methods fe, mfe and chained-equipercentile (E, "
         "F, C)",
         "equate"},
        {rg + "--method E --postsmooth 0.3",
         "--postsmooth: needs standard errors of both directions: give --boot N or --se-xy and "
         "--se-yx",
         "equate"},
        {rg + "--method E --postsmooth 0.3 --se-xy yctmath.dat",
         "--se-yx: --se-xy needs the standard errors of Y to X", "equate"},
        {rg + "--method E --postsmooth 0.3 --se-xy yctmath.dat --se-yx yctmath.dat --boot 10",
         "--se-xy: the standard errors come from --boot or from --se-xy and --se-yx, not both",
         "equate"},
        {rg + "--method E --postsmooth 0.3 --se-xy missing.dat --se-yx yctmath.dat",
         "--se-xy: cannot read 'missing.dat': No such file or directory", "equate"},
        {rg + "--method E --postsmooth 0.3 --boot 10 --prlow 101",
         "--prlow: 101 lies outside [0, 100]", "equate"},
        {rg + "--method E --postsmooth 0.3 --boot 10 --prlow 60 --prhigh 40",
         "--prhigh: must lie above --prlow", "equate"},
        {rg + "--method E --postsmooth 0.3 --boot 10 --postsmooth-detail 3",
         "--postsmooth-detail: 3 lies outside 0..2", "equate"},
        {"equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --format freq --xscale "
         "0..40 --yscale 1..41 --method E --postsmooth 0.3 --boot 10",
         "--yscale: postsmoothing needs forms whose scales share the lowest score and the "
         "increment",
         "equate"},
        {sg + "--postsmooth 0.3 --se-xy r.json --se-yx yctmath.dat",
         "--se-xy: cannot read 'r.json': No such file or directory", "equate", false},
        {rg + "--method E --threads 2", "--threads: used only with --boot", "equate"},
        {rg + "--method E --boot 10 --threads 0", "--threads: 0 lies outside 1..256", "equate"},
        {rg + "--method E --boot 10 --threads two",
         "--threads: expected a whole number, not 'two'", "equate"},
        // Kernel and continuized log-linear equating.
        {rg + "--method E --continuize kernel",
         "--continuize: continuizes log-linear fits: give --smooth loglinear", "equate"},
        {rg + "--method E --smooth loglinear --degrees 4 --continuize gauss",
         "--continuize: 'gauss' is not one of none, kernel, loglinear", "equate"},
        {rg + "--method E --smooth loglinear --degrees 4 --continuize kernel --boot 10",
         "--boot: the bootstrap does not replicate continuized equating", "equate"},
        {rg + "--method E --smooth loglinear --degrees 4 --continuize loglinear --postsmooth 0.2 "
              "--se-xy yctmath.dat --se-yx yctmath.dat",
         "--postsmooth: smooths equipercentile equivalents, not those of continuized "
         "distributions",
         "equate"},
        {cg + "--smooth loglinear --degrees 6 --continuize kernel --method mfe --rv1 0.7 --rv2 0.7",
         "--method: 'mfe' is not a method of --design cineg with --continuize kernel; choose fe, "
         "frequency-estimation, chained-equipercentile, chained, fe-chained, all, or a code E C H",
         "equate"},
        {cg + "--smooth loglinear --degrees 6 --continuize loglinear --method fe --densities",
         "--densities: synthetic densities belong to equipercentile equating, not to continuized "
         "distributions",
         "equate"},
        // irt-link.
        {"irt-link --y-items irt_items_y.dat",
         "--x-items: give the item parameter file of the new form X", "irt-link"},
        {"irt-link --x-items irt_items_x.dat --y-items irt_items_y.dat",
         "--common: give the file of the common items' ID pairs", "irt-link"},
        {"irt-link --x-items nothere.dat --y-items irt_items_y.dat --common irt_common_xy.dat",
         "--x-items: cannot read 'nothere.dat': No such file or directory", "irt-link"},
        {irt_link + "--x-theta irt_theta_x.dat",
         "--y-theta: give the ability distributions of both groups or of neither", "irt-link"},
        {irt_link + "--haebara",
         "--haebara: needs the ability distributions of both groups: give --x-theta and "
         "--y-theta",
         "irt-link"},
        {irt_link + theta + "--haebara-criterion old-scale",
         "--haebara-criterion: used only with --haebara", "irt-link"},
        {irt_link + theta + "--stocking-lord --stocking-lord-criterion old",
         "--stocking-lord-criterion: 'old' is not one of old-scale, new-scale, symmetric",
         "irt-link"},
        {irt_link + theta + "--stocking-lord --stocking-lord-standardize yes",
         "--stocking-lord-standardize: 'yes' is not one of on, off", "irt-link"},
        {irt_link + theta + "--haebara --haebara-start 1",
         "--haebara-start: give the starting slope and intercept A,B, not '1'", "irt-link"},
        {irt_link + theta + "--haebara --haebara-start 0,1",
         "--haebara-start: the starting slope A must be positive", "irt-link"},
        {irt_link + theta + "--haebara --haebara-start 1,b",
         "--haebara-start: expected a number, not 'b'", "irt-link"},
        {irt_link + theta + "--transform haebara",
         "--transform: the Haebara constants need --haebara",
         "irt-link"},
        {irt_link + theta + "--haebara --transform stocking-lord",
         "--transform: the Stocking-Lord constants need --stocking-lord", "irt-link"},
        {irt_link + "--transform ms",
         "--transform: 'ms' is not one of mean-sigma, mean-mean, haebara, stocking-lord, none "
         "(or a code MS, MM, HA, SL, NL)",
         "irt-link"},
        {irt_link + "--transform mean-mean --json irt_items_x.dat.ST",
         "--json: 'irt_items_x.dat.ST' is also the transformed file of --transform", "irt-link",
         false},
        {irt_link + theta + "--transform mean-mean --report irt_theta_x.dat.ST",
         "--report: 'irt_theta_x.dat.ST' is also the transformed file of --transform", "irt-link",
         false},
        {irt_link + "--stocking-lord-start 1,0",
         "--stocking-lord-start: used only with --stocking-lord",
         "irt-link"},
        // irt-equate.
        {"irt-equate --x-items irt_items_x.dat --method true",
         "--y-items: give the item parameter file of the old form Y", "irt-equate"},
        {irt, "--method: give the method: true, observed or both", "irt-equate"},
        {irt + "--method mixed",
         "--method: 'mixed' is not one of true, observed, both (or a code T, O, A)", "irt-equate"},
        {irt + "--method observed --x-theta irt_theta_x.dat",
         "--y-theta: observed-score equating needs the ability distributions of both groups",
         "irt-equate"},
        {irt + "--method true --x-theta irt_theta_x.dat",
         "--x-theta: used only with --method observed or both", "irt-equate"},
        {irt + "--method true --w1 0.5", "--w1: used only with --method observed or both",
         "irt-equate"},
        {irt + "--method both " + theta + "--w1 1.5", "--w1: 1.5 lies outside [0, 1]",
         "irt-equate"},
        {irt + "--method T --design ab", "--design: 'ab' is not one of rg, sg, cineg",
         "irt-equate"},
        {irt + "--method T --format freq", "--format: used only with --x-data", "irt-equate"},
        {irt + "--method T --x-data vetramathfreq.dat",
         "--format: give the kind of data file", "irt-equate"},
        {irt + "--method T --round", "--round: rounds the scale scores of --yct", "irt-equate"},
        {irt + "--method T --yct yctirt.dat --round 2",
         "--range: rounded scale scores need the lowest and highest, e.g. 1..36", "irt-equate"},
        {irt + "--method T --csv irt_items_y.dat",
         "--csv: 'irt_items_y.dat' is an input of this run", "irt-equate", false},
        {"describe vetramathfreq.dat --format freq", "--scale: give the score scale MIN..MAX[:INC]",
         "describe"},
        {"describe vetramathfreq.dat --format freq --scale 0..40 --scale2 0..12",
         "--scale2: only two variables (two --cols) have a second scale", "describe"},
        {"describe mondatx.dat --format fixed --fields 1,2,3 --scale 0..1",
         "--cols: give the one or two fields to read", "describe"},
        {"describe mondatx.dat --format fixed --fields 1,2 --cols 3 --scale 0..1",
         "--cols: there are only 2 fields in --fields", "describe"},
        {"describe vetramathxy.dat --format raw --cols 1,2 --scale 0..40 --scale2 0..40 --id X",
         "--id: give two letters such as X,V", "describe"},
        {"describe vetramathfreq.dat --format frq --scale 0..40",
         "--format: 'frq' is not one of freq, raw, fixed", "describe"},
    };
    // A failed expectation does not end the loop, so one run of the test shows every row whose
    // message or status has changed.
    for (const UsageCase& c : cases) {
        // Adds the command line to each failure message; the rows share the same checks and could
        // not be told apart otherwise.
        SCOPED_TRACE(c.args);
        // A new directory for each row, so a file left behind by one row cannot hide or cause a
        // failure in another.
        TempDir dir;
        // The inputs must exist and be readable, or a row would stop at a missing file and not at
        // the fault it is about.
        sl::testing::copy_sample_data();
        // Taken after the sample files are copied and before the run, so that any difference comes
        // from the program.
        const auto before = sl::testing::directory_files();
        // c.outputs is the flag of the row, and the plain name outputs is the string of options
        // defined above.
        const auto run = run_cli(c.outputs ? c.args + outputs : c.args);
        // Status 2 marks a wrong command line; errors found during the analysis give 1, as the
        // last test checks.
        EXPECT_EQ(run.status, 2);
        // The message belongs on standard error alone, so output piped to another program stays
        // empty.
        EXPECT_EQ(run.out, "");
        // *c.help is the first character, which is the null terminator for "". So "equate" points
        // to 'scorelink equate --help' and "" to 'scorelink --help'.
        const std::string help = *c.help ? std::string("scorelink ") + c.help + " --help"
                                         : std::string("scorelink --help");
        // Compared whole and with one newline at the end, so extra lines fail as well. For --frob
        // the text is: scorelink: unknown option '--frob' (see 'scorelink --help').
        EXPECT_EQ(run.err, "scorelink: " + c.message + " (see '" + help + "')\n");
        // No file may appear, be it one of the three outputs or a transformed .ST file of
        // irt-link.
        EXPECT_EQ(sl::testing::directory_files(), before);
    }
}

// Asks each subcommand for its help and looks up a table of options in it. The table is kept by
// hand: an option missing from it is not tested, so a new option needs a new row.
TEST(CliUsage, HelpListsEveryOptionWithItsMeaning)
{
    // No sample data is copied here, so the help must work without any input file.
    TempDir dir;
    // The general help has to name the four subcommands; their options are looked for in the help
    // of each one.
    const auto top = run_cli("--help");
    EXPECT_EQ(top.status, 0);
    for (const char* sub : {"describe", "equate", "irt-link", "irt-equate"})
        EXPECT_NE(top.out.find(sub), std::string::npos) << sub;

    // The result stays in a named variable, as the table below keeps a pointer to its text until
    // the end of the test. The same holds for the three runs that follow.
    const auto describe = run_cli("describe --help");
    EXPECT_EQ(describe.status, 0);
    const auto equate = run_cli("equate --help");
    EXPECT_EQ(equate.status, 0);
    const auto link_help = run_cli("irt-link --help");
    EXPECT_EQ(link_help.status, 0);
    // This local hides the command prefix irt of the file for the rest of the test.
    const auto irt = run_cli("irt-equate --help");
    EXPECT_EQ(irt.status, 0);
    // Pairs an option with the help text it must stand in; several subcommands have an option of
    // the same name, and each has to explain it.
    struct Listed {
        // A pointer, so that the long help text is not copied for every row.
        const std::string* help;
        // The option with its placeholder exactly as printed, so a change of FILE or of a list of
        // choices fails too.
        const char* option;
    };
    // A space at the end keeps a short name from matching a longer one: "--haebara " does not
    // match --haebara-start. It also requires something after the option on the same line. Rows
    // without that space, such as the long lists of choices, still match when the line ends right
    // after the option and its explanation stands on the next one.
    const Listed listed[] = {
        {&describe.out, "--format KIND "}, {&describe.out, "--cols C[,C] "},
        {&describe.out, "--fields A-B,... "}, {&describe.out, "--scale MIN..MAX[:INC] "},
        {&describe.out, "--scale2 MIN..MAX[:INC] "}, {&describe.out, "--id X[,V] "},
        {&describe.out, "--no-tables "}, {&describe.out, "--report FILE "},
        {&describe.out, "--json FILE "}, {&describe.out, "--csv FILE "},
        {&describe.out, "--title TEXT "}, {&equate.out, "--design rg|sg|cineg "},
        {&equate.out, "--x FILE "}, {&equate.out, "--y FILE "}, {&equate.out, "--xy FILE "},
        {&equate.out, "--xscale "}, {&equate.out, "--yscale "}, {&equate.out, "--vscale "},
        {&equate.out, "--method METHOD "}, {&equate.out, "--anchor internal|external "},
        {&equate.out, "--w1 W "}, {&equate.out, "--rv1 R|kr21|kr20 "},
        {&equate.out, "--rv2 R|kr21|kr20 "}, {&equate.out, "--anchor-items P,... "},
        {&equate.out, "--densities "}, {&equate.out, "--smooth none|betabin|loglinear"},
        {&equate.out, "--parameters 2|4 "}, {&equate.out, "--reliability RX[,RY] "},
        {&equate.out, "--degrees C[,C] "}, {&equate.out, "--cross U,V "},
        {&equate.out, "--design-matrix scaled|powers"}, {&equate.out, "--criterion C "},
        {&equate.out, "--criterion-type relative|absolute"},
        {&equate.out, "--criterion-on raw|design "}, {&equate.out, "--yct FILE "},
        {&equate.out, "--round DIGIT"}, {&equate.out, "--range LO..HI "},
        {&equate.out, "--boot N "}, {&equate.out, "--seed S "}, {&equate.out, "--bias "},
        {&equate.out, "--report FILE "}, {&equate.out, "--json FILE "},
        {&equate.out, "--csv FILE "}, {&equate.out, "--title TEXT "},
        {&equate.out, "--postsmooth S "}, {&equate.out, "--prlow PR "},
        {&equate.out, "--prhigh PR "}, {&equate.out, "--se-xy FILE "},
        {&equate.out, "--se-yx FILE "}, {&equate.out, "--postsmooth-detail 0|1|2 "},
        {&equate.out, "--threads N "}, {&equate.out, "--continuize none|kernel|loglinear"},
        {&link_help.out, "--x-items FILE "}, {&link_help.out, "--y-items FILE "},
        {&link_help.out, "--common FILE "}, {&link_help.out, "--x-theta FILE "},
        {&link_help.out, "--y-theta FILE "}, {&link_help.out, "--print-files "},
        {&link_help.out, "--haebara "},
        {&link_help.out, "--haebara-criterion old-scale|new-scale|symmetric"},
        {&link_help.out, "--haebara-standardize on|off"}, {&link_help.out, "--haebara-start A,B "},
        {&link_help.out, "--stocking-lord "},
        {&link_help.out, "--stocking-lord-criterion old-scale|new-scale|symmetric"},
        {&link_help.out, "--stocking-lord-standardize on|off"},
        {&link_help.out, "--stocking-lord-start A,B "}, {&link_help.out, "--transform METHOD "},
        {&link_help.out, "--report FILE "}, {&link_help.out, "--json FILE "},
        {&link_help.out, "--csv FILE "},
        {&link_help.out, "--title TEXT "},
        {&irt.out, "--x-items FILE "}, {&irt.out, "--y-items FILE "},
        {&irt.out, "--x-theta FILE "}, {&irt.out, "--y-theta FILE "},
        {&irt.out, "--x-data FILE "}, {&irt.out, "--format KIND "}, {&irt.out, "--cols C[,C] "},
        {&irt.out, "--fields A-B,... "}, {&irt.out, "--print-files "},
        {&irt.out, "--method true|observed|both"}, {&irt.out, "--w1 W "},
        {&irt.out, "--design rg|sg|cineg "}, {&irt.out, "--yct FILE "},
        {&irt.out, "--round DIGIT"}, {&irt.out, "--range LO..HI "},
        {&irt.out, "--report FILE "}, {&irt.out, "--json FILE "}, {&irt.out, "--csv FILE "},
        {&irt.out, "--title TEXT "},
    };
    for (const Listed& l : listed) {
        // The two spaces in front find the option at its entry in the list and pass over a mention
        // in running text, where one space or a quote comes before it.
        const std::size_t at = l.help->find(std::string("  ") + l.option);
        // Must stop the test on failure: with at equal to npos, the substr below would throw.
        ASSERT_NE(at, std::string::npos) << l.option;
        // The option's line (or the next, for long names) explains it.
        const std::size_t end = l.help->find('\n', l.help->find('\n', at) + 1);
        // If there is no second newline, end is npos and the length is very large; substr then
        // takes the text to its end.
        const std::string text = l.help->substr(at, end - at);
        // text also holds the two spaces in front, so at least 19 characters must follow the
        // option. "--title TEXT " has 13 characters, so its text needs 34 or more. An option
        // printed without an explanation can still reach this length through the line after it.
        EXPECT_GT(text.size(), std::strlen(l.option) + 20) << l.option;
    }
}

// These command lines are well formed and their files can be read, so the run gets past the checks
// of the first test and fails on the contents. All three outputs are requested each time, and none
// may remain, not even in part.
TEST(CliAnalysisErrors, Status1AndNoOutputFileLeft)
{
    // A row has no flag for the outputs, unlike UsageCase, because no command here names an output
    // of its own.
    struct Case {
        // May name the sample files and the small faulty files that the loop writes, which exist
        // for every row.
        std::string args;
        std::string message;  // in standard output (library) or standard error (program)
    };
    // A message may be just a part of what is printed, where the rest is not of interest. Two rows
    // rest on the sample data: anchor position 37 is the first column of the score field 37-38, so
    // kr20 finds the digit 2 where a 0 or 1 must stand, and the scale 0..30 is too short for the
    // scores in vetramathfreq.dat.
    const Case cases[] = {
        // Standard errors of postsmoothing: a line that is not two numbers, a
        // score out of order, too few lines.
        {rg + "--method E --postsmooth 0.3 --se-xy bad.dat --se-yx se41.dat",
         "scorelink: in 'bad.dat' (--se-xy), line 2: expected a score and its standard error, "
         "not '1 x'\n"},
        {rg + "--method E --postsmooth 0.3 --se-xy se41.dat --se-yx skip.dat",
         "scorelink: in 'skip.dat' (--se-yx), line 2: the score 2 is not the next score of the "
         "scale, 1\n"},
        {rg + "--method E --postsmooth 0.3 --se-xy se41.dat --se-yx short.dat",
         "scorelink: 'short.dat' (--se-yx) holds 2 standard errors; the scale has 41 scores\n"},
        {rg + "--method E --postsmooth 0.3 --se-xy se41.dat --se-yx negative.dat",
         "scorelink: in 'negative.dat' (--se-yx), line 1: the standard error must be a finite "
         "number, not below 0\n"},
        // A spline range of fewer than three scores: the library's message.
        {rg + "--method E --postsmooth 0.3 --se-xy se41.dat --se-yx se41.dat --prlow 50 "
              "--prhigh 50.5",
         "leave 0 score location(s) for the X-to-Y spline; at least three are needed"},
        // The library's IRT reader: a model token it does not know.
        {"irt-link --x-items badmodel.dat --y-items irt_items_y.dat --common irt_common_xy.dat",
         "Invalid value for type of IRT model"},
        // X's frequencies beyond the new form's raw-score scale.
        {"irt-equate --x-items irt_items_x.dat --y-items irt_items_y.dat --method true "
         "--x-data high.dat --format freq",
         "In file high.dat, there is at least one score > max\n"},
        // The library's reader ends the program: a score listed twice.
        {"equate --design rg --x twice.dat --y vetramathyfreq.dat --format freq --xscale 0..40 "
         "--method E",
         "\nError somewhere in ReadFdGet_USTATS()\n"},
        // A score above the scale given.
        {"equate --design rg --x vetramathfreq.dat --y vetramathyfreq.dat --format freq --xscale "
         "0..30 --method E",
         "In file vetramathfreq.dat, there is at least one score > max\n"},
        // A KR-21 estimate below 0: anchor scores 1 and 2 of 4 items vary
        // less than binomial scores would.
        {"equate --design cineg --x narrow.dat --y narrow.dat --format raw --xscale 0..8 --vscale "
         "0..4 --anchor internal --method mfe --rv1 kr21 --rv2 0.5",
         "scorelink: the kr21 estimate of the anchor reliability in population 1 is -3.66667, "
         "outside (0, 1]; give --rv1 as a number\n"},
        // A response that is not 0 or 1 at an anchor position.
        {"equate --design cineg --x mondatx.dat --y mondaty.dat --format fixed --fields "
         "37-38,39-40 --xscale 0..36 --vscale 0..12 --anchor internal --method mfe --rv1 kr20 "
         "--rv2 0.5 --anchor-items 36,37",
         "In file mondatx.dat, line 1: item 2 (positions 37-37) holds \"2\", which is not 0 or 1"},
    };
    // All the faulty files are written anew for each row, though a row reads one or two of them;
    // this keeps the table free of setup code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The file names in the rows have no directory, so every run works on the files of its own
        // temporary directory.
        TempDir dir;
        sl::testing::copy_sample_data();
        // Score 1 has two lines, with frequencies 7 and 3, and the reader accepts a score once.
        write_file("twice.dat", "0 5\n1 7\n1 3\n2 9\n");
        // The second column is the anchor: 1 and 2, four times each, with mean 1.5 and variance
        // 0.25. For 4 items KR-21 is 4/3 * (1 - 1.5 * 2.5 / (4 * 0.25)) = 4/3 * -2.75 = -3.66667,
        // the number in the expected message.
        write_file("narrow.dat", "3 1\n4 2\n3 1\n4 2\n3 1\n5 2\n4 1\n6 2\n");
        // The valid file of standard errors: one line for each score 0 to 40, so 41 lines to match
        // the scale of rg. Rows pair it with a faulty file, so that the fault lies in one
        // direction only.
        std::string se41;
        for (int i = 0; i <= 40; i++) se41 += std::to_string(i) + " 0.1\n";
        write_file("se41.dat", se41);
        write_file("bad.dat", "0 0.1\n1 x\n");
        write_file("skip.dat", "0 0.1\n2 0.1\n");
        // The empty line is not counted as a standard error and is not a fault either: three
        // lines, two values, and the message says 2.
        write_file("short.dat", "0 0.1\n\n1 0.1\n");
        // The score is right and the value is a number, so what fails is the rule that a standard
        // error is not below 0.
        write_file("negative.dat", "0 -0.1\n");
        // One item laid out like a three-parameter one, with the model name L4, which the reader
        // does not know.
        write_file("badmodel.dat", "1\n1 L4 2 0 1 1.7\n1 0 0.2\n");
        // The sample form X has raw scores 0 to 50. Score 10 is accepted and 51 lies one above the
        // maximum.
        write_file("high.dat", "10 3\n51 2\n");
        // Taken after the faulty files are written, so they belong to the expected listing.
        const auto before = sl::testing::directory_files();
        // outputs starts with a space, so it can follow any row directly.
        const auto run = run_cli(c.args + outputs);
        // Separates a failed analysis (1) from a wrong command line (2), so a script can tell them
        // apart.
        EXPECT_EQ(run.status, 1);
        // The two streams are joined because library messages and program messages go to different
        // ones; both are printed when the text is not found.
        EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
        // Also covers the .ST files of irt-link: the failing run must not add any file to the
        // directory.
        EXPECT_EQ(sl::testing::directory_files(), before);
    }
}
