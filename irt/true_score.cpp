// IRT true-score equating: the raw-score scales of the forms, the storage of
// the fitted-distribution and result records, the test characteristic curve
// and the equivalents found through its inverse.
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/support.hpp"
#include "irt/irt_detail.hpp"
#include "scorelink/irt.hpp"
#include "scorelink/numeric.hpp"

namespace scorelink {

namespace {

// The nearest whole number, halves away from zero.
double round_half_away(double x)
{
    return x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

// The limit of an item's expected score as theta falls: an L3 item keeps
// its lower asymptote's share of the higher score.
double lowest_expected(const IRT_ITEM& it)
{
    if (it.model == IRT_MODEL_L3) return (1.0 - it.c[2]) * it.scoring[1] + it.c[2] * it.scoring[2];
    return it.scoring[1];
}

// What the root-finder callback needs: a copy of the new form's items (so
// that it never refers to items a caller has released), their response
// functions prepared once (they do not depend on theta) with scratch for
// their probabilities, and the raw score whose ability is being sought.
struct TrueScoreState {
    bool set = false;
    std::vector<IRT_ITEM> items;  // [1..count]
    int count = 0;
    double target = 0.0;
    std::vector<std::size_t> coef_at;  // coef_at[i]: item i's coefficients in coef
    std::vector<double> coef, P, work;
};

thread_local TrueScoreState g_true_score;

constexpr double kThetaLow = -99.0;
constexpr double kThetaHigh = 99.0;
constexpr double kThetaTolerance = 1.0e-5;

// The raw-score scale of a form from its items[1..nitems]: min = the sum of
// the first scoring values rounded to the nearest whole number, max = the
// sum of the last ones, nraws = max - min + 1 truncated. Ends the program,
// naming who and the form, when an item's first scoring value is not its
// lowest or its last not its highest, or when the form has no raw score.
void raw_score_scale(const IRT_ITEM* items, int nitems, const char* who, const char* form,
                     double* min, double* max, int* nraws)
{
    double lo = 0.0, hi = 0.0;
    for (int i = 1; i <= nitems; i++) {
        const IRT_ITEM& it = items[i];
        const double* s = it.scoring.data();
        for (int k = 1; k <= it.ncat; k++) {
            if (!std::isfinite(s[k]))
                detail::fatal_format(
                    "%s: scoring value %d of item %d (ID %d) of %s is not a finite number", who, k,
                    i, it.id, form);
            if (s[k] < s[1] || s[k] > s[it.ncat])
                detail::fatal_format(
                    "%s: item %d (ID %d) of %s has scoring value %g for category %d, "
                    "outside its first and last values %g and %g; the form's raw scores run from "
                    "the sum of the items' first scoring values to the sum of their last, so the "
                    "first must be the lowest and the last the highest",
                    who, i, it.id, form, s[k], k, s[1], s[it.ncat]);
        }
        lo += s[1];
        hi += s[it.ncat];
    }
    *min = round_half_away(lo);
    *max = hi;
    const double count = std::trunc(hi - *min + 1.0);
    if (!(count >= 1.0))
        detail::fatal_format(
            "%s: %s has no raw score: its highest scoring values sum to %g, below its "
            "lowest raw score %g",
            who, form, hi, *min);
    if (count > INT_MAX / 2)
        detail::fatal_format("%s: %s would have %g raw scores, more than can be held", who, form,
                             count);
    *nraws = static_cast<int>(count);
}

}  // namespace

// ---------------------------------------------------------------------------
// Raw-score scales and storage
// ---------------------------------------------------------------------------

void EqRawFitMem(const IRT_ITEM* items, const char* which, IRT_FORMS* StInfo, IRT_FITDIST* fit)
{
    const bool old = detail::is_old_direction(which);
    const int nitems = old ? StInfo->n_old_items : StInfo->n_new_items;
    double min = 0.0, max = 0.0;
    int n = 0;
    raw_score_scale(items, nitems, "EqRawFitMem()", old ? "the old form" : "the new form", &min,
                    &max, &n);
    if (old) {
        StInfo->min_old = min;
        StInfo->max_old = max;
        StInfo->inc_old = 1.0;
    } else {
        StInfo->min_new = min;
        StInfo->max_new = max;
        StInfo->inc_new = 1.0;
    }

    fit->nRaws = n;
    const std::size_t len = static_cast<std::size_t>(n);
    detail::allocate_or_die("memory allocation failure 1 in EqRawFitMem()\n",
                            [&] { fit->raw.assign(len, 0.0); });
    detail::allocate_or_die("memory allocation failure 2 in EqRawFitMem()\n",
                            [&] { fit->fd_new_group.assign(len, 0.0); });
    detail::allocate_or_die("memory allocation failure 3 in EqRawFitMem()\n",
                            [&] { fit->fd_old_group.assign(len, 0.0); });
    detail::allocate_or_die("memory allocation failure 4 in EqRawFitMem()\n",
                            [&] { fit->fd_synthetic.assign(len, 0.0); });
    for (int i = 0; i < n; i++) fit->raw[i] = min + i;
    for (auto& row : fit->mts)
        for (double& m : row) m = 0.0;
}

void EqResultMem(const IRT_ITEM* NewItems, const IRT_FORMS* StInfo, IRT_EQRESULT* result)
{
    double min = 0.0, max = 0.0;
    int n = 0;
    raw_score_scale(NewItems, StInfo->n_new_items, "EqResultMem()", "the new form", &min, &max, &n);
    result->nRaws = n;
    const std::size_t len = static_cast<std::size_t>(n);
    detail::allocate_or_die("memory allocation failure 1 in EqResultMem()\n",
                            [&] { result->theta.assign(len, 0.0); });
    detail::allocate_or_die("memory allocation failure 2 in EqResultMem()\n",
                            [&] { result->tse.assign(len, 0.0); });
    detail::allocate_or_die("memory allocation failure 3 in EqResultMem()\n",
                            [&] { result->ose.assign(len, 0.0); });
}

// ---------------------------------------------------------------------------
// Test characteristic curve
// ---------------------------------------------------------------------------

double tcc_value(const IRT_ITEM* items, int count, double theta)
{
    double total = 0.0;
    for (int i = 1; i <= count; i++) {
        const IRT_ITEM& it = items[i];
        detail::Scratch P(static_cast<std::size_t>(it.ncat) + 1);
        detail::item_probs(detail::view_of(it), theta, true, 1.0, 0.0, P.get());
        for (int k = 1; k <= it.ncat; k++) total += it.scoring[k] * P.get()[k];
    }
    return total;
}

double tcc_gap(double theta)
{
    TrueScoreState& s = g_true_score;
    if (!s.set) fatal_exit("tcc_gap() has no inputs: TrueScoreEquivalents() gives them");
    // tcc_value's sum, from the prepared items.
    double total = 0.0;
    for (int i = 1; i <= s.count; i++) {
        const IRT_ITEM& it = s.items[i];
        detail::prepared_probs(detail::view_of(it), s.coef.data() + s.coef_at[i], theta, s.P.data(),
                               s.work.data());
        for (int k = 1; k <= it.ncat; k++) total += it.scoring[k] * s.P[k];
    }
    return s.target - total;
}

void tcc_gap_callback(double theta, double* value, double* /*second*/)
{
    *value = tcc_gap(theta);
}

// ---------------------------------------------------------------------------
// Equivalents
// ---------------------------------------------------------------------------

int TrueScoreEquivalents(const IRT_FORMS* StInfo, const IRT_ITEM* NewItems,
                         const IRT_ITEM* OldItems, int n, const double* raw, double* tse,
                         double* theta, double* low_new, double* low_old)
{
    if (n < 1)
        detail::fatal_format("TrueScoreEquivalents(): there are no raw scores to equate (n = %d)",
                             n);

    // 1. The callback's inputs.
    TrueScoreState& s = g_true_score;
    const int n_new = StInfo->n_new_items, n_old = StInfo->n_old_items;
    s.items.assign(NewItems, NewItems + n_new + 1);
    s.count = n_new;
    s.target = 0.0;
    s.coef_at.assign(static_cast<std::size_t>(n_new) + 1, 0);
    std::size_t ncoef = 0;
    int maxcat = 2;
    for (int i = 1; i <= n_new; i++) {
        s.coef_at[i] = ncoef;
        ncoef += detail::coef_size(NewItems[i].ncat);
        if (NewItems[i].ncat > maxcat) maxcat = NewItems[i].ncat;
    }
    s.coef.assign(ncoef + 1, 0.0);
    s.P.assign(static_cast<std::size_t>(maxcat) + 1, 0.0);
    s.work.assign(2 * detail::state_size(maxcat), 0.0);
    for (int i = 1; i <= n_new; i++)
        detail::prepare_item(detail::view_of(s.items[i]), true, 1.0, 0.0,
                             s.coef.data() + s.coef_at[i]);
    s.set = true;

    // 2. Lowest expected scores and the ends of both forms' score ranges.
    double lnew = 0.0, lold = 0.0, min_new_s = 0.0, min_old_s = 0.0, max_old_s = 0.0;
    for (int i = 1; i <= n_new; i++) {
        lnew += lowest_expected(NewItems[i]);
        min_new_s += NewItems[i].scoring[1];
    }
    for (int i = 1; i <= n_old; i++) {
        const IRT_ITEM& it = OldItems[i];
        lold += lowest_expected(it);
        min_old_s += it.scoring[1];
        max_old_s += it.scoring[it.ncat];
    }

    // 3. The line through (min_new_s, min_old_s) and (lnew, lold).
    const double span = lnew - min_new_s;
    const double slope = span != 0.0 ? (lold - min_old_s) / span : 0.0;
    const double intercept = min_old_s - slope * min_new_s;

    // 4. The last score on the line: below the first score above the new
    // form's lowest expected score, or at it when the curve at -99 already
    // lies above that score. With no score above it, all but the highest.
    int j = n - 2;
    for (int i = 0; i <= n - 2; i++)
        if (raw[i + 1] > lnew) {
            j = i;
            s.target = raw[j + 1];
            if (tcc_gap(kThetaLow) < 0.0) j++;
            break;
        }

    // 5. Scores on the line.
    for (int k = 0; k <= j && k < n; k++) {
        tse[k] = slope * raw[k] + intercept;
        theta[k] = kThetaLow;
    }

    // 6. Scores through the inverse of the new form's curve.
    for (int k = j + 1; k <= n - 2; k++) {
        s.target = raw[k];
        const double gap_low = tcc_gap(kThetaLow), gap_high = tcc_gap(kThetaHigh);
        if (gap_low * gap_high > 0.0)
            std::fprintf(stderr,
                         "TrueScoreEquivalents(): raw score %g of the new form is not reached by "
                         "its test characteristic curve for theta in [-99, 99] (expected scores "
                         "%g to %g)\n",
                         raw[k], raw[k] - gap_low, raw[k] - gap_high);
        theta[k] = mv_find_root(tcc_gap_callback, kThetaLow, kThetaHigh, kThetaTolerance);
        tse[k] = tcc_value(OldItems, n_old, theta[k]);
    }

    // 7. The highest score maps to the old form's highest.
    tse[n - 1] = max_old_s;
    theta[n - 1] = kThetaHigh;

    *low_new = lnew;
    *low_old = lold;
    return 0;
}

}  // namespace scorelink
