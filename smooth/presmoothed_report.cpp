// Reports of equipercentile equating with presmoothed distributions, and the
// layouts of equating with log-linear fits that other families share.
#include <cstdio>

#include "scorelink/smooth/presmoothed.hpp"
#include "smooth/loglinear_report.hpp"
#include "smooth/support.hpp"

namespace scorelink {

namespace {

// The checks of a presmoothed equating's report before anything is
// written: the settings of its wrapper (design, smoothing 'B' or 'L') and
// results of their method count and X scale.
void check_report(const char* who, std::FILE* fp, const INALL* inall, char design, char smooth,
                  const char* wrapper, const RAWEQ_RESULTS* r)
{
    // The settings are checked before the results, whose check relies on inall. All of this
    // happens before the first print, so a rejected call leaves no partial report.
    detail::require_output(who, fp);
    detail::require_report_settings(who, inall, design, smooth, wrapper);
    detail::require_equated_scores(who, inall, r);
}

// The model is read from the fit itself: lordk above 0 adds the word "compound", and any other
// value leaves it out. With nparm = 4 and lordk = 1 the line reads "4-parameter beta with compound
// binomial error model".
void beta_binomial_model(std::FILE* fp, const BB_FIT* bb)
{
    std::fprintf(fp, "\n   %1d-parameter beta with ", bb->nparm);
    std::fprintf(fp, "%s binomial error model", bb->lordk > 0 ? "compound" : "");
}

}  // namespace

namespace detail {

// Both cases fill two characters and the terminator, so the caller must supply room for three, and
// labels take the same width in a line whichever anchor is used.
void anchor_label(char id, bool internal, char label[3])
{
    label[0] = internal ? id : ' ';
    label[1] = internal ? '\'' : id;
    label[2] = '\0';
}

void print_rg_loglinear_report(std::FILE* fp, const char* title, const char* design_line,
                               const INALL* inall, const RAWEQ_RESULTS* r)
{
    // The pointers are checked here as well as in the public functions, because other reports call
    // this layout directly with their own title lines. The text in who stands in for a function
    // name in the messages.
    const char* who = "the random-groups log-linear report";
    require_output(who, fp);
    require_pointer(who, "inall", inall);
    require_pointer(who, "the settings' x", inall->x);
    require_pointer(who, "the settings' y", inall->y);
    require_pointer(who, "the settings' ullx", inall->ullx);
    require_pointer(who, "the settings' ully", inall->ully);
    // The identifiers come from the records, so the headings and the table name the forms by the
    // same letters.
    const char xid = inall->x->varid, yid = inall->y->varid;
    print_title_and_replication(fp, title, inall->bootrep);
    // The line is written with fputs and not used as a format, so a percent sign in a caller's
    // text is printed as it stands. The next print begins with two line breaks, so the text should
    // not end with its own.
    std::fputs(design_line, fp);
    std::fprintf(fp, "\n\nLog-Linear Smoothing for new form %c: ", xid);
    std::fprintf(fp, "\n   number of degrees of smoothing = %2d", inall->ullx->c);
    std::fprintf(fp, "\nLog-Linear Smoothing for old form %c: ", yid);
    std::fprintf(fp, "\n   number of degrees of smoothing = %2d", inall->ully->c);
    std::fprintf(fp, "\n\nInput file for new form %c: %s\n", xid, inall->xfile.c_str());
    std::fprintf(fp, "Input file for old form %c: %s\n\n", yid, inall->yfile.c_str());
    print_ruled_table(fp, 30, inall, r, xid, false, 63);
}

// The title and the replication line are printed by separate calls because the input file name
// goes between them. All counts and degrees are read from the stored fit; only the identifiers and
// the file name come from the record.
void print_sg_loglinear_report(std::FILE* fp, const char* title, const char* design_line,
                               const INALL* inall, const RAWEQ_RESULTS* r)
{
    const char* who = "the single-group log-linear report";
    require_output(who, fp);
    require_pointer(who, "inall", inall);
    require_pointer(who, "the settings' xy", inall->xy);
    require_pointer(who, "the settings' bllxy", inall->bllxy);
    const BSTATS* xy = inall->xy;
    const BLL_FIT* bll = inall->bllxy;
    print_title(fp, title);
    std::fprintf(fp, "Input filename:  %s\n\n", xy->filename.c_str());
    print_replication(fp, inall->bootrep);
    // The next print starts without a line break, so this layout needs a design_line that ends
    // with its own blank line, unlike the random-groups one.
    std::fputs(design_line, fp);
    std::fprintf(fp, "Bivariate Log-Linear Smoothing using the Multinomial Model\n\n");
    std::fprintf(fp, "Number of score categories for %c  = %d\n", xy->varid1, bll->nsu);
    std::fprintf(fp, "Number of score categories for %c  = %d\n", xy->varid2, bll->nsv);
    std::fprintf(fp, " Total number of score categories = %d\n\n", bll->ns);
    std::fprintf(fp, "Number of persons (i.e., total of frequencies) = %7d\n\n", bll->n);
    std::fprintf(fp, "Polynomial degree for %c = %d\n", xy->varid1, bll->cu);
    std::fprintf(fp, "Polynomial degree for %c = %d\n", xy->varid2, bll->cv);
    std::fprintf(fp, "Number of cross-products = %d\n", bll->cuv);
    // With no cross products the heading is left out too, so it never stands over an empty list.
    if (bll->cuv > 0) {
        std::fprintf(fp, "Cross-Product moments: ");
        // Each term takes both identifiers with their powers, then one closing character: for x
        // and y with powers 1 and 2 it is "(x1,y2)".
        print_cross_products(fp, "  (%c%d,%c%d)%c", xy->varid1, xy->varid2, bll);
    }
    std::fprintf(fp, "\n\n");
    print_ruled_table(fp, 30, inall, r, xy->varid1, false, 63);
}

void print_cineg_variables(std::FILE* fp, const INALL* inall)
{
    // The records are used without a check here; a caller must have made sure that inall, xv and
    // yv are set, as print_cineg_loglinear_report does.
    const BSTATS* xv = inall->xv;
    const BSTATS* yv = inall->yv;
    // Each record has its own identifier for the anchor, so the two populations may show different
    // letters for it.
    const char x = xv->varid1, v = xv->varid2, y = yv->varid1, v2 = yv->varid2;
    std::fprintf(fp, "Input file for %c%c and pop 1: %s\n", x, v, inall->xfile.c_str());
    std::fprintf(fp, "Input file for %c%c and pop 2: %s\n\n", y, v2, inall->yfile.c_str());
    // With an internal anchor the total score contains the common items, so the note needs three
    // names for each form: total, non-common and common. With x and v it says that x = x' + v.
    if (inall->anchor == 1) {
        char u[3], w[3];
        anchor_label(x, true, u);
        anchor_label(y, true, w);
        // Each form takes nine arguments, the sequence total, non-common, common three times over.
        // The totals and anchors are characters and the non-common labels are strings, so a
        // changed order would break the match with %c and %s.
        std::fprintf(fp,
                     "NOTE: In this output:\n"
                     "(1) variables for new form and pop 1 are identified as\n"
                     "    %c, %s, and %c, where %c = %s + %c; i.e., %c is the \n"
                     "    total score, %s is the non-common-item score, and\n"
                     "    %c is the common-item score; and\n"
                     "(2) variables for old form and pop 2 are identified as\n"
                     "    %c, %s, and %c, where %c = %s + %c; i.e., %c is the \n"
                     "    total score, %s is the non-common-item score, and\n"
                     "    %c is the common-item score.\n\n",
                     x, u, v, x, u, v, x, u, v, y, w, v2, y, w, v2, y, w, v2);
    } else {
        // An external anchor is not part of the total, so two names for each form are enough and
        // no label is built.
        std::fprintf(fp,
                     "NOTE: In this output:\n"
                     "(1) variables for new form and pop 1 are identified as\n"
                     "    %c and %c, where %c does not include %c;\n"
                     "(2) variables for old form and pop 2 are identified as\n"
                     "    %c and %c, where %c does not include %c.\n\n",
                     x, v, x, v, y, v2, y, v2);
    }
}

void print_cineg_populations(std::FILE* fp, const INALL* inall)
{
    struct Population {
        const char* lead;
        const BSTATS* stats;
        const BLL_FIT* fit;
    };
    // The lead text puts blank lines before the second population only, which lets one loop body
    // print both. The fits are used without a check, so the caller must have tested them.
    const Population pops[2] = {{"", inall->xv, inall->bllxv}, {"\n\n", inall->yv, inall->bllyv}};
    for (const Population& p : pops) {
        const char id = p.stats->varid1, anchor_id = p.stats->varid2;
        char label[3];
        anchor_label(id, inall->anchor == 1, label);
        std::fprintf(fp, "%sNumber of persons for %c = %7d\n\n", p.lead, id, p.fit->n);
        std::fprintf(fp, "Number of score categories for %c = %d\n", id, p.fit->nsx);
        std::fprintf(fp, "Number of score categories for %c = %d\n", anchor_id, p.fit->nsv);
        // The degree cu is printed under the label and not under the total's identifier: for an
        // internal anchor the line names x', while the category count nsx above names x.
        std::fprintf(fp, "Polynomial degree for %s = %d\n", label, p.fit->cu);
        std::fprintf(fp, "Polynomial degree for %c = %d\n", anchor_id, p.fit->cv);
        std::fprintf(fp, "Number of cross-products %s%c = %d\n", label, anchor_id, p.fit->cuv);
        if (p.fit->cuv > 0) {
            std::fprintf(fp, "  Cross-Product moments: ");
            // The first conversion is %s here, not %c as in the single-group report, because the
            // label is a string.
            print_cross_products(fp, "  (%s%d,%c%d)%c", label, anchor_id, p.fit);
        }
    }
}

void print_cineg_loglinear_report(std::FILE* fp, const char* title, const char* line_format,
                                  CinegFamily family, const INALL* inall, const RAWEQ_RESULTS* r)
{
    const char* who = "CINEG log-linear report";
    require_output(who, fp);
    require_pointer(who, "inall", inall);
    // The method is looked up before anything is printed, and after the null check because the
    // lookup reads inall. It later decides the Braun-Holland lines, whether a rule is drawn and
    // how wide it is.
    const CinegMethod& m = settings_cineg_method(family, inall, who);
    require_pointer(who, "the settings' xv", inall->xv);
    require_pointer(who, "the settings' yv", inall->yv);
    require_pointer(who, "the settings' bllxv", inall->bllxv);
    require_pointer(who, "the settings' bllyv", inall->bllyv);
    print_title_and_replication(fp, title, inall->bootrep);
    // Unlike the design_line of the other layouts, line_format is a real printf format, so a
    // literal percent sign in it must be doubled.
    print_cineg_design_line(fp, line_format, inall);
    print_cineg_variables(fp, inall);
    print_cineg_populations(fp, inall);
    print_braun_holland_lines(fp, m, r, "\n\n");
    // A method without a rule passes a rule length of 0, but the table still gets the method's
    // width as its last argument.
    print_ruled_table(fp, m.rule ? m.width : 0, inall, r, inall->xv->varid1, true, m.width);
}

}  // namespace detail

void Print_RGBetaBin(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    const char* who = "Print_RGBetaBin";
    check_report(who, fp, inall, 'R', 'B', "Wrapper_RGBetaBin", r);
    // check_report does not look at the fits, and the model lines below read them through these
    // pointers, so they are tested before the title is printed.
    detail::require_pointer(who, "the settings' bbx", inall->bbx);
    detail::require_pointer(who, "the settings' bby", inall->bby);
    detail::print_title_and_replication(fp, title, inall->bootrep);
    std::fprintf(fp, "Equipercentile Equating with Random Groups Design:");
    std::fprintf(fp, "\n\nBeta-Binomial Smoothing for x (new form): ");
    beta_binomial_model(fp, inall->bbx);
    std::fprintf(fp, "\nBeta-Binomial Smoothing for y (old form): ");
    beta_binomial_model(fp, inall->bby);
    detail::print_xy_input_files(fp, inall);
    // The table is headed by a fixed 'x' to match the "x (new form)" wording above, where the
    // log-linear reports use the record's identifier.
    detail::print_ruled_table(fp, 30, inall, r, 'x', false, 63);
}

void Print_RGLogLin(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    // Makes sure that the settings come from the matching wrapper; the shared layout then tests
    // the records and fits it reads.
    check_report("Print_RGLogLin", fp, inall, 'R', 'L', "Wrapper_RGLogLin", r);
    detail::print_rg_loglinear_report(fp, title,
                                      "Equipercentile Equating with Random Groups Design\n"
                                      "and Polynomial Log-Linear Smoothing",
                                      inall, r);
}

void Print_SGLogLin(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    check_report("Print_SGLogLin", fp, inall, 'S', 'L', "Wrapper_SGLogLin", r);
    detail::print_sg_loglinear_report(fp, title,
                                      "Equipercentile Equating with Single Group Design\n"
                                      "and Polynomial Log-Linear Smoothing\n\n",
                                      inall, r);
}

void Print_CGLogLin(std::FILE* fp, const char* title, const INALL* inall, const RAWEQ_RESULTS* r)
{
    check_report("Print_CGLogLin", fp, inall, 'C', 'L', "Wrapper_CGLogLin", r);
    // The placeholders take the kind of anchor and the weight: w1 = 1 is printed as 1.00000. The
    // family must be the one Wrapper_CGLogLin searches, so that the stored method code has the
    // same meaning in both.
    detail::print_cineg_loglinear_report(
        fp, title,
        "Equipercentile Equating with CINEG Design (%s Anchor; w1 = %7.5f)\n"
        "and Polynomial Log-Linear Smoothing\n\n",
        detail::CinegFamily::observed, inall, r);
}

}  // namespace scorelink
