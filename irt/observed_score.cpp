// IRT observed-score equating: the distribution of the summed score given
// ability by the recursion over items (Lord and Wingersky's, generalised to
// items of several categories), its mixture over an ability distribution,
// and the equipercentile equating of the two forms' synthetic distributions.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/support.hpp"
#include "irt/irt_detail.hpp"
#include "scorelink/equate.hpp"
#include "scorelink/irt.hpp"

namespace scorelink {

namespace {

// Why the scoring values scoring[1..ncat] cannot enter the recursion, or
// false when they can: whole numbers within the range of int that do not
// decrease from one category to the next.
bool scoring_fault(int ncat, const double* scoring, std::string* why)
{
    char text[160];
    for (int k = 1; k <= ncat; k++) {
        const double s = scoring[k];
        if (!(std::fabs(s) <= INT_MAX / 2)) {
            std::snprintf(text, sizeof text,
                          "the value %g of category %d is not a finite number "
                          "of a usable size",
                          s, k);
        } else if (s != std::trunc(s)) {
            std::snprintf(text, sizeof text, "the value %g of category %d is not a whole number", s,
                          k);
        } else if (k > 1 && s < scoring[k - 1]) {
            std::snprintf(text, sizeof text,
                          "the value %g of category %d is below the value %g "
                          "of category %d",
                          s, k, scoring[k - 1], k - 1);
        } else {
            continue;
        }
        *why = text;
        return true;
    }
    return false;
}

// Ends the program, naming who and the form, unless every item of
// items[1..nitems] can enter the recursion.
void require_recursion_scoring(const IRT_ITEM* items, int nitems, const char* who, const char* form)
{
    std::string why;
    for (int i = 1; i <= nitems; i++)
        if (scoring_fault(items[i].ncat, items[i].scoring.data(), &why))
            detail::fatal_format(
                "%s: item %d (ID %d) of %s cannot enter IRT observed-score equating: its scoring "
                "values must be whole numbers that do not decrease from one category to the "
                "next, but %s",
                who, i, items[i].id, form, why.c_str());
}

// out[j] = ((0 + s1[j] p1) + s2[j] p2) + ... over the first NC sources (the
// sources are only read).
template <int NC>
void weighted_sums(int n, const double* __restrict__ s1, const double* __restrict__ s2,
                   const double* __restrict__ s3, const double* __restrict__ s4, double p1,
                   double p2, double p3, double p4, double* __restrict__ out)
{
    for (int j = 0; j < n; j++) {
        double s = 0.0;
        s += s1[j] * p1;
        s += s2[j] * p2;
        if constexpr (NC >= 3) s += s3[j] * p3;
        if constexpr (NC >= 4) s += s4[j] * p4;
        out[j] = s;
    }
}

// next[j] for j in [lo, hi), where every term of the sum is inside prev:
// the sum over k = 1..NC, in that order, of prev[j - off[k]] prob[k].
template <int NC>
void convolve_inside(int lo, int hi, const double* prev, const int* off, const double* prob,
                     double* next)
{
    static_assert(NC >= 2 && NC <= 4);
    const int k3 = NC >= 3 ? 3 : 2, k4 = NC >= 4 ? 4 : 2;
    weighted_sums<NC>(hi - lo, prev + (lo - off[1]), prev + (lo - off[2]), prev + (lo - off[k3]),
                      prev + (lo - off[k4]), prob[1], prob[2], prob[k3], prob[k4], next + lo);
}

// One step of the recursion on score offsets: prev over len scores, an item
// whose category k scores off[k] above its lowest (off[1] = 0, off[ncat]
// its highest), next over len + off[ncat] scores (next and prev do not
// overlap). Each next[j] is the sum over k = 1..ncat, in that order, of
// prev[j - off[k]] prob[k], taking the terms whose index lies in prev.
void convolve(int len, const double* prev, int ncat, const int* off, const double* prob,
              double* next)
{
    const int top = off[ncat];
    auto edge = [&](int j) {
        double s = 0.0;
        for (int k = 1; k <= ncat; k++) {
            const int i = j - off[k];
            if (i >= 0 && i < len) s += prev[i] * prob[k];
        }
        next[j] = s;
    };
    // Scores top .. len - 1 take every category's term; the ones below and
    // above take only some (all scores, when the item's range is not
    // shorter than prev's).
    const int lo = top, hi = std::max(len, top);
    for (int j = 0; j < lo; j++) edge(j);
    switch (ncat) {
        case 2:
            convolve_inside<2>(lo, hi, prev, off, prob, next);
            break;
        case 3:
            convolve_inside<3>(lo, hi, prev, off, prob, next);
            break;
        case 4:
            convolve_inside<4>(lo, hi, prev, off, prob, next);
            break;
        default:
            for (int j = lo; j < hi; j++) edge(j);
            break;
    }
    for (int j = hi; j < len + top; j++) edge(j);
}

int largest_ncat(const IRT_ITEM* items, int nitems, int at_least)
{
    int m = std::max(at_least, 2);
    for (int i = 1; i <= nitems; i++) m = std::max(m, items[i].ncat);
    return m;
}

// The recursion over the items of one form, prepared once for many
// abilities: each item's response-function coefficients and score offsets,
// the form's score range, and the work arrays. The scoring values are
// checked first (a fault names who and form), so the range is known before
// anything is written.
class Recursion {
public:
    Recursion(const IRT_ITEM* items, int nitems, int maxcat, const char* who, const char* form)
        : items_(items), nitems_(nitems)
    {
        require_recursion_scoring(items, nitems, who, form);
        const int m = largest_ncat(items, nitems, maxcat);
        detail::allocate_or_die("memory allocation failure 1 in ObsDistGivenTheta()\n", [&] {
            coef_at_.assign(static_cast<std::size_t>(nitems) + 1, 0);
            off_at_.assign(static_cast<std::size_t>(nitems) + 1, 0);
            std::size_t ncoef = 0, noff = 0;
            for (int r = 1; r <= nitems; r++) {
                coef_at_[r] = ncoef;
                off_at_[r] = noff;
                ncoef += detail::coef_size(items[r].ncat);
                noff += static_cast<std::size_t>(items[r].ncat) + 1;
            }
            coef_.assign(ncoef + 1, 0.0);
            off_.assign(noff + 1, 0);
            p_.assign(static_cast<std::size_t>(m) + 1, 0.0);
            work_.assign(2 * detail::state_size(m), 0.0);
        });
        for (int r = 1; r <= nitems; r++) {
            const IRT_ITEM& it = items[r];
            detail::prepare_item(detail::view_of(it), true, 1.0, 0.0, coef_.data() + coef_at_[r]);
            int* off = off_.data() + off_at_[r];
            const int low = static_cast<int>(it.scoring[1]);
            for (int k = 1; k <= it.ncat; k++) off[k] = static_cast<int>(it.scoring[k]) - low;
            minn_ += low;
            maxn_ += static_cast<int>(it.scoring[it.ncat]);
        }
    }

    long long minn() const { return minn_; }
    long long range() const { return maxn_ - minn_ + 1; }

    // The conditional distribution at theta into dist[0..range() - 1];
    // sets fit->nRaws and raw. Returns 1, writing nothing, when the range
    // needs more than n places.
    int conditional(double theta, int n, IRT_FITDIST* fit, double* raw, double* dist)
    {
        const long long len = range();
        if (len > n) {
            fit->nRaws = static_cast<int>(std::min<long long>(len, INT_MAX));
            return 1;
        }
        if (f_.size() < static_cast<std::size_t>(len))
            detail::allocate_or_die("memory allocation failure 2 in ObsDistGivenTheta()\n", [&] {
                f_.assign(static_cast<std::size_t>(len), 0.0);
                g_.assign(static_cast<std::size_t>(len), 0.0);
            });

        // From the distribution of no items (score 0 for sure), one item at
        // a time; the two work arrays take turns.
        double* cur = f_.data();
        double* next = g_.data();
        cur[0] = 1.0;
        int have = 1;
        for (int r = 1; r <= nitems_; r++) {
            const IRT_ITEM& it = items_[r];
            detail::prepared_probs(detail::view_of(it), coef_.data() + coef_at_[r], theta,
                                   p_.data(), work_.data());
            const int* off = off_.data() + off_at_[r];
            convolve(have, cur, it.ncat, off, p_.data(), next);
            have += off[it.ncat];
            std::swap(cur, next);
        }
        std::copy(cur, cur + have, dist);
        for (int j = 0; j < have; j++) raw[j] = static_cast<double>(minn_ + j);
        fit->nRaws = have;
        return 0;
    }

private:
    const IRT_ITEM* items_;
    int nitems_;
    long long minn_ = 0, maxn_ = 0;
    std::vector<std::size_t> coef_at_, off_at_;
    std::vector<double> coef_;
    std::vector<int> off_;
    std::vector<double> p_, work_;
    std::vector<double> f_, g_;
};

// Ends the program unless fit holds the nRaws raw scores and distributions
// that EqRawFitMem sizes.
void require_fit(const IRT_FITDIST* fit, const char* who, const char* name)
{
    const std::size_t n = fit->nRaws > 0 ? static_cast<std::size_t>(fit->nRaws) : 0;
    if (fit->nRaws < 2 || fit->raw.size() < n || fit->fd_new_group.size() < n ||
        fit->fd_old_group.size() < n || fit->fd_synthetic.size() < n)
        detail::fatal_format(
            "%s: %s holds %zu raw scores for nRaws = %d; EqRawFitMem() sizes it for the form's "
            "items (at least 2 raw scores)",
            who, name, fit->raw.size(), fit->nRaws);
}

void require_group(int ntheta, const std::vector<double>& theta, const std::vector<double>& weight,
                   const char* who, const char* group)
{
    const std::size_t n = ntheta > 0 ? static_cast<std::size_t>(ntheta) : 0;
    if (ntheta < 1 || theta.size() < n + 1 || weight.size() < n + 1)
        detail::fatal_format(
            "%s: the %s group has no ability distribution (%d points); ThetaInfoRead() reads it",
            who, group, ntheta);
}

}  // namespace

// ---------------------------------------------------------------------------
// The recursion
// ---------------------------------------------------------------------------

int score_dist_step(int minn, int maxn, const double* prev, int ncat, const double* scoring,
                    const double* prob, int* new_minn, int* new_maxn, double* next)
{
    if (ncat < 1 || maxn < minn)
        detail::fatal_format(
            "score_dist_step(): an item of %d categories cannot be added to scores %d..%d", ncat,
            minn, maxn);
    std::string why;
    if (scoring_fault(ncat, scoring, &why))
        detail::fatal_format(
            "score_dist_step(): the item's scoring values must be whole numbers that do not "
            "decrease from one category to the next, but %s",
            why.c_str());
    const int low = static_cast<int>(scoring[1]);
    const long long lo = static_cast<long long>(minn) + low;
    const long long hi = static_cast<long long>(maxn) + static_cast<int>(scoring[ncat]);
    if (lo < INT_MIN || hi > INT_MAX)
        detail::fatal_format(
            "score_dist_step(): the scores %lld..%lld lie outside the range of int", lo, hi);

    std::vector<int> off;
    detail::allocate_or_die("memory allocation failure 1 in score_dist_step()\n",
                            [&] { off.assign(static_cast<std::size_t>(ncat) + 1, 0); });
    for (int k = 1; k <= ncat; k++) off[k] = static_cast<int>(scoring[k]) - low;
    convolve(maxn - minn + 1, prev, ncat, off.data(), prob, next);
    *new_minn = static_cast<int>(lo);
    *new_maxn = static_cast<int>(hi);
    return 0;
}

int ObsDistGivenTheta(double theta, const IRT_ITEM* items, int nitems, int maxcat, int n,
                      IRT_FITDIST* fit, double* raw, double* dist)
{
    Recursion recursion(items, nitems, maxcat, "ObsDistGivenTheta()", "the form");
    return recursion.conditional(theta, n, fit, raw, dist);
}

// ---------------------------------------------------------------------------
// Mixture over ability
// ---------------------------------------------------------------------------

namespace {

int mix_over_ability(Recursion& recursion, int n, int ntheta, const double* theta,
                     const double* weight, IRT_FITDIST* fit, double* raw, double* dist)
{
    std::vector<double> buffer;
    detail::allocate_or_die("memory allocation failure 1 in IRTmixObsDist()\n",
                            [&] { buffer.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0); });
    std::fill(dist, dist + std::max(n, 0), 0.0);
    for (int i = 1; i <= ntheta; i++) {
        if (recursion.conditional(theta[i], n, fit, raw, buffer.data()) != 0) return 1;
        for (int j = 0; j < fit->nRaws; j++) dist[j] = dist[j] + weight[i] * buffer[j];
    }

    double sum = 0.0;
    for (int j = 0; j < fit->nRaws; j++) sum += dist[j];
    if (!(sum > 0.0) || !std::isfinite(sum))
        detail::fatal_format(
            "IRTmixObsDist(): the summed-score distributions mixed over %d ability points "
            "total %g; the weights need a positive, finite total",
            ntheta, sum);
    for (int j = 0; j < fit->nRaws; j++) dist[j] = dist[j] / sum;
    return 0;
}

}  // namespace

int IRTmixObsDist(const IRT_ITEM* items, int nitems, int n, int ntheta, const double* theta,
                  const double* weight, IRT_FITDIST* fit, double* raw, double* dist)
{
    Recursion recursion(items, nitems, 2, "IRTmixObsDist()", "the form");
    return mix_over_ability(recursion, n, ntheta, theta, weight, fit, raw, dist);
}

// ---------------------------------------------------------------------------
// Observed-score equating
// ---------------------------------------------------------------------------

namespace {

// Both groups' fitted distributions of one form and their synthetic mixture;
// first_check numbers the "Possibly wrong execution" messages of the form.
void fit_form(const IRT_FORMS* StInfo, const IRT_ITEM* items, int nitems, const char* form,
              double w1, double w2, IRT_FITDIST* fit, int first_check)
{
    Recursion recursion(items, nitems, 2, "IRTmixObsEq()", form);
    const int n = fit->nRaws;
    const int ntheta[2] = {StInfo->n_new_theta, StInfo->n_old_theta};
    const double* theta[2] = {StInfo->new_theta.data(), StInfo->old_theta.data()};
    const double* weight[2] = {StInfo->new_weight.data(), StInfo->old_weight.data()};
    double* dist[2] = {fit->fd_new_group.data(), fit->fd_old_group.data()};
    for (int g = 0; g < 2; g++)
        if (mix_over_ability(recursion, n, ntheta[g], theta[g], weight[g], fit, fit->raw.data(),
                             dist[g]) != 0 ||
            fit->nRaws != n) {
            char message[64];
            std::snprintf(message, sizeof message,
                          "\nPossibly wrong execution %d in IRTmixObsEq()\n", first_check + g);
            fatal_exit(message);
        }
    for (int i = 0; i < n; i++)
        fit->fd_synthetic[i] = w1 * fit->fd_new_group[i] + w2 * fit->fd_old_group[i];
}

}  // namespace

int IRTmixObsEq(const IRT_FORMS* StInfo, const IRT_ITEM* NewItems, const IRT_ITEM* OldItems,
                double w1, double w2, IRT_FITDIST* NewForm, IRT_FITDIST* OldForm,
                IRT_EQRESULT* result)
{
    const char* who = "IRTmixObsEq()";
    require_fit(NewForm, who, "NewForm");
    require_fit(OldForm, who, "OldForm");
    require_group(StInfo->n_new_theta, StInfo->new_theta, StInfo->new_weight, who, "new");
    require_group(StInfo->n_old_theta, StInfo->old_theta, StInfo->old_weight, who, "old");
    const int nx = NewForm->nRaws, ny = OldForm->nRaws;
    if (result->ose.size() < static_cast<std::size_t>(nx))
        detail::fatal_format(
            "%s: the result holds %zu observed-score equivalents, but the new form has %d raw "
            "scores; EqResultMem() sizes it",
            who, result->ose.size(), nx);

    fit_form(StInfo, NewItems, StInfo->n_new_items, "the new form", w1, w2, NewForm, 1);
    fit_form(StInfo, OldItems, StInfo->n_old_items, "the old form", w1, w2, OldForm, 3);

    std::vector<double> cx, cy, pr;
    detail::allocate_or_die("memory allocation failure 1 in IRTmixObsEq()\n",
                            [&] { cx.assign(static_cast<std::size_t>(nx), 0.0); });
    detail::allocate_or_die("memory allocation failure 2 in IRTmixObsEq()\n",
                            [&] { cy.assign(static_cast<std::size_t>(ny), 0.0); });
    detail::allocate_or_die("memory allocation failure 3 in IRTmixObsEq()\n",
                            [&] { pr.assign(static_cast<std::size_t>(nx), 0.0); });
    cumulate_rfd(0.0, nx - 1.0, 1.0, NewForm->fd_synthetic.data(), cx.data());
    cumulate_rfd(0.0, ny - 1.0, 1.0, OldForm->fd_synthetic.data(), cy.data());
    detail::percentile_ranks(0.0, nx - 1.0, 1.0, nx, cx.data(), pr.data());
    equipercentile_equate(ny, OldForm->raw[0], OldForm->raw[1] - OldForm->raw[0], cy.data(), nx,
                          pr.data(), result->ose.data());
    return 0;
}

}  // namespace scorelink
