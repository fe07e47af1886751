// Item response functions of the L3, GR, PC and NR models, their derivatives
// with respect to the slope A and intercept B of a scale transformation, and
// the dispatchers for common items and single items.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "irt/irt_detail.hpp"
#include "scorelink/irt.hpp"

namespace scorelink {

namespace detail {

namespace {

// Slope and location of an L3 or GR parameter pair after the transformation.
inline void transform(double a, double b, bool old, double A, double B, double* as, double* bs)
{
    if (old) {
        *as = a / A;
        *bs = A * b + B;
    } else {
        *as = A * a;
        *bs = (b - B) / A;
    }
}

// P[i] = exp(z[i]) / sum of exp(z[1..ncat]), z given in P. The ratio is
// taken as it stands while the sum of exponentials is a normal double;
// otherwise (overflow to infinity, or underflow towards 0 that leaves 0/0 or
// few digits) the largest exponent is subtracted first, which changes
// nothing mathematically.
void softmax(int ncat, double* P)
{
    Scratch zs(static_cast<std::size_t>(ncat) + 1);
    double* z = zs.get();
    double sum = 0.0;
    for (int i = 1; i <= ncat; i++) {
        z[i] = P[i];
        P[i] = std::exp(z[i]);
        sum += P[i];
    }
    if (!(sum >= DBL_MIN && sum <= DBL_MAX)) {
        double m = z[1];
        for (int i = 2; i <= ncat; i++)
            if (z[i] > m) m = z[i];
        sum = 0.0;
        for (int i = 1; i <= ncat; i++) {
            P[i] = std::exp(z[i] - m);
            sum += P[i];
        }
    }
    for (int i = 1; i <= ncat; i++) P[i] = P[i] / sum;
}

}  // namespace

bool is_old_direction(const char* direction) { return std::strcmp(direction, "old") == 0; }

void l3_probs(double theta, double D, double a, double b, double c, bool old, double A, double B,
              double* P)
{
    double as, bs;
    transform(a, b, old, A, B, &as, &bs);
    const double z = -D * as * (theta - bs);
    const double ez = std::exp(z);
    P[2] = c + (1.0 - c) / (1.0 + ez);
    // exp(z) / (1 + exp(z)) with the exponent z subtracted once exp(z) overflows.
    P[1] = std::isinf(ez) ? (1.0 - c) / (std::exp(-z) + 1.0) : (1.0 - c) * ez / (1.0 + ez);
}

double gr_star(int k, double theta, double D, double a, double b_k, bool old, double A, double B)
{
    if (k == 1) return 1.0;
    double as, bs;
    transform(a, b_k, old, A, B, &as, &bs);
    return 1.0 / (1.0 + std::exp(-D * as * (theta - bs)));
}

void gr_probs(int ncat, double theta, double D, double a, const double* b, bool old, double A,
              double B, double* P)
{
    double next = 0.0;  // P*_(ncat+1)
    for (int k = ncat; k >= 1; k--) {
        const double star = gr_star(k, theta, D, a, b[k], old, A, B);
        P[k] = star - next;
        next = star;
    }
}

void pc_probs(int ncat, double theta, double D, double a, const double* b, bool old, double A,
              double B, double* P)
{
    double S = 0.0;
    for (int i = 1; i <= ncat; i++) {
        if (i >= 2) S += b[i];
        const double di = static_cast<double>(i);
        P[i] = old ? theta * (D * a * di / A) - D * a * S - (B / A) * D * a * di
                   : theta * (A * D * a * di) + B * D * a * di - D * a * S;
    }
    softmax(ncat, P);
}

void nr_probs(int ncat, double theta, const double* a, const double* c, bool old, double A,
              double B, double* P)
{
    for (int i = 1; i <= ncat; i++)
        P[i] = old ? theta * (a[i] / A) + (c[i] - (B / A) * a[i])
                   : theta * (A * a[i]) + (B * a[i] + c[i]);
    softmax(ncat, P);
}

void item_probs(const ItemView& it, double theta, bool old, double A, double B, double* P)
{
    switch (it.model) {
    case IRT_MODEL_L3:
        l3_probs(theta, it.D, it.a[2], it.b[2], it.c[2], old, A, B, P);
        break;
    case IRT_MODEL_GR:
        gr_probs(it.ncat, theta, it.D, it.a[2], it.b, old, A, B, P);
        break;
    case IRT_MODEL_PC:
        pc_probs(it.ncat, theta, it.D, it.a[2], it.b, old, A, B, P);
        break;
    default:
        nr_probs(it.ncat, theta, it.a, it.c, old, A, B, P);
        break;
    }
}

void item_probs_du(const ItemView& it, double theta, bool old, double A, double B, double* P,
                   double* dP, double* work)
{
    const int ncat = it.ncat;
    switch (it.model) {
    case IRT_MODEL_L3: {
        const double c = it.c[2];
        l3_probs(theta, it.D, it.a[2], it.b[2], c, old, A, B, P);
        dP[2] = it.D * it.a[2] * (P[2] - c) * (1.0 - P[2]) / (1.0 - c);
        dP[1] = -dP[2];
        break;
    }
    case IRT_MODEL_GR: {
        const double Da = it.D * it.a[2];
        work[ncat + 1] = 0.0;
        for (int k = ncat; k >= 1; k--) work[k] = gr_star(k, theta, it.D, it.a[2], it.b[k], old, A, B);
        for (int k = 1; k <= ncat; k++) {
            P[k] = work[k] - work[k + 1];
            dP[k] = Da * (work[k] * (1.0 - work[k]) - work[k + 1] * (1.0 - work[k + 1]));
        }
        break;
    }
    case IRT_MODEL_PC: {
        pc_probs(ncat, theta, it.D, it.a[2], it.b, old, A, B, P);
        const double Da = it.D * it.a[2];
        double sum = 0.0;
        for (int i = 1; i <= ncat; i++) sum += Da * i * P[i];
        for (int k = 1; k <= ncat; k++) dP[k] = P[k] * (Da * k - sum);
        break;
    }
    default: {
        nr_probs(ncat, theta, it.a, it.c, old, A, B, P);
        double sum = 0.0;
        for (int i = 1; i <= ncat; i++) sum += it.a[i] * P[i];
        for (int k = 1; k <= ncat; k++) dP[k] = P[k] * (it.a[k] - sum);
        break;
    }
    }
}

}  // namespace detail

namespace {

using detail::ItemView;

double prob(const ItemView& it, int k, double theta, bool old, double A, double B)
{
    detail::Scratch s(static_cast<std::size_t>(it.ncat) + 1);
    detail::item_probs(it, theta, old, A, B, s.get());
    return s.get()[k];
}

// d/dA (wrt_A) or d/dB of the probability of category k.
double deriv(const ItemView& it, int k, double theta, bool old, bool wrt_A, double A, double B)
{
    const std::size_t n = static_cast<std::size_t>(it.ncat) + 2;
    detail::Scratch s(3 * n);
    double* P = s.get();
    double* dP = P + n;
    detail::item_probs_du(it, theta, old, A, B, P, dP, dP + n);
    const double factor = wrt_A ? detail::du_dA(old, theta, A, B) : detail::du_dB(old, A);
    return factor * dP[k];
}

// The single-parameter models in the layout of IRT_ITEM: slope in a[2],
// difficulty / boundaries in b[], asymptote in c[2].
ItemView l3_view(double D, double a, double b, double c, double (&store)[9])
{
    store[2] = a;
    store[5] = b;
    store[8] = c;
    return {IRT_MODEL_L3, 2, D, store, store + 3, store + 6};
}

ItemView slope_view(int model, int ncat, double D, double a, const double* b, double (&store)[3])
{
    store[2] = a;
    return {model, ncat, D, store, b, nullptr};
}

ItemView nr_view(int ncat, const double* a, const double* c)
{
    return {IRT_MODEL_NR, ncat, 1.0, a, nullptr, c};
}

}  // namespace

// ---------------------------------------------------------------------------
// Probabilities
// ---------------------------------------------------------------------------

double irf_l3(int k, double theta, double D, double a, double b, double c, const char* direction,
              double A, double B)
{
    double P[3];
    detail::l3_probs(theta, D, a, b, c, detail::is_old_direction(direction), A, B, P);
    return P[k];
}

double gr_boundary(int k, double theta, double D, double a, double b_k, const char* direction,
                   double A, double B)
{
    return detail::gr_star(k, theta, D, a, b_k, detail::is_old_direction(direction), A, B);
}

double irf_gr(int ncat, int k, double theta, double D, double a, const double* b,
              const char* direction, double A, double B)
{
    const bool old = detail::is_old_direction(direction);
    const double next = k >= ncat ? 0.0 : detail::gr_star(k + 1, theta, D, a, b[k + 1], old, A, B);
    return detail::gr_star(k, theta, D, a, b[k], old, A, B) - next;
}

double irf_pc(int ncat, int k, double theta, double D, double a, const double* b,
              const char* direction, double A, double B)
{
    double store[3];
    return prob(slope_view(IRT_MODEL_PC, ncat, D, a, b, store), k, theta,
                detail::is_old_direction(direction), A, B);
}

double irf_nr(int ncat, int k, double theta, const double* a, const double* c,
              const char* direction, double A, double B)
{
    return prob(nr_view(ncat, a, c), k, theta, detail::is_old_direction(direction), A, B);
}

// ---------------------------------------------------------------------------
// Derivatives
// ---------------------------------------------------------------------------

#define SCORELINK_L3_DERIV(name, old, wrt_A)                                                  \
    double name(int k, double theta, double D, double a, double b, double c, double A,        \
                double B)                                                                     \
    {                                                                                         \
        double store[9];                                                                      \
        return deriv(l3_view(D, a, b, c, store), k, theta, old, wrt_A, A, B);                 \
    }
#define SCORELINK_SLOPE_DERIV(name, model, old, wrt_A)                                        \
    double name(int ncat, int k, double theta, double D, double a, const double* b, double A, \
                double B)                                                                     \
    {                                                                                         \
        double store[3];                                                                      \
        return deriv(slope_view(model, ncat, D, a, b, store), k, theta, old, wrt_A, A, B);    \
    }
#define SCORELINK_NR_DERIV(name, old, wrt_A)                                                  \
    double name(int ncat, int k, double theta, const double* a, const double* c, double A,    \
                double B)                                                                     \
    {                                                                                         \
        return deriv(nr_view(ncat, a, c), k, theta, old, wrt_A, A, B);                        \
    }

SCORELINK_L3_DERIV(irf_l3_dA_old, true, true)
SCORELINK_L3_DERIV(irf_l3_dB_old, true, false)
SCORELINK_L3_DERIV(irf_l3_dA_new, false, true)
SCORELINK_L3_DERIV(irf_l3_dB_new, false, false)
SCORELINK_SLOPE_DERIV(irf_gr_dA_old, IRT_MODEL_GR, true, true)
SCORELINK_SLOPE_DERIV(irf_gr_dB_old, IRT_MODEL_GR, true, false)
SCORELINK_SLOPE_DERIV(irf_gr_dA_new, IRT_MODEL_GR, false, true)
SCORELINK_SLOPE_DERIV(irf_gr_dB_new, IRT_MODEL_GR, false, false)
SCORELINK_SLOPE_DERIV(irf_pc_dA_old, IRT_MODEL_PC, true, true)
SCORELINK_SLOPE_DERIV(irf_pc_dB_old, IRT_MODEL_PC, true, false)
SCORELINK_SLOPE_DERIV(irf_pc_dA_new, IRT_MODEL_PC, false, true)
SCORELINK_SLOPE_DERIV(irf_pc_dB_new, IRT_MODEL_PC, false, false)
SCORELINK_NR_DERIV(irf_nr_dA_old, true, true)
SCORELINK_NR_DERIV(irf_nr_dB_old, true, false)
SCORELINK_NR_DERIV(irf_nr_dA_new, false, true)
SCORELINK_NR_DERIV(irf_nr_dB_new, false, false)

#undef SCORELINK_L3_DERIV
#undef SCORELINK_SLOPE_DERIV
#undef SCORELINK_NR_DERIV

// ---------------------------------------------------------------------------
// Dispatchers
// ---------------------------------------------------------------------------

double pair_prob_old(const IRT_PAIR* pair, int k, double theta, int own, double A, double B)
{
    if (own == 1) return prob(detail::old_side(*pair), k, theta, true, 1.0, 0.0);
    return prob(detail::new_side(*pair), k, theta, true, A, B);
}

double pair_prob_new(const IRT_PAIR* pair, int k, double theta, int own, double A, double B)
{
    if (own == 1) return prob(detail::new_side(*pair), k, theta, false, 1.0, 0.0);
    return prob(detail::old_side(*pair), k, theta, false, A, B);
}

double pair_dA_old(const IRT_PAIR* pair, int k, double theta, double A, double B)
{
    return deriv(detail::new_side(*pair), k, theta, true, true, A, B);
}

double pair_dB_old(const IRT_PAIR* pair, int k, double theta, double A, double B)
{
    return deriv(detail::new_side(*pair), k, theta, true, false, A, B);
}

double pair_dA_new(const IRT_PAIR* pair, int k, double theta, double A, double B)
{
    return deriv(detail::old_side(*pair), k, theta, false, true, A, B);
}

double pair_dB_new(const IRT_PAIR* pair, int k, double theta, double A, double B)
{
    return deriv(detail::old_side(*pair), k, theta, false, false, A, B);
}

double item_prob(const IRT_ITEM* item, int k, double theta)
{
    return prob(detail::view_of(*item), k, theta, true, 1.0, 0.0);
}

}  // namespace scorelink
