// Scale transformation methods: mean/mean and mean/sigma on the common
// items' parameters, and the Haebara and Stocking-Lord characteristic-curve
// criteria minimised over the ability distributions of both groups.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/support.hpp"
#include "irt/irt_detail.hpp"
#include "scorelink/core.hpp"
#include "scorelink/irt.hpp"
#include "scorelink/numeric.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Moment methods
// ---------------------------------------------------------------------------

namespace {

void push_or_die(std::vector<double>& v, double x, const char* message)
{
    detail::allocate_or_die(message, [&] { v.push_back(x); });
}

// The location values of the common items (pairs in order, values in the
// order of k): b[2..ncat] for L3, GR and PC, -c[k] / a[k] for NR, which is
// undefined for a slope of 0.
void collect_locations(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, std::vector<double>& nl,
                       std::vector<double>& ol, const char* new_failure, const char* old_failure)
{
    for (int r = 1; r <= StInfo->n_common; r++) {
        const IRT_PAIR& p = pairs[r];
        if (p.model == IRT_MODEL_NR) {
            for (int k = 1; k <= p.ncat; k++) {
                if (p.new_a[k] == 0.0 || p.old_a[k] == 0.0)
                    detail::fatal_format(
                        "The location value -c/a of category %d of NR common item %d (new ID %d, "
                        "old ID %d) is undefined: its slope on the %s form is 0",
                        k, r, p.new_id, p.old_id, p.new_a[k] == 0.0 ? "new" : "old");
                push_or_die(nl, -p.new_c[k] / p.new_a[k], new_failure);
                push_or_die(ol, -p.old_c[k] / p.old_a[k], old_failure);
            }
        } else {
            for (int k = 2; k <= p.ncat; k++) {
                push_or_die(nl, p.new_b[k], new_failure);
                push_or_die(ol, p.old_b[k], old_failure);
            }
        }
    }
}

double mean_of(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
}

// Population standard deviation sqrt(sum of squares / n - mean^2); a
// rounding residue below 0 counts as no spread.
double sd_of(const std::vector<double>& v, double mean)
{
    double sumsq = 0.0;
    for (double x : v) sumsq += x * x;
    const double var = sumsq / static_cast<double>(v.size()) - mean * mean;
    return var > 0.0 ? std::sqrt(var) : 0.0;
}

}  // namespace

void StMeanMean(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, double* A, double* B)
{
    std::vector<double> ns, os, nl, ol;
    for (int r = 1; r <= StInfo->n_common; r++) {
        const IRT_PAIR& p = pairs[r];
        const int first = p.model == IRT_MODEL_NR ? 1 : 2;
        const int last = p.model == IRT_MODEL_NR ? p.ncat : 2;
        for (int k = first; k <= last; k++) {
            push_or_die(ns, p.new_a[k], "memory allocation failure 1 in StMeanMean()\n");
            push_or_die(os, p.old_a[k], "memory allocation failure 2 in StMeanMean()\n");
        }
    }
    collect_locations(StInfo, pairs, nl, ol, "memory allocation failure 3 in StMeanMean()\n",
                      "memory allocation failure 4 in StMeanMean()\n");
    if (ns.empty() || nl.empty()) {
        *A = 1.0;
        *B = 0.0;
        return;
    }
    const double old_mean = mean_of(os);
    if (old_mean == 0.0)
        fatal_exit(
            "The mean/mean slope cannot be computed: the old form's common-item slopes have "
            "mean 0");
    *A = mean_of(ns) / old_mean;
    *B = mean_of(ol) - *A * mean_of(nl);
}

void StMeanSigma(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, double* A, double* B)
{
    std::vector<double> nl, ol;
    collect_locations(StInfo, pairs, nl, ol, "memory allocation failure 1 in StMeanSigma()\n",
                      "memory allocation failure 2 in StMeanSigma()\n");
    if (nl.empty()) {
        *A = 1.0;
        *B = 0.0;
        return;
    }
    const double new_mean = mean_of(nl);
    const double old_mean = mean_of(ol);
    const double new_sd = sd_of(nl, new_mean);
    if (new_sd == 0.0)
        fatal_exit(
            "The mean/sigma slope cannot be computed: the location values of the new form's "
            "common items have no spread (standard deviation 0)");
    *A = sd_of(ol, old_mean) / new_sd;
    *B = old_mean - *A * new_mean;
}

// ---------------------------------------------------------------------------
// Characteristic-curve methods
// ---------------------------------------------------------------------------

namespace {

enum class Method { Haebara, StockingLord };

// The inputs of the criteria and gradients, set by the drivers (the
// minimiser takes plain function callbacks), and what they hoist out of the
// evaluations: the category total K, the weight totals, the probabilities
// of each form's own items at its group's points (they do not depend on A
// and B) and scratch storage.
struct LinkState {
    const IRT_FORMS* forms = nullptr;
    const IRT_PAIR* pairs = nullptr;
    int sym = 2;
    int standardize = 0;
    double K = 0.0;
    double Wx = 0.0, Wy = 0.0;
    std::vector<int> offset;               // offset[r]: first category of pair r in a row of K
    std::vector<double> own_old;           // P_Y at old_theta[i]: row i - 1, K per row
    std::vector<double> own_new;           // P_X at new_theta[i]
    std::vector<std::size_t> coef_offset;  // coef_offset[r]: pair r's coefficients in coef
    std::vector<double> coef;              // the transformed items of one evaluation
    std::vector<double> other, deriv, work, acc;
    // Per scale (0 old, 1 new): the other form's item states at every point
    // for the (A, B) last evaluated there, so that the gradient at the point
    // the criterion was just evaluated at needs no new exponentials.
    std::vector<std::size_t> state_offset;  // pair r's state within a row
    std::size_t state_row = 0;              // doubles per point
    struct States {
        bool set = false;
        double A = 0.0, B = 0.0;
        std::vector<double> S;
    } states[2];
    // The last criterion values by point, bit for bit: the minimiser
    // evaluates each accepted point three times (the last trial of a line
    // search, the start of the next one, and the value it returns after
    // that search's trials).
    struct Memo {
        bool set = false;
        int method = 0;
        double x1 = 0.0, x2 = 0.0, value = 0.0;
    } memo[8];
    int memo_next = 0;
};

thread_local LinkState g_link;

// Probabilities P[1..ncat] of every pair's own item (old = true: the
// old-form item) at each point, one row of K per point.
void own_probabilities(const LinkState& s, bool old, std::vector<double>& out)
{
    const IRT_FORMS* f = s.forms;
    const int npts = old ? f->n_old_theta : f->n_new_theta;
    const double* theta = old ? f->old_theta.data() : f->new_theta.data();
    const std::size_t K = static_cast<std::size_t>(s.K);
    out.assign(static_cast<std::size_t>(npts) * K + 1, 0.0);
    for (int i = 1; i <= npts; i++)
        for (int r = 1; r <= f->n_common; r++) {
            const IRT_PAIR& p = s.pairs[r];
            // The row entry before the pair's first category plays P[0].
            double* P = out.data() + (i - 1) * K + s.offset[r] - 1;
            const double keep = P[0];
            detail::item_probs(old ? detail::old_side(p) : detail::new_side(p), theta[i], old, 1.0,
                               0.0, P);
            P[0] = keep;
        }
}

void set_link_state(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize)
{
    LinkState& s = g_link;
    s.forms = StInfo;
    s.pairs = pairs;
    s.sym = sym;
    s.standardize = standardize;
    // Each pair's place in a row of K probabilities, in the coefficients and
    // in a row of states.
    const std::size_t places = static_cast<std::size_t>(StInfo->n_common) + 1;
    s.offset.assign(places, 0);
    s.coef_offset.assign(places, 0);
    s.state_offset.assign(places, 0);
    int K = 0, maxcat = 2;
    std::size_t total = 0;
    s.state_row = 0;
    for (int r = 1; r <= StInfo->n_common; r++) {
        const int ncat = pairs[r].ncat;
        s.offset[r] = K + 1;
        K += ncat;
        if (ncat > maxcat) maxcat = ncat;
        s.coef_offset[r] = total;
        total += detail::coef_size(ncat);
        s.state_offset[r] = s.state_row;
        s.state_row += detail::state_size(ncat);
    }
    s.K = K;
    s.coef.assign(total + 1, 0.0);
    s.Wx = 0.0;
    for (int i = 1; i <= StInfo->n_new_theta; i++) s.Wx += StInfo->new_weight[i];
    s.Wy = 0.0;
    for (int i = 1; i <= StInfo->n_old_theta; i++) s.Wy += StInfo->old_weight[i];
    const std::size_t len = static_cast<std::size_t>(maxcat) + 2;
    s.other.assign(len, 0.0);
    s.deriv.assign(len, 0.0);
    s.work.assign(2 * len, 0.0);
    s.states[0].S.assign(static_cast<std::size_t>(StInfo->n_old_theta) * s.state_row + 1, 0.0);
    s.states[1].S.assign(static_cast<std::size_t>(StInfo->n_new_theta) * s.state_row + 1, 0.0);
    s.states[0].set = s.states[1].set = false;
    own_probabilities(s, true, s.own_old);
    own_probabilities(s, false, s.own_new);
    for (LinkState::Memo& memo : s.memo) memo.set = false;
}

bool same_bits(double u, double v)
{
    return std::memcmp(&u, &v, sizeof u) == 0;
}

LinkState& link_state(const char* caller)
{
    if (!g_link.forms)
        detail::fatal_format(
            "%s() has no inputs: link_haebara() or link_stocking_lord() gives "
            "them",
            caller);
    return g_link;
}

// Weights (e, f) of the old-scale and new-scale parts.
void part_weights(int sym, double* e, double* f)
{
    *e = sym == 1 ? 0.0 : 1.0;
    *f = sym == 0 ? 0.0 : 1.0;
}

// Divisors of the two parts: K W for Haebara and W for Stocking-Lord when
// standardization is on, else 1.
void part_divisors(const LinkState& s, Method m, double* div_old, double* div_new)
{
    *div_old = 1.0;
    *div_new = 1.0;
    if (s.standardize != 1) return;
    const double k = m == Method::Haebara ? s.K : 1.0;
    *div_old = k * s.Wy;
    *div_new = k * s.Wx;
}

// A part over a zero divisor (no common items) is itself 0.
double standardized(double part, double div)
{
    return div == 0.0 ? 0.0 : part / div;
}

// Adds one pair's terms at every point to the per-point sums: Haebara's
// squared differences or Stocking-Lord's scored differences, and with Grad
// their derivative terms with respect to A and B.
template <Method M, bool Grad>
void accumulate(const detail::ItemView& theirs, const double* scoring, int npts,
                const double* theta, const double* own, std::size_t own_stride, const double* S,
                std::size_t state_stride, bool old, double A, double B, double* P, double* dP,
                double* sum, double* sumA, double* sumB)
{
    const int ncat = theirs.ncat;
    const bool gr = theirs.model == IRT_MODEL_GR;
    const double fB = Grad ? detail::du_dB(old, A) : 0.0;
    for (int i = 1; i <= npts; i++, S += state_stride, own += own_stride) {
        // The state is the probabilities themselves except for GR.
        const double* prob = S;
        if (gr) {
            detail::state_probs(theirs, S, P);
            prob = P;
        }
        if (Grad) detail::state_dprobs_du(theirs, S, prob, dP);
        const double fA = Grad ? detail::du_dA(old, theta[i], A, B) : 0.0;
        double si = sum[i], sa = Grad ? sumA[i] : 0.0, sb = Grad ? sumB[i] : 0.0;
        for (int k = 1; k <= ncat; k++) {
            const double diff = own[k] - prob[k];
            if (M == Method::Haebara) {
                si += diff * diff;
                if (Grad) {
                    sa += diff * (fA * dP[k]);
                    sb += diff * (fB * dP[k]);
                }
            } else {
                si += scoring[k] * diff;
                if (Grad) {
                    sa += scoring[k] * (fA * dP[k]);
                    sb += scoring[k] * (fB * dP[k]);
                }
            }
        }
        sum[i] = si;
        if (Grad) {
            sumA[i] = sa;
            sumB[i] = sb;
        }
    }
}

// One scale of a criterion: old = true is the old scale (old group's points,
// the old-form item as it is against the new-form item transformed onto the
// old scale); false the new scale. With a gradient, gA and gB receive its
// derivatives with respect to A and B.
double scale_part(LinkState& s, Method m, bool old, double A, double B, double* gA, double* gB)
{
    const IRT_FORMS* f = s.forms;
    const int npts = old ? f->n_old_theta : f->n_new_theta;
    const double* theta = old ? f->old_theta.data() : f->new_theta.data();
    const double* weight = old ? f->old_weight.data() : f->new_weight.data();
    const bool grad = gA != nullptr;
    const std::size_t K = static_cast<std::size_t>(s.K);
    const double* own_rows = old ? s.own_old.data() : s.own_new.data();
    double* other = s.other.data();
    double* dP = s.deriv.data();
    double* work = s.work.data();

    // The other form's items re-expressed on this scale, prepared once for
    // all points, unless their states at (A, B) are at hand.
    LinkState::States& states = s.states[old ? 0 : 1];
    const bool reuse = states.set && same_bits(states.A, A) && same_bits(states.B, B);
    if (!reuse)
        for (int r = 1; r <= f->n_common; r++) {
            const IRT_PAIR& p = s.pairs[r];
            detail::prepare_item(old ? detail::new_side(p) : detail::old_side(p), old, A, B,
                                 s.coef.data() + s.coef_offset[r]);
        }

    // Per point, the sums over pairs and categories in their order (pairs
    // outside so that each item's points are computed in one run).
    std::vector<double>& acc = s.acc;
    acc.assign(3 * (static_cast<std::size_t>(npts) + 1), 0.0);
    double* sum = acc.data();
    double* sumA = sum + npts + 1;
    double* sumB = sumA + npts + 1;
    for (int r = 1; r <= f->n_common; r++) {
        const IRT_PAIR& p = s.pairs[r];
        const detail::ItemView theirs = old ? detail::new_side(p) : detail::old_side(p);
        double* S = states.S.data() + s.state_offset[r];
        if (!reuse)
            detail::prepared_states(theirs, s.coef.data() + s.coef_offset[r], npts, theta, S,
                                    s.state_row, work);
        const double* own = own_rows + s.offset[r] - 1;
        if (m == Method::Haebara) {
            if (grad)
                accumulate<Method::Haebara, true>(theirs, p.scoring.data(), npts, theta, own, K, S,
                                                  s.state_row, old, A, B, other, dP, sum, sumA,
                                                  sumB);
            else
                accumulate<Method::Haebara, false>(theirs, p.scoring.data(), npts, theta, own, K, S,
                                                   s.state_row, old, A, B, other, dP, sum, sumA,
                                                   sumB);
        } else {
            if (grad)
                accumulate<Method::StockingLord, true>(theirs, p.scoring.data(), npts, theta, own,
                                                       K, S, s.state_row, old, A, B, other, dP, sum,
                                                       sumA, sumB);
            else
                accumulate<Method::StockingLord, false>(theirs, p.scoring.data(), npts, theta, own,
                                                        K, S, s.state_row, old, A, B, other, dP,
                                                        sum, sumA, sumB);
        }
    }
    double total = 0.0, totalA = 0.0, totalB = 0.0;
    for (int i = 1; i <= npts; i++) {
        if (m == Method::Haebara) {
            total += weight[i] * sum[i];
            totalA += weight[i] * sumA[i];
            totalB += weight[i] * sumB[i];
        } else {
            total += weight[i] * sum[i] * sum[i];
            totalA += weight[i] * sum[i] * sumA[i];
            totalB += weight[i] * sum[i] * sumB[i];
        }
    }
    states.set = true;
    states.A = A;
    states.B = B;
    if (grad) {
        *gA = -2.0 * totalA;
        *gB = -2.0 * totalB;
    }
    return total;
}

double criterion(Method m, const char* caller, const double* x)
{
    LinkState& s = link_state(caller);
    for (const LinkState::Memo& memo : s.memo)
        if (memo.set && memo.method == static_cast<int>(m) && same_bits(memo.x1, x[1]) &&
            same_bits(memo.x2, x[2]))
            return memo.value;
    double e, f, div_old, div_new;
    part_weights(s.sym, &e, &f);
    part_divisors(s, m, &div_old, &div_new);
    double value = 0.0;
    if (e != 0.0)
        value += e * standardized(scale_part(s, m, true, x[1], x[2], nullptr, nullptr), div_old);
    if (f != 0.0)
        value += f * standardized(scale_part(s, m, false, x[1], x[2], nullptr, nullptr), div_new);
    s.memo[s.memo_next] = {true, static_cast<int>(m), x[1], x[2], value};
    s.memo_next = (s.memo_next + 1) % 8;
    return value;
}

void gradient(Method m, const char* caller, const double* x, double* g)
{
    LinkState& s = link_state(caller);
    double e, f, div_old, div_new;
    part_weights(s.sym, &e, &f);
    part_divisors(s, m, &div_old, &div_new);
    g[1] = 0.0;
    g[2] = 0.0;
    if (e != 0.0) {
        double gA, gB;
        (void)scale_part(s, m, true, x[1], x[2], &gA, &gB);
        g[1] += e * standardized(gA, div_old);
        g[2] += e * standardized(gB, div_old);
    }
    if (f != 0.0) {
        double gA, gB;
        (void)scale_part(s, m, false, x[1], x[2], &gA, &gB);
        g[1] += f * standardized(gA, div_new);
        g[2] += f * standardized(gB, div_new);
    }
}

void run_link(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize, double A0,
              double B0, double* A, double* B, mv_objective func, mv_gradient dfunc)
{
    set_link_state(StInfo, pairs, sym, standardize);
    double x[3] = {0.0, A0, B0};
    int iter = 0;
    double fret = 0.0;
    mv_quasi_newton(x, 2, 1.0e-10, &iter, &fret, func, dfunc);
    *A = x[1];
    *B = x[2];
}

}  // namespace

void detail::clear_link_state()
{
    g_link = LinkState();
}

double haebara_criterion(const double* x)
{
    return criterion(Method::Haebara, "haebara_criterion", x);
}

void haebara_gradient(const double* x, double* g)
{
    gradient(Method::Haebara, "haebara_gradient", x, g);
}

double sl_criterion(const double* x)
{
    return criterion(Method::StockingLord, "sl_criterion", x);
}

void sl_gradient(const double* x, double* g)
{
    gradient(Method::StockingLord, "sl_gradient", x, g);
}

void link_haebara(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize,
                  double A0, double B0, double* A, double* B)
{
    run_link(StInfo, pairs, sym, standardize, A0, B0, A, B, haebara_criterion, haebara_gradient);
}

void link_stocking_lord(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize,
                        double A0, double B0, double* A, double* B)
{
    run_link(StInfo, pairs, sym, standardize, A0, B0, A, B, sl_criterion, sl_gradient);
}

}  // namespace scorelink
