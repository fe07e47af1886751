// Reports of bootstrap standard errors.
#include "core/support.hpp"
#include "scorelink/boot.hpp"

namespace scorelink {

namespace {

// Describes one table for print_se_block, so raw, unrounded and rounded scores share the same
// printing code. It holds borrowed pointers only: the matrices and the vector belong to the
// caller's result records and must outlive the call.
struct SeBlock {
    const Matrix<double>* values;  // actual-data scores [nmeth][ncat]
    // Passed to fprintf with one double. Both formats are 14 characters wide; with the 12 of the
    // standard error they fill the 26-character column the headings assume.
    const char* value_fmt;         // "  %12.5f" or "  %12.0f"
    const Matrix<double>* bse;
    const std::vector<double>* ave;
    const Matrix<double>* mean;
    const char* column;            // "eraw", "essu" or "essr"
    int rule;                      // dashes after each rule's line end
};

// Breaks the line before the dashes but not after them, so whatever is printed next has to begin
// with its own newline.
void rule(std::FILE* fp, int width)
{
    std::fprintf(fp, "\n");
    detail::print_chars(fp, '-', width);
}

// Method headings, one row per X location with the score, its frequency, the
// actual-data value and its standard error, the average standard errors and,
// with show_bias, the actual-data values minus the bootstrap means.
void print_se_block(std::FILE* fp, const INALL* inall, const SeBlock& b, int show_bias)
{
    const int m = inall->nmeth;
    std::fprintf(fp, "                   ");
    for (int k = 0; k < m; k++) std::fprintf(fp, "     Method %d:  %s", k, inall->names[k]);
    std::fprintf(fp, "\n                   ");
    for (int k = 0; k < m; k++) std::fprintf(fp, "  ------------------------");
    std::fprintf(fp, "\n   Score (x)  fd(x)");
    for (int k = 0; k < m; k++) std::fprintf(fp, "          %s         bse", b.column);
    std::fprintf(fp, "\n");

    // The index of the top score, not a count: the loops include it, so the matrices need last + 1
    // columns, which the callers check as ncat.
    const int last = score_index(inall->max, inall->min, inall->inc);
    for (int i = 0; i <= last; i++) {
        std::fprintf(fp, "\n%12.5f", index_score(i, inall->min, inall->inc));
        std::fprintf(fp, "%7d", inall->xfd[i]);
        for (int k = 0; k < m; k++) {
            std::fprintf(fp, b.value_fmt, (*b.values)[k][i]);
            // A zero here need not mean no variation: the bootstrap stores 0 for any variance not
            // above 0.00001. A variance of 0.000004 prints as *** rather than 0.00200, yet for raw
            // scores it still enters the average below.
            if ((*b.bse)[k][i] > 0.0)
                std::fprintf(fp, "%12.5f", (*b.bse)[k][i]);
            else
                std::fprintf(fp, "         ***");
        }
    }

    std::fprintf(fp, "\n\n    Ave. bse       ");
    for (int k = 0; k < m; k++) {
        std::fprintf(fp, "              ");
        std::fprintf(fp, "%12.5f", (*b.ave)[k]);
    }
    rule(fp, b.rule);
    std::fprintf(fp, "\n *** means bse = 0");
    rule(fp, b.rule);

    // Only the value 1 asks for the second table; any other nonzero value is treated as no.
    if (show_bias != 1) return;
    std::fprintf(fp, "\n\n   Score (x)  fd(x)");
    for (int k = 0; k < m; k++) std::fprintf(fp, "     %s-mean            ", b.column);
    std::fprintf(fp, "\n");
    for (int i = 0; i <= last; i++) {
        std::fprintf(fp, "\n%12.5f", index_score(i, inall->min, inall->inc));
        std::fprintf(fp, "%7d", inall->xfd[i]);
        for (int k = 0; k < m; k++) {
            // Actual minus mean, so 12.5 against a bootstrap mean of 12.75 prints -0.25000. Five
            // decimals are kept even for rounded scores, because their mean is usually fractional.
            std::fprintf(fp, "  %12.5f", (*b.values)[k][i] - (*b.mean)[k][i]);
            detail::print_chars(fp, ' ', 12);
        }
    }
}

// The checks of both reports before anything is written: settings with X
// frequencies and bootstrap results of their methods and X scale.
void check_settings(const char* who, std::FILE* fp, const INALL* inall)
{
    detail::require_output(who, fp);
    detail::require_equating_settings(who, inall, true);
    // The bootstrap sets nboot when it starts, so this shows only that one was begun with these
    // settings; the callers still check the shapes of the records they print.
    if (inall->nboot < 2)
        detail::fatal_format(
            "\n%s: the settings hold no bootstrap of at least 2 replications "
            "(nboot = %d); Wrapper_BootLoop runs it",
            who, inall->nboot);
}

// Must not return: the callers go straight on to index the matrices they have just found to be
// misshapen.
void no_results(const char* who, const char* record)
{
    detail::fatal_format(
        "\n%s: %s holds no bootstrap results for these settings; "
        "Wrapper_BootLoop fills it",
        who, record);
}

}  // namespace

// Here r has to be the actual-data results, since the bootstrap means are subtracted from it. The
// checks compare shapes only and cannot tell a record from another equating of the same size.
void Print_BootRawSE(std::FILE* fp, const char* title, const INALL* inall,
                     const RAWEQ_RESULTS* r, const BOOT_RAW_SE* braw, int show_bias)
{
    const char* who = "Print_BootRawSE";
    check_settings(who, fp, inall);
    detail::require_pointer(who, "r", r);
    detail::require_pointer(who, "braw", braw);
    const int nmeth = inall->nmeth, ncat = nscores(inall->max, inall->min, inall->inc);
    if (!detail::shaped(r->eraw, nmeth, ncat))
        detail::fatal_format(
            "\n%s: the results record r holds %d x %d equated scores, but the "
            "settings are for %d method(s) x %d score(s)",
            who, r->eraw.rows(), r->eraw.cols(), nmeth, ncat);
    if (!detail::shaped(braw->mean, nmeth, ncat) || !detail::shaped(braw->bse, nmeth, ncat) ||
        braw->ave_bse.size() != static_cast<std::size_t>(nmeth))
        no_results(who, "braw");
    detail::print_title(fp, title);
    std::fprintf(fp, "Bootstrap standard errors for raw scores\n\n");
    std::fprintf(fp, "Number of bootstrap replications = %d\n\n", inall->nboot);
    // 19 characters for the score and frequency plus 26 for each method: two methods give a rule
    // of 71 dashes.
    const SeBlock block{&r->eraw, "  %12.5f", &braw->bse, &braw->ave_bse, &braw->mean, "eraw",
                        inall->nmeth * 26 + 19};
    print_se_block(fp, inall, block, show_bias);
    // The bias table ends without a rule, whereas the standard error table has already drawn its
    // own.
    if (show_bias == 1) rule(fp, block.rule);
}

void Print_BootSSSE(std::FILE* fp, const char* title, const INALL* inall,
                    const SSEQ_RESULTS* s, const BOOT_SS_SE* bss, int show_bias)
{
    const char* who = "Print_BootSSSE";
    check_settings(who, fp, inall);
    detail::require_pointer(who, "s", s);
    detail::require_pointer(who, "bss", bss);
    const int nmeth = inall->nmeth, ncat = nscores(inall->max, inall->min, inall->inc);
    if (!detail::shaped(s->essu, nmeth, ncat) || !detail::shaped(s->essr, nmeth, ncat))
        detail::fatal_format(
            "\n%s: the scale-score record s holds no scale scores of these "
            "settings; Wrapper_ESS fills it",
            who);
    const std::size_t m = static_cast<std::size_t>(nmeth);
    // The rounded results matter only when ss_digit is above 0; otherwise the bootstrap leaves
    // their sums at zero and they are not printed.
    if (!detail::shaped(bss->meanu, nmeth, ncat) || !detail::shaped(bss->bseu, nmeth, ncat) ||
        bss->ave_bseu.size() != m ||
        (inall->ss_digit > 0 &&
         (!detail::shaped(bss->meanr, nmeth, ncat) || !detail::shaped(bss->bser, nmeth, ncat) ||
          bss->ave_bser.size() != m)))
        no_results(who, "bss");
    // Only addresses are taken here, so the rounded entry can be built even when nblocks leaves it
    // unused. The rule width is fixed, not derived from the number of methods as in the raw
    // report.
    const SeBlock blocks[2] = {
        {&s->essu, "  %12.5f", &bss->bseu, &bss->ave_bseu, &bss->meanu, "essu", 121},
        {&s->essr, "  %12.0f", &bss->bser, &bss->ave_bser, &bss->meanr, "essr", 121},
    };
    const char* kinds[2] = {"unrounded", "rounded"};
    const int nblocks = inall->ss_digit > 0 ? 2 : 1;
    for (int b = 0; b < nblocks; b++) {
        detail::print_title(fp, title);
        std::fprintf(fp, "Bootstrap standard errors for %s scale scores\n\n", kinds[b]);
        std::fprintf(fp, "Number of bootstrap replications = %d\n\n", inall->nboot);
        std::fprintf(fp, "Name of file containing conversion table for Y: %s\n\n",
                     inall->yct_file.c_str());
        print_se_block(fp, inall, blocks[b], show_bias);
        rule(fp, 121);
    }
}

}  // namespace scorelink
