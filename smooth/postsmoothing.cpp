// Cubic-spline postsmoothing of equipercentile equivalents in both
// directions, and its report.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/support.hpp"
#include "equate/support.hpp"
#include "scorelink/equate.hpp"
#include "scorelink/smooth/cubspl.hpp"

namespace scorelink {

namespace {

// The percentile ranks that set the spline range of one direction, and the
// score categories of the statistics they come from.
struct RangeSource {
    // One percentile rank per score location; range_source() returns it with exactly ns entries or
    // stops the run.
    std::vector<double> prd;
    int ncat = 0;
};

// The flag that asks for an inverse also tells the directions apart, because the wrapper wants an
// inverse only from the Y-to-X fit.
const char* direction_name(int inverse_wanted)
{
    return inverse_wanted ? "Y-to-X" : "X-to-Y";
}

// Chooses the percentile ranks by design: univariate statistics for R, the first variable of the
// bivariate statistics for S, and for C either the first variable of xv or ranks computed here
// from a synthetic density. The result is a copy, so the caller may use it without regard to where
// the ranks came from.
RangeSource range_source(char design, const INALL* inall_d, const RAWEQ_RESULTS* r_d, int ns,
                         int inverse_wanted)
{
    RangeSource src;
    const double* prd = nullptr;
    const char* missing = nullptr;
    if (design == 'R') {
        // A missing pointer is only noted in each branch. The shared message after the branches
        // reports it before the category counts are compared, so the user learns of the absent
        // statistics and not of a count mismatch.
        if (!inall_d->x)
            missing = "the statistics of the form equated";
        else {
            prd = inall_d->x->prd.data();
            src.ncat = inall_d->x->ncat;
        }
    } else if (design == 'S') {
        if (!inall_d->xy)
            missing = "the bivariate statistics";
        else {
            prd = inall_d->xy->prd1.data();
            src.ncat = inall_d->xy->ncat1;
        }
    } else if (design == 'C') {
        const char code = inall_d->method;
        // Screening the code first lets the result of the table lookup be used directly below.
        if (code != 'E' && code != 'F' && code != 'C') fatal_exit("\nShould not get here.");
        // The method table says where the method's results are: chained
        // equipercentile equating works on X's percentile ranks in population
        // 1, frequency estimation (row 0) and modified frequency estimation
        // (row 1) on the synthetic density of X.
        const detail::CinegMethod* m =
            detail::find_cineg_method(detail::CinegFamily::observed, code);
        if (!inall_d->xv) {
            missing = "the statistics of the form equated and its anchor";
        } else if (m->chained == 0) {
            prd = inall_d->xv->prd1.data();
            src.ncat = inall_d->xv->ncat1;
        } else {
            src.ncat = inall_d->xv->ncat1;
            const int row = m->fe == 0 ? 0 : 1;
            // The row must hold ns densities, since the sum and the conversion to ranks below both
            // read that many.
            if (r_d->fxs.rows() != 2 || r_d->fxs.cols() != ns)
                detail::fatal_format(
                    "\nWrapper_Smooth_CubSpl: the synthetic densities of the %s equating were "
                    "never filled (it needs the results of a CINEG equating with method %c)",
                    direction_name(inverse_wanted), code);
            double total = 0.0;
            for (int i = 0; i < ns; i++) total += r_d->fxs[row][i];
            // The negated comparison rejects a NaN total along with zero and negative ones.
            if (!(total > 0.0))
                detail::fatal_format(
                    "\nWrapper_Smooth_CubSpl: the synthetic density of X in row %d of fxs of the "
                    "%s equating is empty",
                    row, direction_name(inverse_wanted));
            std::vector<double> crfd(ns);
            src.prd.resize(ns);
            // The density is treated as lying on scores 0 to ns - 1 in steps of 1, because the
            // ranks are looked up by location and not by raw score. crfd is working space for this
            // call only.
            detail::relative_to_ranks(0.0, ns - 1, 1.0, ns, r_d->fxs[row], crfd.data(),
                                      src.prd.data());
        }
    } else {
        fatal_exit("\nShould not get here.");
    }
    if (missing)
        detail::fatal_format(
            "\nWrapper_Smooth_CubSpl: the settings of the %s equating hold no "
            "pointer to %s",
            direction_name(inverse_wanted), missing);
    // This must precede the copy, which reads ns values from the source array. For a synthetic
    // density prd is still null, as its ranks are already in src.prd, and the copy is skipped.
    if (ns != src.ncat) fatal_exit("\nns should be equal to ns1");
    if (prd) src.prd.assign(prd, prd + ns);
    return src;
}

// Sizes the arrays of a fit by the replication rule: on the first call and
// on the first replication; later replications must find them.
void size_fit(int bootrep, int ns, int ns1, int inverse_wanted, CUBSPL_FIT* cub)
{
    // Room for four coefficients at each of ns locations. A fit has at most ns - 1 intervals, and
    // their number can differ between replications as the percentile ranks change, so sizing by ns
    // covers all of them.
    const std::size_t nc = 4 * static_cast<std::size_t>(ns);
    // The inverse is indexed by the categories of the other form, hence ns1, and is tested only
    // when it is wanted.
    const bool sized = cub->cmat.size() == nc && cub->eeq.size() == static_cast<std::size_t>(ns) &&
                       (!inverse_wanted || cub->inverse.size() == static_cast<std::size_t>(ns1));
    char record[32];
    std::snprintf(record, sizeof record, "%s cubic-spline fit", direction_name(inverse_wanted));
    if (!detail::size_at_replication("Wrapper_Smooth_CubSpl", record, bootrep, sized,
                                     "%d score categories", ns))
        return;
    cub->cmat.assign(nc, 0.0);
    cub->eeq.assign(ns, 0.0);
    if (inverse_wanted) cub->inverse.assign(ns1, 0.0);
}

}  // namespace

// Fits one direction, where ns counts the categories of the form being equated and ns1 those of
// the other form. It checks the input, finds the spline range from the percentile ranks, converts
// equivalents and standard errors to location units, fits, and converts the results back to
// raw-score units. The checks come before the fit record is touched, so a rejected input leaves it
// as it was.
void cubspl_direction(char design, INALL* inall_d, const RAWEQ_RESULTS* r_d, const double* se_d,
                      CUBSPL_FIT* cub_d, double prlow, double prhigh, double s, int ns, int ns1,
                      int inverse_wanted)
{
    if (!inall_d || !r_d || !se_d || !cub_d)
        detail::fatal_format(
            "\nWrapper_Smooth_CubSpl: the %s direction needs its settings, "
            "results, standard errors and fit record (a null pointer was given)",
            direction_name(inverse_wanted));
    if (r_d->eraw.rows() < 1 || r_d->eraw.cols() != ns)
        detail::fatal_format(
            "\nWrapper_Smooth_CubSpl: the results of the %s equating were never "
            "filled (they hold no equivalents for its %d score categories)",
            direction_name(inverse_wanted), ns);
    const RangeSource src = range_source(design, inall_d, r_d, ns, inverse_wanted);
    // low becomes the first location with a rank of at least prlow, and high the last with a rank
    // of at most prhigh. With ranks 0.2, 1, 50, 99, 99.8 and limits 0.5 and 99.5, low is 1, high
    // is 3 and nparm is 3. If no rank qualifies, the scans run off the ends and nparm falls below
    // 3, which is caught next.
    int low = 0;
    while (low < ns && !(src.prd[low] >= prlow)) low++;
    int high = ns - 1;
    while (high >= 0 && !(src.prd[high] <= prhigh)) high--;
    const int nparm = high - low + 1;
    if (nparm < 3)
        detail::fatal_format(
            "\nWrapper_Smooth_CubSpl: the percentile ranks from prlow = %.5f to prhigh = %.5f "
            "leave %d score location(s) for the %s spline; at least three are needed",
            prlow, prhigh, nparm > 0 ? nparm : 0, direction_name(inverse_wanted));
    // Locations outside low..high are tested too, and the negated comparison also catches NaN.
    for (int i = 0; i < ns; i++)
        if (!(se_d[i] >= 0.0) || !std::isfinite(se_d[i]))
            detail::fatal_format(
                "\nWrapper_Smooth_CubSpl: the %s standard error at location %d is %f; standard "
                "errors must be finite and not negative",
                direction_name(inverse_wanted), i, se_d[i]);

    // The replication number is the one in the settings of the prior equating, not the rep given
    // to the wrapper. The arrays must be sized before cmat.data() is taken below.
    size_fit(inall_d->bootrep, ns, ns1, inverse_wanted, cub_d);
    // The report functions reach the fit through this pointer, so the caller's record must live as
    // long as the settings are used for printing.
    if (inall_d->bootrep <= 1) inall_d->cubspl = cub_d;
    // The fit records the range and inputs of every call, so that a report
    // of any replication reads its own coefficients.
    cub_d->ns = ns;
    cub_d->s = s;
    cub_d->prlow = prlow;
    cub_d->prhigh = prhigh;
    cub_d->low = low;
    cub_d->high = high;
    cub_d->nparm = nparm;
    cub_d->eraw = r_d->eraw[0];
    // The pointer is stored, not the values, so the caller's standard errors must stay in place
    // until the report is printed.
    cub_d->se = se_d;

    const double min = inall_d->min;
    const double inc = inall_d->inc;
    std::vector<double> x(ns), y(ns), dy(ns), e(ns);
    for (int i = 0; i < ns; i++) {
        x[i] = i;
        // Scores become locations. With min 10 and inc 0.5, an equivalent of 12 becomes 4. A
        // standard error is a distance, so it is divided by inc without subtracting min: 0.25
        // becomes 0.5.
        y[i] = (r_d->eraw[0][i] - min) / inc;
        dy[i] = se_d[i] / inc;
    }
    double* cmat = cub_d->cmat.data();
    // The knots are one location apart, so nparm of them bound k intervals of width 1. cmat is
    // packed by k and not by ns: k constants, then k linear, k quadratic and k cubic coefficients.
    const int k = nparm - 1;  // intervals
    const double top = ns1 - 1;

    if (!inverse_wanted) {
        // The fit is evaluated at its own locations, so e receives all ns smoothed values
        // directly.
        postSmooth(x.data(), y.data(), dy.data(), ns, s, low, high, top, x.data(), ns, e.data(),
                   cmat);
    } else {
        std::vector<double> xv(ns1), inv(ns1);
        for (int j = 0; j < ns1; j++) xv[j] = j;
        // Evaluation here is at the ns1 locations of the other form and yields the inverse, not e.
        // The smoothed values of this form are therefore rebuilt below from the coefficients.
        inversePostSmooth(x.data(), y.data(), dy.data(), ns, s, low, high, top, xv.data(), ns1,
                          inv.data(), cmat);
        for (int j = 0; j < ns1; j++) cub_d->inverse[j] = inc * inv[j] + min;
        // The smoothed locations of this form: the spline at the knots,
        // the lines through (-0.5, -0.5) and (ns - 0.5, ns1 - 0.5) outside.
        for (int i = 0; i < k; i++) e[low + i] = cmat[i];
        // No interval starts at high, so its value is the cubic of the last interval at distance
        // 1, which is the plain sum of the four coefficients.
        e[high] = cmat[k - 1] + cmat[2 * k - 1] + cmat[3 * k - 1] + cmat[4 * k - 1];
        // The line runs from (-0.5, -0.5) to (low, e[low]). With low = 2 and e[2] = 2.5, location
        // 0 gets 0.5 * 3 / 2.5 - 0.5 = 0.1 and location 1 gets 1.3.
        for (int i = 0; i < low; i++) e[i] = (i + 0.5) * (e[low] + 0.5) / (low + 0.5) - 0.5;
        for (int i = high + 1; i < ns; i++)
            e[i] = e[high] + (i - high) * (e[high] - (ns1 - 0.5)) / (high - (ns - 0.5));
    }
    for (int i = 0; i < ns; i++) cub_d->eeq[i] = inc * e[i] + min;

    // Coefficients in raw-score units.
    for (int i = 0; i < k; i++) {
        // This rescaling must follow the rebuilding of e, which reads cmat in location units. The
        // linear terms stay as they are because both axes are stretched by inc. For inc 0.5 a
        // quadratic term of 0.2 becomes 0.4: one location is then 0.5 score points, and 0.4 * 0.25
        // = 0.1 equals 0.5 * 0.2.
        cmat[i] = inc * cmat[i] + min;
        cmat[2 * k + i] /= inc;
        cmat[3 * k + i] /= inc * inc;
    }
}

namespace {

// The settings of a prior equating must have been filled by its wrapper.
void check_prior_settings(const INALL* inall_d, const char* which)
{
    char who[64];
    std::snprintf(who, sizeof who, "Wrapper_Smooth_CubSpl (%s equating)", which);
    if (!inall_d) detail::fatal_format("\n%s: no settings were given (a null pointer)", who);
    detail::require_equating_settings(who, inall_d, true);
}

}  // namespace

// Fits X to Y and Y to X separately, then averages the first with the inverse of the second, both
// indexed by the scores of X. On success inall and r hold the postsmoothed equating, and the two
// fit records hold the details for the report.
void Wrapper_Smooth_CubSpl(char design, INALL* inall_xy, const RAWEQ_RESULTS* r_xy,
                           const double* se_xy, CUBSPL_FIT* cub_xy, INALL* inall_yx,
                           const RAWEQ_RESULTS* r_yx, const double* se_yx, CUBSPL_FIT* cub_yx,
                           double prlow, double prhigh, double s, int rep, INALL* inall,
                           RAWEQ_RESULTS* r)
{
    // These come first because the design and method tests below read through both settings
    // pointers.
    check_prior_settings(inall_xy, "X-to-Y");
    check_prior_settings(inall_yx, "Y-to-X");
    if (design != inall_xy->design || design != inall_yx->design)
        fatal_exit(
            "\nThere is a design mismatch between Wrapper_Smooth_CubSpl() and one or more "
            "prior calls to a Wrapper function");
    if (design == 'C' && inall_xy->method != 'E' && inall_xy->method != 'F' &&
        inall_xy->method != 'C')
        fatal_exit("\nFor the CINEG design, the method must be F, E, or C.");
    if (!(s >= 0.0) || !std::isfinite(s))
        detail::fatal_format(
            "\nWrapper_Smooth_CubSpl: the smoothing parameter s = %f must be "
            "finite and not negative",
            s);
    if (!inall || !r)
        fatal_exit(
            "\nWrapper_Smooth_CubSpl: the settings and results of the postsmoothed "
            "equating are needed (a null pointer was given)");

    const int nx = nscores(inall_xy->max, inall_xy->min, inall_xy->inc);
    const int ny = nscores(inall_yx->max, inall_yx->min, inall_yx->inc);
    // The settings are checked against rep before bootrep is overwritten.
    detail::require_replication_settings("Wrapper_Smooth_CubSpl", rep, inall, nx);
    inall->bootrep = rep;
    // The descriptive settings are filled only at replication 0; later replications reuse them and
    // change just bootrep.
    if (rep == 0) {
        static const char* const label[] = {"     equiv"};
        inall->xfile = inall_xy->xfile;
        inall->yfile = inall_xy->yfile;
        inall->family = EquatingFamily::postsmoothing;
        inall->design = design;
        inall->method = inall_xy->method;
        inall->smooth = 'S';
        inall->nmeth = 1;
        detail::set_method_names(inall->names, 1, label, 1);
        inall->min = inall_xy->min;
        inall->max = inall_xy->max;
        inall->inc = inall_xy->inc;
        inall->xfd = inall_xy->xfd;
        inall->n = inall_xy->n;
    }
    // The result arrays are sized after the settings are filled, because the method is read from
    // inall.
    detail::size_equating_results("Wrapper_Smooth_CubSpl", inall->method, rep, 1, nx, 0, r);

    cubspl_direction(design, inall_xy, r_xy, se_xy, cub_xy, prlow, prhigh, s, nx, ny, 0);
    // The counts are swapped: Y is now the form being equated, so ns1 = nx and the inverse has one
    // entry per score of X, which the average below needs.
    cubspl_direction(design, inall_yx, r_yx, se_yx, cub_yx, prlow, prhigh, s, ny, nx, 1);

    // An equivalent of 20.4 from one direction and an inverse of 20.8 from the other give 20.6.
    for (int i = 0; i < nx; i++) r->eraw[0][i] = (cub_xy->eeq[i] + cub_yx->inverse[i]) / 2.0;
    freq_moments(inall->min, inall->max, inall->inc, r->eraw[0], inall->xfd, r->mts[0]);
}

// Adds length checks to the pointer version, which cannot tell how many standard errors it was
// given. The settings are checked here as well, since the expected lengths are computed from them
// before the other version runs.
void Wrapper_Smooth_CubSpl(char design, INALL* inall_xy, const RAWEQ_RESULTS* r_xy,
                           std::span<const double> se_xy, CUBSPL_FIT* cub_xy, INALL* inall_yx,
                           const RAWEQ_RESULTS* r_yx, std::span<const double> se_yx,
                           CUBSPL_FIT* cub_yx, double prlow, double prhigh, double s, int rep,
                           INALL* inall, RAWEQ_RESULTS* r)
{
    check_prior_settings(inall_xy, "X-to-Y");
    check_prior_settings(inall_yx, "Y-to-X");
    const int nx = nscores(inall_xy->max, inall_xy->min, inall_xy->inc);
    const int ny = nscores(inall_yx->max, inall_yx->min, inall_yx->inc);
    if (se_xy.size() != static_cast<std::size_t>(nx))
        detail::fatal_format(
            "\nWrapper_Smooth_CubSpl: se_xy has %zu standard errors, but X has "
            "%d score categories",
            se_xy.size(), nx);
    if (se_yx.size() != static_cast<std::size_t>(ny))
        detail::fatal_format(
            "\nWrapper_Smooth_CubSpl: se_yx has %zu standard errors, but Y has "
            "%d score categories",
            se_yx.size(), ny);
    Wrapper_Smooth_CubSpl(design, inall_xy, r_xy, se_xy.data(), cub_xy, inall_yx, r_yx,
                          se_yx.data(), cub_yx, prlow, prhigh, s, rep, inall, r);
}

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------

void print_cubspl_direction(std::FILE* fp, const INALL* inall_d, char letter)
{
    // Prints the fit attached to the settings by cubspl_direction(), so that function must have
    // run for this direction first.
    const CUBSPL_FIT* cub = inall_d->cubspl;
    if (!cub || cub->eeq.empty())
        detail::fatal_format("\nprint_cubspl_direction: no cubic-spline fit of %c was made",
                             letter);
    const double min = inall_d->min;
    const double inc = inall_d->inc;
    const int k = cub->nparm - 1;
    // The four views follow the packing by k = nparm - 1 used when the fit was made; a different k
    // would mix coefficients of different powers.
    const double* v0 = cub->cmat.data();
    const double* v1 = v0 + k;
    const double* v2 = v1 + k;
    const double* v3 = v2 + k;
    const double lo = index_score(cub->low, min, inc);
    const double hi = index_score(cub->high, min, inc);

    std::fprintf(fp, "s = %9.5f\n\n", cub->s);
    std::fprintf(fp, "Number of raw-score categories = %d\n", cub->ns);
    std::fprintf(fp, " prlow = %9.5f;  low = %9.5f (in location %4d)\n", cub->prlow, lo, cub->low);
    std::fprintf(fp, "prhigh = %9.5f; high = %9.5f (in location %4d)\n", cub->prhigh, hi,
                 cub->high);
    // The coefficient rows run from the score of low to the score one
    // location below high.
    std::fprintf(fp,
                 "\nNotes. In the following table v0, v1, v2, and v3 are the cubic spline\n"
                 "         coefficients in the range [%9.5f,%9.5f]; the smoothed\n"
                 "         equivalents are given by v0 in the range [%9.5f,%9.5f]\n"
                 "         outside this range the equivalents are linearly interpolated;\n"
                 "         uee means unsmoothed equipercentile equivalent;\n"
                 "         se means standard error\n"
                 "         dev^2 means the squared term in Equation 3.12 in H&O (2004)\n",
                 lo, hi - inc, lo, hi);
    std::fprintf(fp,
                 "\n Raw Sc %c       uee        v0        v1        v2        v3        se     "
                 "dev^2\n\n",
                 letter);
    // Rows come in three kinds. With low = 2 and high = 5, rows 2 to 4 show the coefficients and
    // dev^2, row 5 shows the smoothed equivalent and dev^2, and the rest show the interpolated
    // equivalent without dev^2.
    for (int j = 0; j < cub->ns; j++) {
        const double score = index_score(j, min, inc);
        if (j < cub->low || j > cub->high) {
            std::fprintf(fp, "%9.5f %9.5f %9.5f                               %9.5f\n", score,
                         cub->eraw[j], cub->eeq[j], cub->se[j]);
        } else if (j < cub->high) {
            const int i = j - cub->low;
            // At its left knot a cubic equals its constant term, so v0 is the smoothed equivalent.
            // A value of 20.3 against an unsmoothed 20 with standard error 0.2 gives 1.5, printed
            // squared as 2.25.
            const double dev = (v0[i] - cub->eraw[j]) / cub->se[j];
            std::fprintf(fp, "%9.5f %9.5f %9.5f %9.5f %9.5f %9.5f %9.5f %9.5f\n", score,
                         cub->eraw[j], v0[i], v1[i], v2[i], v3[i], cub->se[j], dev * dev);
        } else {
            // No coefficient row starts at high, so the smoothed value is taken from eeq.
            const double dev = (cub->eeq[j] - cub->eraw[j]) / cub->se[j];
            std::fprintf(fp, "%9.5f %9.5f %9.5f                               %9.5f %9.5f\n", score,
                         cub->eraw[j], cub->eeq[j], cub->se[j], dev * dev);
        }
    }
    std::fprintf(fp, "\n");
    detail::print_chars(fp, '*', 79);
    std::fprintf(fp, "\n\n");
}

void Print_Smooth_CubSpl(std::FILE* fp, const char* title, const INALL* inall_xy,
                         const INALL* inall_yx, const INALL* inall, const RAWEQ_RESULTS* r,
                         int level)
{
    const int nx = nscores(inall->max, inall->min, inall->inc);
    const CUBSPL_FIT* xy = inall_xy->cubspl;
    const CUBSPL_FIT* yx = inall_yx->cubspl;
    // Both fits and the averaged results are read for nx scores of X below, so their sizes are
    // verified before anything is printed.
    if (!xy || !yx || inall->smooth != 'S' || r->eraw.rows() < 1 || r->eraw.cols() < nx ||
        r->mts.rows() < 1 || xy->eeq.size() < static_cast<std::size_t>(nx) ||
        yx->inverse.size() < static_cast<std::size_t>(nx))
        fatal_exit(
            "\nPrint_Smooth_CubSpl: the postsmoothed equating was never run "
            "(call Wrapper_Smooth_CubSpl first)");
    detail::print_title(fp, title);
    if (inall->bootrep <= 0)
        std::fprintf(fp, "Cubic-Spline Postsmoothing ");
    else
        std::fprintf(fp, "Cubic-spline postsmoothing %d\n\n", inall->bootrep);

    if (inall->design == 'R') {
        std::fprintf(fp, "Based on Random Groups Design");
    } else if (inall->design == 'S') {
        std::fprintf(fp, "Based on Single Group Design");
    } else {
        std::fprintf(fp, "Based on CINEG Design");
        // The method is taken from the X-to-Y settings, the same ones the wrapper copied it from.
        std::fprintf(fp, "\nUsing Method = %c =", inall_xy->method);
        if (inall_xy->method == 'E')
            std::fprintf(fp, " Frequency Estimation\n");
        else if (inall_xy->method == 'F')
            std::fprintf(fp, " Modified Frequency Estimation\n");
        else if (inall_xy->method == 'C')
            std::fprintf(fp, " Chained Equipercentile\n");
        else
            fatal_exit("\nShould not get here.");
    }

    // Level 1 adds the X table and level 2 both tables; with level 0 only the final comparison is
    // printed.
    if (level > 0) {
        std::fprintf(fp, "\n\nPutting X on scale of Y\n\n");
        print_cubspl_direction(fp, inall_xy, 'X');
    }
    if (level == 2) {
        std::fprintf(fp, "Putting Y on scale of X\n\n");
        print_cubspl_direction(fp, inall_yx, 'Y');
    }

    detail::print_xy_input_files(fp, inall);
    std::fprintf(fp,
                 "\nCubic Spline Results\n\nIn the following table dY(x) represents cubic "
                 "spline\nsmoothed equivalents for putting X on the scale of Y,\ndX^-1(x) "
                 "represents the inverse of the cubic spline\nfor putting Y on the scale of X, "
                 "and\n\"average\" is the average of the two.\n(see Halvik & Ostrand, 2004, "
                 "pp. 84-97)");
    std::fprintf(fp, "\n\n");
    std::fprintf(fp, "\nRaw Score (x)         dY(x)     dX^-1(x)      average\n\n");

    // Both columns are indexed by the scores of X: the Y-to-X fit contributes its inverse, not its
    // own equivalents.
    for (int i = 0; i < nx; i++)
        std::fprintf(fp, " %12.5f  %12.5f %12.5f %12.5f\n", index_score(i, inall->min, inall->inc),
                     xy->eeq[i], yx->inverse[i], r->eraw[0][i]);

    // These are the moments of the averaged equivalents in the last column, computed by the
    // wrapper with the frequencies in xfd.
    detail::print_moments_and_rule(fp, "                          ", 1, r->mts, 63);
}

}  // namespace scorelink
