// Scale transformation methods: mean/mean and mean/sigma on the common
// items' parameters, and the Haebara and Stocking-Lord characteristic-curve
// criteria minimised over the ability distributions of both groups.
#include <cmath>
#include <new>
#include <vector>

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
    try {
        v.push_back(x);
    } catch (const std::bad_alloc&) {
        fatal_exit(message);
    }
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

// The inputs of the criteria and gradients, set by the drivers (the
// minimiser takes plain function callbacks), and what they hoist out of the
// evaluations: the category total K, the weight totals and scratch storage.
struct LinkState {
    const IRT_FORMS* forms = nullptr;
    const IRT_PAIR* pairs = nullptr;
    int sym = 2;
    int standardize = 0;
    double K = 0.0;
    double Wx = 0.0, Wy = 0.0;
    std::vector<double> own, other, deriv, work;
};

thread_local LinkState g_link;

void set_link_state(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize)
{
    LinkState& s = g_link;
    s.forms = StInfo;
    s.pairs = pairs;
    s.sym = sym;
    s.standardize = standardize;
    int K = 0, maxcat = 2;
    for (int r = 1; r <= StInfo->n_common; r++) {
        K += pairs[r].ncat;
        if (pairs[r].ncat > maxcat) maxcat = pairs[r].ncat;
    }
    s.K = K;
    s.Wx = 0.0;
    for (int i = 1; i <= StInfo->n_new_theta; i++) s.Wx += StInfo->new_weight[i];
    s.Wy = 0.0;
    for (int i = 1; i <= StInfo->n_old_theta; i++) s.Wy += StInfo->old_weight[i];
    const std::size_t len = static_cast<std::size_t>(maxcat) + 2;
    s.own.assign(len, 0.0);
    s.other.assign(len, 0.0);
    s.deriv.assign(len, 0.0);
    s.work.assign(len, 0.0);
}

LinkState& link_state(const char* caller)
{
    if (!g_link.forms)
        detail::fatal_format("%s() was called before link_haebara() or link_stocking_lord() "
                             "gave it its inputs",
                             caller);
    return g_link;
}

enum class Method { Haebara, StockingLord };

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
double standardized(double part, double div) { return div == 0.0 ? 0.0 : part / div; }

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
    double* own = s.own.data();
    double* other = s.other.data();
    double* dP = s.deriv.data();
    double* work = s.work.data();

    double total = 0.0, totalA = 0.0, totalB = 0.0;
    for (int i = 1; i <= npts; i++) {
        const double t = theta[i];
        const double fA = grad ? detail::du_dA(old, t, A, B) : 0.0;
        const double fB = grad ? detail::du_dB(old, A) : 0.0;
        double sum = 0.0, sumA = 0.0, sumB = 0.0;
        for (int r = 1; r <= f->n_common; r++) {
            const IRT_PAIR& p = s.pairs[r];
            const detail::ItemView mine = old ? detail::old_side(p) : detail::new_side(p);
            const detail::ItemView theirs = old ? detail::new_side(p) : detail::old_side(p);
            detail::item_probs(mine, t, old, 1.0, 0.0, own);
            if (grad)
                detail::item_probs_du(theirs, t, old, A, B, other, dP, work);
            else
                detail::item_probs(theirs, t, old, A, B, other);
            for (int k = 1; k <= p.ncat; k++) {
                const double diff = own[k] - other[k];
                if (m == Method::Haebara) {
                    sum += diff * diff;
                    if (grad) {
                        sumA += diff * (fA * dP[k]);
                        sumB += diff * (fB * dP[k]);
                    }
                } else {
                    const double sk = p.scoring[k];
                    sum += sk * diff;
                    if (grad) {
                        sumA += sk * (fA * dP[k]);
                        sumB += sk * (fB * dP[k]);
                    }
                }
            }
        }
        if (m == Method::Haebara) {
            total += weight[i] * sum;
            totalA += weight[i] * sumA;
            totalB += weight[i] * sumB;
        } else {
            total += weight[i] * sum * sum;
            totalA += weight[i] * sum * sumA;
            totalB += weight[i] * sum * sumB;
        }
    }
    if (grad) {
        *gA = -2.0 * totalA;
        *gB = -2.0 * totalB;
    }
    return total;
}

double criterion(Method m, const char* caller, const double* x)
{
    LinkState& s = link_state(caller);
    double e, f, div_old, div_new;
    part_weights(s.sym, &e, &f);
    part_divisors(s, m, &div_old, &div_new);
    double value = 0.0;
    if (e != 0.0)
        value += e * standardized(scale_part(s, m, true, x[1], x[2], nullptr, nullptr), div_old);
    if (f != 0.0)
        value += f * standardized(scale_part(s, m, false, x[1], x[2], nullptr, nullptr), div_new);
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

void run_link(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize,
              double A0, double B0, double* A, double* B, mv_objective func, mv_gradient dfunc)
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

double haebara_criterion(const double* x)
{
    return criterion(Method::Haebara, "haebara_criterion", x);
}

void haebara_gradient(const double* x, double* g)
{
    gradient(Method::Haebara, "haebara_gradient", x, g);
}

double sl_criterion(const double* x) { return criterion(Method::StockingLord, "sl_criterion", x); }

void sl_gradient(const double* x, double* g)
{
    gradient(Method::StockingLord, "sl_gradient", x, g);
}

void link_haebara(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym, int standardize,
                  double A0, double B0, double* A, double* B)
{
    run_link(StInfo, pairs, sym, standardize, A0, B0, A, B, haebara_criterion, haebara_gradient);
}

void link_stocking_lord(const IRT_FORMS* StInfo, const IRT_PAIR* pairs, int sym,
                        int standardize, double A0, double B0, double* A, double* B)
{
    run_link(StInfo, pairs, sym, standardize, A0, B0, A, B, sl_criterion, sl_gradient);
}

}  // namespace scorelink
