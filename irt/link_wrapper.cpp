// The IRT scale transformation wrapper: reads the forms, common items and
// ability distributions, writes the report of the four methods, and writes
// and echoes the new form's items and ability distribution transformed to
// the old scale.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/support.hpp"
#include "irt/irt_detail.hpp"
#include "scorelink/core.hpp"
#include "scorelink/irt.hpp"

namespace scorelink {

namespace {

const char* const kSeparator = "------------------------------------------------\n";

// Ends the program when a written file could not be completed (full disk,
// write error), rather than leaving a truncated file behind as a success.
void close_written(std::FILE* f, const char* name)
{
    // The error flag has to be read before fclose, which ends the stream's life. fclose is tested
    // as well because it flushes the last buffered output and can fail even when every earlier
    // write succeeded.
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed)
        detail::fatal_format("The file %s could not be written completely", name);
}

// The labels follow how the criteria weight their two parts: 0 keeps just the old-scale part, 1
// just the new-scale part, and any other value, not only 2, uses both.
const char* sym_label(int sym)
{
    if (sym == 0) return "old_scale";
    if (sym == 1) return "new_scale";
    return "symmetric";
}

void print_options(std::FILE* fp, const char* method, int sym, int standardize, double a0,
                   double b0)
{
    std::fprintf(fp, "%s symmetric option = %s\n", method, sym_label(sym));
    std::fprintf(fp, "%s function standardization option = %s\n", method,
                 standardize != 0 ? "on" : "off");
    std::fprintf(fp, "%s starting value for slope (A) = %9.5f\n", method, a0);
    std::fprintf(fp, "%s starting value for intercept (B) = %9.5f\n\n", method, b0);
}

// Copies a written file into the report after its first line (the count),
// two physical lines at a time: the pair is joined by `joiner` in place of
// the first line's end. A last line without a partner is written alone.
// Lines of any length are read whole.
void echo_file(std::FILE* fp, const char* name, char joiner)
{
    // The file is read back by name, so its writer must have closed it first; otherwise buffered
    // lines could be absent from the echo.
    std::FILE* in = std::fopen(name, "r");
    if (!in) detail::fatal_format("The file %s cannot be opened again for the report", name);
    std::string first, second;
    if (detail::read_line(in, first)) {
        while (detail::read_line(in, first)) {
            if (detail::read_line(in, second))
                std::fprintf(fp, "%s%c%s\n", first.c_str(), joiner, second.c_str());
            else
                std::fprintf(fp, "%s\n", first.c_str());
        }
    }
    std::fclose(in);
}

// One transformed file in the report: its heading, its echo, the separator.
void print_transformed(std::FILE* fp, const char* heading, const char* method, const char* name,
                       char joiner)
{
    // The heading itself is the format string, so it must hold exactly two %s, the method first
    // and the file name second.
    std::fprintf(fp, heading, method, name);
    echo_file(fp, name, joiner);
    std::fprintf(fp, "%s", kSeparator);
}

}  // namespace

// Abilities move to A theta + B, so slopes are divided by A and locations become A b + B, which
// leaves a (theta - b) unchanged. With A = 2 and B = 1, a = 1 and b = 0.5 become 0.5 and 2, theta
// = 1 becomes 3, and both products are 0.5. A must not be 0. Items and points are counted from 1,
// and a null DistNewFileST skips the distribution.
void write_st_files(const char* ItemNewFileST, const char* DistNewFileST, double A, double B,
                    const IRT_ITEM* NewItems, const IRT_FORMS* StInfo)
{
    std::FILE* f = std::fopen(ItemNewFileST, "w");
    if (!f) fatal_exit("can't open output file for the transformed item parameters\n");
    std::fprintf(f, "%d\n", StInfo->n_new_items);
    for (int i = 1; i <= StInfo->n_new_items; i++) {
        const IRT_ITEM& it = NewItems[i];
        const int ncat = it.ncat;
        std::fprintf(f, "%3d", it.id);
        // Continues the line begun by the id with the model, the category count and the scores of
        // categories 1 to ncat. The caller must still add D and the line end.
        auto model_and_scoring = [&](const char* model) {
            std::fprintf(f, "  %s %d", model, ncat);
            for (int k = 1; k <= ncat; k++) std::fprintf(f, " %g", it.scoring[k]);
        };
        switch (it.model) {
            case IRT_MODEL_L3:
                // An L3 item is always written with two categories scored 0 and 1; its parameters
                // sit at index 2, the upper category.
                std::fprintf(f, "  L3 2 0 1");
                std::fprintf(f, " %g\n", it.D);
                std::fprintf(f, " %9.5f", it.a[2] / A);
                std::fprintf(f, " %9.5f", A * it.b[2] + B);
                // The lower asymptote is a probability, not a point on the ability scale, so it is
                // copied unchanged.
                std::fprintf(f, " %9.5f", it.c[2]);
                break;
            case IRT_MODEL_GR:
                model_and_scoring("GR");
                std::fprintf(f, " %g\n", it.D);
                std::fprintf(f, " %9.5f", it.a[2] / A);
                for (int j = 2; j <= ncat; j++) {
                    // The slope takes the first place on the line, so a and b[2..10] make ten
                    // values and the break comes before b[11], then before b[21].
                    if (j % 10 == 1) std::fprintf(f, "\n");
                    std::fprintf(f, " %9.5f", A * it.b[j] + B);
                }
                break;
            case IRT_MODEL_PC:
                model_and_scoring("PC");
                std::fprintf(f, " %g\n", it.D);
                std::fprintf(f, " %9.5f", it.a[2] / A);
                // The location b[0] takes both A and B, while the d values below are scaled by A
                // alone: they act as distances on the ability scale, and a shift leaves distances
                // as they are.
                std::fprintf(f, " %9.5f", A * it.b[0] + B);
                for (int j = 1; j <= ncat; j++) {
                    // Slope and location already fill two places, so the first line ends after
                    // d[8], and j = 9 gives 11 % 10 == 1.
                    if ((j + 2) % 10 == 1) std::fprintf(f, "\n");
                    std::fprintf(f, " %9.5f", A * it.d[j]);
                }
                break;
            default:  // NR
                model_and_scoring("NR");
                // The NR exponent is a theta + c without D, so a constant is written here and it.D
                // is not consulted.
                std::fprintf(f, " 1.0\n");
                for (int j = 1; j <= ncat; j++) {
                    // j = 1 also satisfies the modulo test, but the line has just been ended;
                    // without the guard a blank line would precede the slopes.
                    if (j > 1 && j % 10 == 1) std::fprintf(f, "\n");
                    std::fprintf(f, " %9.5f", it.a[j] / A);
                }
                for (int j = 1; j <= ncat; j++) {
                    // Here the break at j = 1 is wanted: it puts the intercepts on a line of their
                    // own after the slopes.
                    if (j % 10 == 1) std::fprintf(f, "\n");
                    // Putting theta = (theta* - B) / A into a theta + c gives slope a / A and
                    // intercept c - (B / A) a. With A = 2, B = 1, a = 1 and c = 0.5 these are 0.5
                    // and 0; theta = 1 maps to 3, and both forms give 1.5.
                    std::fprintf(f, " %9.5f", it.c[j] - (B / A) * it.a[j]);
                }
                break;
        }
        std::fprintf(f, "\n");
    }
    close_written(f, ItemNewFileST);

    if (!DistNewFileST) return;
    f = std::fopen(DistNewFileST, "w");
    if (!f)
        fatal_exit("can't open output file for the transformed distribution for the new group\n");
    std::fprintf(f, "%d\n", StInfo->n_new_theta);
    for (int i = 1; i <= StInfo->n_new_theta; i++) {
        // Only the point moves; its weight is written as read, since a change of scale does not
        // alter how much of the group sits there.
        std::fprintf(f, "%E", A * StInfo->new_theta[i] + B);
        std::fprintf(f, "   %E\n", StInfo->new_weight[i]);
    }
    close_written(f, DistNewFileST);
}

// The mean/sigma and mean/mean results are computed on every run, the two criteria only when ha or
// sl is exactly 1. st picks the result used for the transformed files: MS, MM, HA or SL, or NL for
// none.
void Wrapper_IrtLink(std::FILE* fp, const char* title, const char* ItemNewFile,
                     const char* ItemOldFile, const char* ItemCommonFile, const char* DistNewFile,
                     const char* DistOldFile, int ha, int ha_sym, int ha_std, double ha_a0,
                     double ha_b0, int sl, int sl_sym, int sl_std, double sl_a0, double sl_b0,
                     const char* st, int print_files)
{
    // One structure collects the counts and distributions from all the readers and is then handed
    // to every method, so it must outlive the link state that points to it.
    IRT_FORMS StInfo;

    // 1-2. Input.
    std::vector<IRT_ITEM> NewItems =
        detail::read_items(ItemNewFile, "new", "can't open file for new form items \n", &StInfo);
    std::vector<IRT_ITEM> OldItems =
        detail::read_items(ItemOldFile, "old", "can't open file for old form items \n", &StInfo);
    std::vector<IRT_PAIR> pairs;
    {
        const detail::File f =
            detail::open_input(ItemCommonFile, "can't open file for common items\n");
        // Both item sets must be loaded by now, because the pairs are built from them.
        pairs = ItemPairsRead(f.get(), NewItems.data(), OldItems.data(), &StInfo, ItemCommonFile);
    }

    // Both distributions are needed together: if just one is named, it is neither read nor listed,
    // and the run counts as having none.
    const bool dists = !detail::is_null_name(DistNewFile) && !detail::is_null_name(DistOldFile);
    if (dists) {
        detail::read_theta(DistNewFile, "new",
                           "can't open file for new form ability distribution \n", &StInfo);
        detail::read_theta(DistOldFile, "old",
                           "can't open file for old form ability distribution \n", &StInfo);
    }

    // 3. Heading.
    detail::print_title(fp, title);
    std::fprintf(fp, "IRT Scale Transformation\n\n");
    std::fprintf(fp, "Input files:\n\n");
    detail::print_input_file(fp, "   %s (item parameters for new form X)\n", ItemNewFile,
                             print_files);
    detail::print_input_file(fp, "   %s (item parameters for new form Y)\n", ItemOldFile,
                             print_files);
    detail::print_input_file(fp, "   %s (pairs of ID's for common items)\n", ItemCommonFile,
                             print_files);
    if (dists) {
        detail::print_input_file(fp, "   %s (ability distribution for new form X)\n", DistNewFile,
                                 print_files);
        detail::print_input_file(fp, "   %s (ability distribution for old form Y)\n\n", DistOldFile,
                                 print_files);
    }
    if (ha == 1) print_options(fp, "Haebara", ha_sym, ha_std, ha_a0, ha_b0);
    if (sl == 1) print_options(fp, "Stocking-Lord", sl_sym, sl_std, sl_a0, sl_b0);

    // 4. Results table.
    std::fprintf(fp, "%s", kSeparator);
    std::fprintf(fp, "                         A=slope     B=intercept\n");
    // The zeros only mark results that were not computed. The ha and sl checks before the files
    // are written keep a slope of 0 from being used as a divisor.
    double MSa, MSb, MMa, MMb, HAa = 0.0, HAb = 0.0, SLa = 0.0, SLb = 0.0;
    // Without common items this gives A = 1 and B = 0; if the new form's locations have no spread,
    // it ends the program.
    StMeanSigma(&StInfo, pairs.data(), &MSa, &MSb);
    std::fprintf(fp, "Mean/Sigma Method:    %10.5f      %10.5f\n", MSa, MSb);
    StMeanMean(&StInfo, pairs.data(), &MMa, &MMb);
    std::fprintf(fp, "Mean/Mean Method:     %10.5f      %10.5f\n", MMa, MMb);
    // The last method to print closes the table, so exactly one separator follows it whichever of
    // ha and sl are set.
    if (ha != 1 && sl != 1) std::fprintf(fp, "%s", kSeparator);
    // The report calls standardization "on" for any non-zero option, so the
    // methods are run with exactly that setting.
    if (ha == 1) {
        // The criteria sum over the ability points of the groups, so they cannot be run without
        // the distributions.
        if (!dists)
            fatal_exit(
                "Haebara results cannot be computed because at least\none of the ability "
                "distribution files is not present");
        // The criteria keep pointers to StInfo and pairs after this returns, so neither may be
        // released or resized before the state is replaced or cleared.
        link_haebara(&StInfo, pairs.data(), ha_sym, ha_std != 0 ? 1 : 0, ha_a0, ha_b0, &HAa, &HAb);
        std::fprintf(fp, "Haebara Method:       %10.5f      %10.5f\n", HAa, HAb);
        if (sl != 1) std::fprintf(fp, "%s", kSeparator);
    }
    if (sl == 1) {
        if (!dists)
            fatal_exit(
                "Stocking-Lord results cannot be computed because at least\none of the "
                "ability distribution files is not present");
        // This run sets up the link state afresh and starts from its own sl_a0 and sl_b0, not from
        // the Haebara solution.
        link_stocking_lord(&StInfo, pairs.data(), sl_sym, sl_std != 0 ? 1 : 0, sl_a0, sl_b0, &SLa,
                           &SLb);
        std::fprintf(fp, "Stocking-Lord Method: %10.5f      %10.5f\n", SLa, SLb);
        std::fprintf(fp, "%s", kSeparator);
    }

    // 5. Transformed files.
    if (std::strcmp(st, "NL") != 0) {
        const std::string ItemNewFileST = std::string(ItemNewFile) + ".ST";
        // The name is tested first because DistNewFile may be null, which std::string cannot be
        // built from.
        const std::string DistNewFileST = dists ? std::string(DistNewFile) + ".ST" : std::string();
        // These stay unset until a branch below fills all three; the other paths end the program.
        double A, B;
        const char* name;
        if (std::strcmp(st, "MS") == 0) {
            A = MSa, B = MSb, name = "Mean/Sigma";
        } else if (std::strcmp(st, "MM") == 0) {
            A = MMa, B = MMb, name = "Mean/Mean";
        } else if (std::strcmp(st, "HA") == 0) {
            if (ha != 1)
                fatal_exit(
                    "The new form cannot be transformed by the Haebara method: it was not "
                    "run (ha is not 1)");
            A = HAa, B = HAb, name = "Haebara";
        } else if (std::strcmp(st, "SL") == 0) {
            if (sl != 1)
                fatal_exit(
                    "The new form cannot be transformed by the Stocking-Lord method: it "
                    "was not run (sl is not 1)");
            A = SLa, B = SLb, name = "Stocking-Lord";
        } else {
            fatal_exit("invalid scale transformation method");
        }
        // Without ability distributions only the item file is written.
        write_st_files(ItemNewFileST.c_str(), dists ? DistNewFileST.c_str() : nullptr, A, B,
                       NewItems.data(), &StInfo);
        // The tab puts an item's heading line and its parameter line side by side in one report
        // row when the item takes just two lines.
        print_transformed(fp,
                          "\nTransformed Item Paramter Estimates for New Form\nBased on %s "
                          "Method\nResults stored in file named: %s\n\n",
                          name, ItemNewFileST.c_str(), '\t');
        // Joining with a line end keeps the distribution at one point per line, as in its file.
        if (dists)
            print_transformed(fp,
                              "\nTransformed Ability distribution for New Group\nBased on %s "
                              "Method\nResults stored in file named: %s\n\n",
                              name, DistNewFileST.c_str(), '\n');
    }

    // 6. Release (the criteria's inputs first: they point into what is released).
    detail::clear_link_state();
    ItemPairsFree(&pairs, &StInfo);
    ItemInfoFree(&NewItems, "new", &StInfo);
    ItemInfoFree(&OldItems, "old", &StInfo);
    if (dists) ThetaInfoFree(&StInfo);
}

}  // namespace scorelink
