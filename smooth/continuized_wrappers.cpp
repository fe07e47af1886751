// The wrapper flow and the reports shared by kernel and continuized
// log-linear equating.
#include "smooth/continuized_wrappers.hpp"

#include <algorithm>
#include <cmath>

namespace scorelink::detail {

namespace {

// The name of a wrapper or print function of family f, e.g. "Wrapper_RGKernel".
struct Name {
    // The prefix "Wrapper_" and a two-letter design take 10 characters, which leaves 37 for the
    // stem beside the terminating null. snprintf cuts a longer name short and does not write past
    // the array.
    char text[48];
    Name(const char* prefix, const char* design, const ContinuizedFamily& f)
    {
        std::snprintf(text, sizeof text, "%s%s%s", prefix, design, f.stem);
    }
    // Lets a Name stand where a const char* parameter is expected. The pointer refers to this
    // object's own array and is valid only as long as the object lives. A call with variable
    // arguments does not apply the conversion, which is why continuized_cb passes who.text to
    // fatal_format.
    operator const char*() const { return text; }
};

// A score scale: n locations from min by inc.
struct Scale {
    int n;
    double min, inc;
};

bool same_number(double a, double b)
{
    // The tolerance is relative for large values and absolute below 1: around 200 it is 2e-7, and
    // for 0.5 against 0.25 it is 1e-9. This absorbs rounding in computed scores such as min1 -
    // min2. A NaN on either side makes the result false.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

bool same_scale(const Scale& a, const Scale& b)
{
    // The counts must agree exactly; with equal lowest score and step the highest scores then
    // agree as well.
    return a.n == b.n && same_number(a.min, b.min) && same_number(a.inc, b.inc);
}

// Ends the program unless the scores of a (a fit) are those of b.
void require_same_scale(const char* who, const char* a, const Scale& sa, const char* b,
                        const Scale& sb)
{
    if (!same_scale(sa, sb))
        fatal_format(
            "\n%s: the scores of %s (%d from %g by %g) are not those of %s (%d from %g by %g)", who,
            a, sa.n, sa.min, sa.inc, b, sb.n, sb.min, sb.inc);
}

Scale first_of(const BLL_FIT* f)
{
    // The first variable is x as the wrapper of the smoother recorded it, not the modelled u. With
    // an internal anchor the two differ, and only x can be compared with variable 1 of the
    // statistics.
    return {f->nsx, f->minx, f->incx};
}
Scale second_of(const BLL_FIT* f)
{
    return {f->nsv, f->minv, f->incv};
}
Scale first_of(const BSTATS* s)
{
    return {s->ncat1, s->min1, s->inc1};
}
Scale second_of(const BSTATS* s)
{
    return {s->ncat2, s->min2, s->inc2};
}

// Both variables of the fit named fit are those of the statistics named stats.
void require_fit_of(const char* who, const char* fit, const BLL_FIT* f, const char* stats,
                    const BSTATS* s)
{
    char a[48], b[48];
    std::snprintf(a, sizeof a, "the first variable of %s", fit);
    std::snprintf(b, sizeof b, "variable 1 of %s", stats);
    require_same_scale(who, a, first_of(f), b, first_of(s));
    std::snprintf(a, sizeof a, "the second variable of %s", fit);
    std::snprintf(b, sizeof b, "variable 2 of %s", stats);
    require_same_scale(who, a, second_of(f), b, second_of(s));
}

// The fit named fit was made with the anchor kind of anchor (0 external, 1 internal).
void require_fit_anchor(const char* who, const char* fit, const BLL_FIT* f, int anchor,
                        const char* what)
{
    // Only zero against non-zero counts, on both sides. what completes the sentence after "but",
    // so it must read as a clause.
    if ((f->anchor != 0) != (anchor != 0))
        fatal_format("\n%s: %s is a fit with an %s anchor, but %s", who, fit,
                     f->anchor != 0 ? "internal" : "external", what);
}

// The fits a wrapper reads: given and made by their smoother (some score
// categories), before their scales are compared with the statistics'.
void require_ull_fit(const char* who, const char* name, const ULL_FIT* f)
{
    require_pointer(who, name, f);
    if (f->ns < 1)
        fatal_format("\n%s: the fit %s holds no fitted distribution; Wrapper_Smooth_UniLL makes it",
                     who, name);
}

void require_bll_fit(const char* who, const char* name, const BLL_FIT* f)
{
    require_pointer(who, name, f);
    // The pointer is checked first because this line reads through it. The test uses nsx, which
    // Wrapper_Smooth_BivLL sets and Smooth_BLL does not.
    if (f->nsx < 1 || f->nsv < 1)
        fatal_format("\n%s: the fit %s holds no fitted distribution; Wrapper_Smooth_BivLL makes it",
                     who, name);
}

// eraw and mts of a one-method equating by the replication rule.
void size_one_method(const char* who, char method, int rep, const INALL* inall, RAWEQ_RESULTS* r)
{
    // The number of scores comes from the scale in the settings, so on the call with rep 0 those
    // must be stored before this runs.
    size_equating_results(who, method, rep, 1, nscores(inall->max, inall->min, inall->inc), 0, r);
}

// The moments of column k of eraw, weighted by the settings' X frequencies.
void column_moments(const INALL* inall, int k, RAWEQ_RESULTS* r)
{
    // Reads column k of eraw, which the equating must have filled before. The weights xfd come
    // from the stored settings.
    freq_moments(inall->min, inall->max, inall->inc, r->eraw[k], inall->xfd, r->mts[k]);
}

// The label "   y-equiv" and one method: the settings the random-groups and
// single-group wrappers also write, for the counterbalanced design.
void store_counterbalanced_settings(char design, char method, char smooth, INALL* inall)
{
    static const char* const label[] = {"   y-equiv"};
    inall->design = design;
    inall->method = method;
    inall->smooth = smooth;
    inall->anchor = 0;
    inall->nmeth = 1;
    set_method_names(inall->names, 1, label, 1);
}

// The counterbalanced design takes its X scale, xfd and n from the caller:
// on the actual-data call they must be set, for fit1's first variable.
void require_caller_x_scale(const char* who, const BLL_FIT* fit1, const INALL* inall)
{
    // scale_problem is tested first, so that nscores below is only called with a scale that
    // passed.
    if (scale_problem(inall->min, inall->max, inall->inc) || !inall->xfd || inall->n <= 0)
        fatal_format(
            "\n%s: the INALL holds no X scale, xfd and n: set min, max and inc (the scale "
            "of fit1's first variable), xfd (the frequencies of X that weight the moments) "
            "and n (their number of persons) before the call with rep 0",
            who);
    const Scale settings{nscores(inall->max, inall->min, inall->inc), inall->min, inall->inc};
    require_same_scale(who, "the X scale of the INALL", settings, "fit1's first variable",
                       first_of(fit1));
}

// The checks of a report before anything is written: an open file, the
// settings of the wrapper (its design and smoothing codes) and their results.
void check_report(const char* who, std::FILE* fp, const INALL* inall, char design,
                  const char* wrapper, EquatingFamily family, const RAWEQ_RESULTS* r)
{
    // Looks only at what the three reports share. Each print function afterwards checks the
    // pointers its own design needs, still before it writes.
    require_output(who, fp);
    require_report_settings(who, inall, design, 'L', wrapper, family);
    require_equated_scores(who, inall, r);
}

}  // namespace

// All four wrappers follow this order: check the arguments, record rep, store the settings when
// rep is 0, size the results, equate, and compute the moments. A call with another rep keeps the
// stored settings, apart from bootrep, but equates with the fits passed to it.
void continuized_rg(const ContinuizedFamily& f, char design, char method, char smooth,
                    const USTATS* x, const USTATS* y, const ULL_FIT* ullx, const ULL_FIT* ully,
                    int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    const Name who("Wrapper_", "RG", f);
    require_codes(who, design, smooth, 'R', 'L');
    require_ustats(who, "x", x);
    require_ustats(who, "y", y);
    require_ull_fit(who, "ullx", ullx);
    require_ull_fit(who, "ully", ully);
    require_same_scale(who, "ullx", {ullx->ns, ullx->min, ullx->inc}, "x",
                       {x->ncat, x->min, x->inc});
    require_same_scale(who, "ully", {ully->ns, ully->min, ully->inc}, "y",
                       {y->ncat, y->min, y->inc});
    require_replication_settings(who, rep, inall, x->ncat);
    inall->bootrep = rep;
    // The settings keep pointers to the fits, not copies, so ullx and ully must still exist when
    // print_continuized_rg reads them.
    if (rep == 0) {
        store_random_groups_settings(design, method, smooth, x, y, inall);
        inall->family = f.family;
        inall->ullx = ullx;
        inall->ully = ully;
    }
    size_one_method(who, method, rep, inall, r);

    std::vector<double> xs(ullx->ns), ys(ully->ns);
    // Each score is computed from its index, so rounding does not build up along the scale: with
    // min = 10 and inc = 0.5 the entry for j = 3 is 11.5.
    for (int j = 0; j < ullx->ns; j++) xs[j] = ullx->min + j * ullx->inc;
    for (int k = 0; k < ully->ns; k++) ys[k] = ully->min + k * ully->inc;
    f.equate_rg(ullx, xs.data(), ully, ys.data(), r->eraw[0]);
    column_moments(inall, 0, r);
}

void continuized_sg(const ContinuizedFamily& f, char design, char method, char smooth,
                    const BSTATS* xy, const BLL_FIT* bllxy, int rep, INALL* inall, RAWEQ_RESULTS* r)
{
    const Name who("Wrapper_", "SG", f);
    require_codes(who, design, smooth, 'S', 'L');
    require_bstats(who, "xy", xy);
    require_bll_fit(who, "bllxy", bllxy);
    require_fit_of(who, "bllxy", bllxy, "xy", xy);
    // With anchor 0 the modelled u is X itself, so the fit describes the pair (X, Y) directly.
    require_fit_anchor(who, "bllxy", bllxy, 0,
                       "the single-group design equates X to Y: fit (X, Y) with anchor 0");
    require_replication_settings(who, rep, inall, xy->ncat1);
    inall->bootrep = rep;
    if (rep == 0) {
        store_single_group_settings(design, method, smooth, xy, inall);
        inall->family = f.family;
        inall->bllxy = bllxy;
        inall->anchor = 0;
    }
    size_one_method(who, method, rep, inall, r);
    f.equate_sg(bllxy, r->eraw[0]);
    column_moments(inall, 0, r);
}

void continuized_cb(const ContinuizedFamily& f, char design, char method, char smooth, double wx,
                    double wy, const BLL_FIT* fit1, const BLL_FIT* fit2, int rep, INALL* inall,
                    RAWEQ_RESULTS* r)
{
    const Name who("Wrapper_", "CB", f);
    require_bll_fit(who, "fit1", fit1);
    require_bll_fit(who, "fit2", fit2);
    // Both fits must share the X and the Y scale, because they are combined into a single column
    // of equivalents with one entry per X score.
    require_same_scale(who, "the first variable of fit2", first_of(fit2),
                       "the first variable of fit1", first_of(fit1));
    require_same_scale(who, "the second variable of fit2", second_of(fit2),
                       "the second variable of fit1", second_of(fit1));
    const char* external = "the counterbalanced design equates X to Y: fit (X, Y) with anchor 0";
    require_fit_anchor(who, "fit1", fit1, 0, external);
    require_fit_anchor(who, "fit2", fit2, 0, external);
    // Written as a negated range test so that a NaN weight is refused too. The weights are
    // independent of each other and need not add up to 1.
    if (!(wx >= 0.0 && wx <= 1.0) || !(wy >= 0.0 && wy <= 1.0))
        fatal_format("\n%s: the weights wx = %g and wy = %g must lie in [0, 1]", who.text, wx, wy);
    require_replication_settings(who, rep, inall, fit1->nsx);
    // Unlike the other designs, this one gets no statistics from which to take the X scale, so the
    // caller's values are checked before the settings are stored around them.
    if (rep == 0) require_caller_x_scale(who, fit1, inall);
    inall->bootrep = rep;
    if (rep == 0) {
        store_counterbalanced_settings(design, method, smooth, inall);
        inall->family = f.family;
    }
    size_one_method(who, method, rep, inall, r);
    f.equate_cb(fit1, fit2, wx, wy, r->eraw[0]);
    column_moments(inall, 0, r);
}

void continuized_cg(const ContinuizedFamily& f, char design, char method, char smooth, double w1,
                    int anchor, double rv1, double rv2, const BSTATS* xv, const BSTATS* yv,
                    const BLL_FIT* bllxv, const BLL_FIT* bllyv, int rep, INALL* inall,
                    RAWEQ_RESULTS* r)
{
    const Name who("Wrapper_", "CG", f);
    require_codes(who, design, smooth, 'C', 'L');
    // The entry found tells how many columns the method code produces and which column belongs to
    // which method. A negative column number means the code does not include that method.
    const CinegMethod* m = find_cineg_method(CinegFamily::continuized, method);
    if (!m)
        fatal_format(
            "\nMethod code %s is not a method of CINEG %s equating: use E, F, G, C, H or A",
            CodeText(method).text, f.name);
    check_weight(who, w1);
    require_bstats(who, "xv", xv);
    require_bstats(who, "yv", yv);
    require_anchor(who, anchor, "xv", xv);
    require_anchor(who, anchor, "yv", yv);
    require_bll_fit(who, "bllxv", bllxv);
    require_bll_fit(who, "bllyv", bllyv);
    require_fit_of(who, "bllxv", bllxv, "xv", xv);
    require_fit_of(who, "bllyv", bllyv, "yv", yv);
    // The two groups are linked through the common variable, so its scale must be the same in both
    // fits. The first variables may differ, as they belong to different forms.
    require_same_scale(who, "the second variable of bllyv", second_of(bllyv),
                       "the second variable of bllxv", second_of(bllxv));
    const char* kind =
        anchor != 0 ? "anchor = 1 (internal) is asked for" : "anchor = 0 (external) is asked for";
    require_fit_anchor(who, "bllxv", bllxv, anchor, kind);
    require_fit_anchor(who, "bllyv", bllyv, anchor, kind);
    require_replication_settings(who, rep, inall, xv->ncat1);
    inall->bootrep = rep;
    if (rep == 0) {
        store_cineg_settings(who, design, smooth, w1, anchor, rv1, rv2, xv, yv, *m, inall);
        inall->family = f.family;
        inall->bllxv = bllxv;
        inall->bllyv = bllyv;
    }
    size_equating_results(who, method, rep, m->nmeth, xv->ncat1, yv->ncat1, r);

    // The weight is read from the settings, not from the argument. For a rep other than 0 the
    // argument w1 is therefore only checked, and the weight stored by the call with rep 0 is used.
    if (m->fe >= 0) f.equate_fe(bllxv, bllyv, inall->w1, r->eraw[m->fe]);
    if (m->chained >= 0) f.equate_chained(bllxv, bllyv, r->eraw[m->chained]);
    // Runs after both equatings, since the moments need filled columns. The skipped column k =
    // m->mfe is the one neither call above writes.
    for (int k = 0; k < m->nmeth; k++) {
        if (k != m->mfe) {
            column_moments(inall, k, r);
            continue;
        }
        // No continuized modified frequency estimation exists: the column is
        // reserved, and zeros (not the NaN moments of a constant column) mark it.
        std::fill(r->eraw[k], r->eraw[k] + r->eraw.cols(), 0.0);
        std::fill(r->mts[k], r->mts[k] + 4, 0.0);
    }
}

void print_continuized_rg(std::FILE* fp, const char* title, const ContinuizedFamily& f,
                          const INALL* inall, const RAWEQ_RESULTS* r)
{
    const Name who("Print_", "RG", f), wrapper("Wrapper_", "RG", f);
    // Runs before the pointer checks, because these read through inall. The wrapper's name is
    // passed along for the check of the settings.
    check_report(who, fp, inall, 'R', wrapper, f.family, r);
    require_pointer(who, "the settings' x", inall->x);
    require_pointer(who, "the settings' y", inall->y);
    require_pointer(who, "the settings' ullx", inall->ullx);
    require_pointer(who, "the settings' ully", inall->ully);
    print_rg_loglinear_report(fp, title, f.rg_line, inall, r);
}

void print_continuized_sg(std::FILE* fp, const char* title, const ContinuizedFamily& f,
                          const INALL* inall, const RAWEQ_RESULTS* r)
{
    const Name who("Print_", "SG", f), wrapper("Wrapper_", "SG", f);
    check_report(who, fp, inall, 'S', wrapper, f.family, r);
    require_pointer(who, "the settings' xy", inall->xy);
    require_pointer(who, "the settings' bllxy", inall->bllxy);
    print_sg_loglinear_report(fp, title, f.sg_line, inall, r);
}

void print_continuized_cg(std::FILE* fp, const char* title, const ContinuizedFamily& f,
                          const INALL* inall, const RAWEQ_RESULTS* r)
{
    const Name who("Print_", "CG", f), wrapper("Wrapper_", "CG", f);
    check_report(who, fp, inall, 'C', wrapper, f.family, r);
    // Called for its check of the stored method; the value it returns is not used here.
    settings_cineg_method(CinegFamily::continuized, inall, who);
    require_pointer(who, "the settings' xv", inall->xv);
    require_pointer(who, "the settings' yv", inall->yv);
    require_pointer(who, "the settings' bllxv", inall->bllxv);
    require_pointer(who, "the settings' bllyv", inall->bllyv);
    print_cineg_loglinear_report(fp, title, f.cg_line, CinegFamily::continuized, inall, r);
}

}  // namespace scorelink::detail
