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
    // With old set, new-form parameters go to the old scale; otherwise old-form parameters go to
    // the new scale, which is the inverse. For A = 2 and B = 1, a = 1 and b = 0.5 become 0.5 and
    // 2, and the other branch turns these back into 1 and 0.5. A must not be 0.
    if (old) {
        *as = a / A;
        *bs = A * b + B;
    } else {
        *as = A * a;
        *bs = (b - B) / A;
    }
}

// P[i] = exp(z[i]) / sum of exp(z[1..ncat]). The ratio is taken as it
// stands while the sum of exponentials is a normal double; otherwise
// (overflow to infinity, or underflow that leaves 0/0 or few digits) the
// largest exponent is subtracted first, which changes nothing mathematically.
void softmax(int ncat, const double* z, double* P)
{
    // P must not overlap z, because the second pass reads the exponents again after P has been
    // written.
    double sum = 0.0;
    for (int i = 1; i <= ncat; i++) {
        P[i] = std::exp(z[i]);
        sum += P[i];
    }
    // For z = 1000 and 1001 both exponentials overflow. Subtracting 1001 leaves exp(-1) = 0.368
    // and 1, so the probabilities are 0.269 and 0.731. With finite exponents the new sum lies
    // between 1 and ncat.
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

// exp(z) / (1 + exp(z)) scaled by (1 - c), with the exponent subtracted
// once exp(z) overflows.
inline double l3_lower(double z, double ez, double c)
{
    // An infinite ez would make the plain ratio infinity over infinity. The other form has the
    // limit 1 - c: for z = 800 and c = 0.2 it gives 0.8.
    return std::isinf(ez) ? (1.0 - c) / (std::exp(-z) + 1.0) : (1.0 - c) * ez / (1.0 + ez);
}

// GR cumulative probabilities star[1..ncat + 1] (star[1] = 1, star[ncat + 1] = 0).
inline void gr_stars(int ncat, const double* coef, double theta, double* star)
{
    // The two fixed ends let neighbouring values be subtracted in the same way for every category,
    // so star needs room up to index ncat + 1. The minus sign of the exponent is already in
    // coef[0].
    star[1] = 1.0;
    star[ncat + 1] = 0.0;
    for (int k = 2; k <= ncat; k++) star[k] = 1.0 / (1.0 + std::exp(coef[0] * (theta - coef[k])));
}

// PC and NR exponents z[1..ncat].
inline void exponents(const ItemView& it, const double* coef, double theta, double* z)
{
    // The coefficients lie in blocks of ncat + 1, each indexed from 1. With three categories
    // alpha[1] is coef[1], beta[1] is coef[5] and, for PC alone, gamma[1] is coef[9].
    const int n = it.ncat + 1;
    const double* alpha = coef;
    const double* beta = coef + n;
    if (it.model == IRT_MODEL_PC) {
        const double* gamma = coef + 2 * n;
        for (int i = 1; i <= it.ncat; i++) z[i] = theta * alpha[i] + beta[i] - gamma[i];
    } else {
        for (int i = 1; i <= it.ncat; i++) z[i] = theta * alpha[i] + beta[i];
    }
}

}  // namespace

// An exact, case-sensitive match: other strings, "OLD" included, select the new direction. The
// pointer must not be null.
bool is_old_direction(const char* direction)
{
    return std::strcmp(direction, "old") == 0;
}

// Does the part of the work that does not depend on theta, so one call serves many ability points.
// The layout of coef depends on the model, so it must be used with the same item, and it must be
// rebuilt when A or B changes.
void prepare_item(const ItemView& it, bool old, double A, double B, double* coef)
{
    const int ncat = it.ncat;
    const int n = ncat + 1;
    switch (it.model) {
        case IRT_MODEL_L3:
        case IRT_MODEL_GR: {
            double as = 0.0, bs = 0.0;
            // L3 has one location, at index 2, and GR has one for each category from 2 up. The
            // slope comes out the same on each pass, but at least one pass is needed to set it,
            // hence ncat of 2 or more.
            const int first = 2, last = it.model == IRT_MODEL_L3 ? 2 : ncat;
            for (int k = first; k <= last; k++) {
                transform(it.a[2], it.b[k], old, A, B, &as, &bs);
                coef[k] = bs;
            }
            // The slope is stored with D and the minus sign multiplied in, so evaluation needs
            // just coef[0] times the distance from a location. Element 1 holds the asymptote for
            // L3 and is left unset for GR.
            coef[0] = -it.D * as;
            if (it.model == IRT_MODEL_L3) coef[1] = it.c[2];
            break;
        }
        case IRT_MODEL_PC: {
            const double D = it.D, a = it.a[2];
            double S = 0.0;
            for (int i = 1; i <= ncat; i++) {
                // S is the running sum of b from category 2 on, and b[1] is not used. With b[2] =
                // 0.5 and b[3] = 1 it takes the values 0, 0.5 and 1.5.
                if (i >= 2) S += it.b[i];
                // The slope is multiplied by i where the summed steps would give i - 1. The
                // difference is the same term in each category's exponent, so it cancels in
                // softmax().
                const double di = static_cast<double>(i);
                if (old) {
                    // theta (D a i / A) - D a S_i - (B / A) D a i
                    coef[i] = D * a * di / A;
                    coef[n + i] = -(D * a * S);
                    coef[2 * n + i] = (B / A) * D * a * di;
                } else {
                    // theta (A D a i) + B D a i - D a S_i
                    coef[i] = A * D * a * di;
                    coef[n + i] = B * D * a * di;
                    coef[2 * n + i] = D * a * S;
                }
            }
            break;
        }
        default:  // NR: theta (a_i / A) + (c_i - (B / A) a_i), or theta (A a_i) + (B a_i + c_i)
            for (int i = 1; i <= ncat; i++) {
                // Both forms come from replacing theta in a_i theta + c_i: by (theta - B) / A for
                // the old direction and by A theta + B for the new one. D plays no part for NR.
                coef[i] = old ? it.a[i] / A : A * it.a[i];
                coef[n + i] = old ? it.c[i] - (B / A) * it.a[i] : B * it.a[i] + it.c[i];
            }
            break;
    }
}

namespace {

inline void l3_state(const double* coef, double theta, double* S)
{
    const double c = coef[1];
    // At theta equal to the location, z is 0 and ez is 1, so with c = 0.2 the state is 0.6 for
    // category 2 and 0.4 for category 1. Category 1 is computed directly and not as 1 - S[2],
    // which would lose digits when it is small.
    const double z = coef[0] * (theta - coef[2]);
    const double ez = std::exp(z);
    S[2] = c + (1.0 - c) / (1.0 + ez);
    S[1] = l3_lower(z, ez, c);
}

}  // namespace

// Evaluates one ability point from the output of prepare_item(). For GR the state holds cumulative
// probabilities, for the other models category probabilities, so state_probs() is needed to read
// it uniformly. PC and NR use work for exponents, and it must not overlap S.
void prepared_state(const ItemView& it, const double* coef, double theta, double* S, double* work)
{
    switch (it.model) {
        case IRT_MODEL_L3:
            l3_state(coef, theta, S);
            break;
        case IRT_MODEL_GR:
            gr_stars(it.ncat, coef, theta, S);
            break;
        default:
            exponents(it, coef, theta, work);
            softmax(it.ncat, work, S);
            break;
    }
}

void prepared_states(const ItemView& it, const double* coef, int npts, const double* theta,
                     double* S, std::size_t stride, double* work)
{
    // The model is chosen once, outside the loops over points. Point i, counted from 1, fills the
    // row at S + (i - 1) * stride; a row needs at least ncat + 2 elements for GR and ncat + 1
    // otherwise.
    switch (it.model) {
        case IRT_MODEL_L3:
            for (int i = 1; i <= npts; i++, S += stride) l3_state(coef, theta[i], S);
            break;
        case IRT_MODEL_GR:
            for (int i = 1; i <= npts; i++, S += stride) gr_stars(it.ncat, coef, theta[i], S);
            break;
        default:
            for (int i = 1; i <= npts; i++, S += stride) {
                exponents(it, coef, theta[i], work);
                softmax(it.ncat, work, S);
            }
            break;
    }
}

void state_probs(const ItemView& it, const double* S, double* P)
{
    // GR states 1, 0.7, 0.2 and 0 give the probabilities 0.3, 0.5 and 0.2. The differences
    // telescope, so they sum to 1 up to rounding.
    if (it.model == IRT_MODEL_GR)
        for (int k = 1; k <= it.ncat; k++) P[k] = S[k] - S[k + 1];
    else
        for (int k = 1; k <= it.ncat; k++) P[k] = S[k];
}

// Derivatives with respect to u, the ability expressed on the item's own scale. That is why the
// untransformed slopes appear here; A and B enter through the factor applied in deriv(). S and P
// must belong to the same item and point.
void state_dprobs_du(const ItemView& it, const double* S, const double* P, double* dP)
{
    const int ncat = it.ncat;
    switch (it.model) {
        case IRT_MODEL_L3: {
            const double c = it.c[2];
            // With P[2] = 0.6 and c = 0.2 this is D a times 0.4 * 0.4 / 0.8 = 0.2. The two
            // probabilities sum to 1, so category 1 changes by the opposite amount. c must differ
            // from 1.
            dP[2] = it.D * it.a[2] * (P[2] - c) * (1.0 - P[2]) / (1.0 - c);
            dP[1] = -dP[2];
            break;
        }
        case IRT_MODEL_GR: {
            const double Da = it.D * it.a[2];
            // Each cumulative probability has slope Da S (1 - S). The fixed ends 1 and 0
            // contribute nothing, so the first and last categories need no special case.
            for (int k = 1; k <= ncat; k++)
                dP[k] = Da * (S[k] * (1.0 - S[k]) - S[k + 1] * (1.0 - S[k + 1]));
            break;
        }
        case IRT_MODEL_PC: {
            const double Da = it.D * it.a[2];
            double sum = 0.0;
            // The sum is the mean of the category slopes Da i under P. A category gains
            // probability where its slope exceeds this mean, and the derivatives sum to 0.
            for (int i = 1; i <= ncat; i++) sum += Da * i * P[i];
            for (int k = 1; k <= ncat; k++) dP[k] = P[k] * (Da * k - sum);
            break;
        }
        default: {
            // The same rule as for PC, with a separate slope for each category and no D.
            double sum = 0.0;
            for (int i = 1; i <= ncat; i++) sum += it.a[i] * P[i];
            for (int k = 1; k <= ncat; k++) dP[k] = P[k] * (it.a[k] - sum);
            break;
        }
    }
}

void prepared_probs(const ItemView& it, const double* coef, double theta, double* P, double* work)
{
    // work must hold two state-sized blocks: the first is scratch for the exponents, the second
    // receives the state.
    double* S = work + state_size(it.ncat);
    prepared_state(it, coef, theta, S, work);
    state_probs(it, S, P);
}

// One cumulative probability without building the coefficient array. It agrees with gr_stars() for
// k up to ncat; category 1 returns before the parameters are used.
double gr_star(int k, double theta, double D, double a, double b_k, bool old, double A, double B)
{
    if (k == 1) return 1.0;
    double as, bs;
    transform(a, b_k, old, A, B, &as, &bs);
    return 1.0 / (1.0 + std::exp(-D * as * (theta - bs)));
}

// Complete evaluation for a single point: the coefficients come first in the scratch block,
// followed by the two blocks for prepared_probs(). For many points, one prepare_item() with
// prepared_states() avoids repeating the setup.
void item_probs(const ItemView& it, double theta, bool old, double A, double B, double* P)
{
    const std::size_t n = coef_size(it.ncat);
    Scratch s(n + 2 * state_size(it.ncat));
    prepare_item(it, old, A, B, s.get());
    prepared_probs(it, s.get(), theta, P, s.get() + n);
}

}  // namespace detail

namespace {

using detail::ItemView;

// Computes the whole set of categories even though one is returned, since PC and NR need the full
// sum. k must lie in 1..ncat; element 0 is not filled.
double prob(const ItemView& it, int k, double theta, bool old, double A, double B)
{
    detail::Scratch s(static_cast<std::size_t>(it.ncat) + 1);
    detail::item_probs(it, theta, old, A, B, s.get());
    return s.get()[k];
}

// d/dA (wrt_A) or d/dB of the probability of category k.
double deriv(const ItemView& it, int k, double theta, bool old, bool wrt_A, double A, double B)
{
    // One scratch block is cut into P, dP, S, work and coef, in that order. The steps must also
    // run in order: coefficients, state, probabilities, then derivatives, each reading what an
    // earlier one wrote.
    const std::size_t n = detail::state_size(it.ncat);
    const std::size_t nc = detail::coef_size(it.ncat);
    detail::Scratch s(4 * n + nc);
    double* P = s.get();
    double* dP = P + n;
    double* S = dP + n;
    double* work = S + n;
    double* coef = work + n;
    detail::prepare_item(it, old, A, B, coef);
    detail::prepared_state(it, coef, theta, S, work);
    detail::state_probs(it, S, P);
    detail::state_dprobs_du(it, S, P, dP);
    // Chain rule: A and B affect a probability through u alone, so its derivative is dP/du times
    // du/dA or du/dB.
    const double factor = wrt_A ? detail::du_dA(old, theta, A, B) : detail::du_dB(old, A);
    return factor * dP[k];
}

// The single-parameter models in the layout of IRT_ITEM: slope in a[2],
// difficulty / boundaries in b[], asymptote in c[2].
ItemView l3_view(double D, double a, double b, double c, double (&store)[9])
{
    // The nine elements form three arrays of length 3, so indices 2, 5 and 8 are a[2], b[2] and
    // c[2]. The view points into store, which must outlive it; the other elements stay unset
    // because L3 does not read them.
    store[2] = a;
    store[5] = b;
    store[8] = c;
    return {IRT_MODEL_L3, 2, D, store, store + 3, store + 6};
}

ItemView slope_view(int model, int ncat, double D, double a, const double* b, double (&store)[3])
{
    // The slope needs a home at index 2, while b is the caller's array, used in place. c may be
    // null because GR and PC do not read it.
    store[2] = a;
    return {model, ncat, D, store, b, nullptr};
}

ItemView nr_view(int ncat, const double* a, const double* c)
{
    // The caller's arrays are used in place, indexed from 1. D is set to 1 and b is null, since
    // the NR branches use neither.
    return {IRT_MODEL_NR, ncat, 1.0, a, nullptr, c};
}

}  // namespace

// ---------------------------------------------------------------------------
// Probabilities
// ---------------------------------------------------------------------------

double irf_l3(int k, double theta, double D, double a, double b, double c, const char* direction,
              double A, double B)
{
    // The array backs the view and so is declared here, where it lasts through the call to prob().
    double store[9];
    return prob(l3_view(D, a, b, c, store), k, theta, detail::is_old_direction(direction), A, B);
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
    // Two boundaries are enough for one category, so the full set is not computed. For the top
    // category the upper boundary is 0 and b[k + 1], which would lie past the array, is not read.
    const double next = k >= ncat ? 0.0 : detail::gr_star(k + 1, theta, D, a, b[k + 1], old, A, B);
    return detail::gr_star(k, theta, D, a, b[k], old, A, B) - next;
}

double irf_pc(int ncat, int k, double theta, double D, double a, const double* b,
              const char* direction, double A, double B)
{
    // PC goes through the full evaluation, unlike irf_gr(), because its denominator involves each
    // category.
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

#define SCORELINK_L3_DERIV(name, old, wrt_A)                                                     \
    double name(int k, double theta, double D, double a, double b, double c, double A, double B) \
    {                                                                                            \
        double store[9];                                                                         \
        return deriv(l3_view(D, a, b, c, store), k, theta, old, wrt_A, A, B);                    \
    }
// GR and PC share this form because both take one slope and an array b; the model argument tells
// them apart.
#define SCORELINK_SLOPE_DERIV(name, model, old, wrt_A)                                        \
    double name(int ncat, int k, double theta, double D, double a, const double* b, double A, \
                double B)                                                                     \
    {                                                                                         \
        double store[3];                                                                      \
        return deriv(slope_view(model, ncat, D, a, b, store), k, theta, old, wrt_A, A, B);    \
    }
#define SCORELINK_NR_DERIV(name, old, wrt_A)                                               \
    double name(int ncat, int k, double theta, const double* a, const double* c, double A, \
                double B)                                                                  \
    {                                                                                      \
        return deriv(nr_view(ncat, a, c), k, theta, old, wrt_A, A, B);                     \
    }

// The flags must agree with each name: the first is true for the old direction, the second true
// for the derivative in A. irf_l3_dB_new is thus false, false.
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
    // On the old scale the old form's item needs no change, so it is evaluated with A = 1 and B =
    // 0 and the caller's A and B are ignored. Any own other than 1 takes the new form's item and
    // transforms it.
    if (own == 1) return prob(detail::old_side(*pair), k, theta, true, 1.0, 0.0);
    return prob(detail::new_side(*pair), k, theta, true, A, B);
}

double pair_prob_new(const IRT_PAIR* pair, int k, double theta, int own, double A, double B)
{
    // The mirror image of pair_prob_old(): on the new scale the new form's item stays as it is and
    // the old form's item is transformed.
    if (own == 1) return prob(detail::new_side(*pair), k, theta, false, 1.0, 0.0);
    return prob(detail::old_side(*pair), k, theta, false, A, B);
}

double pair_dA_old(const IRT_PAIR* pair, int k, double theta, double A, double B)
{
    // On the old scale A and B act on the new form's item alone. The old form's own curve does not
    // depend on them, so there is no own argument here.
    return deriv(detail::new_side(*pair), k, theta, true, true, A, B);
}

double pair_dB_old(const IRT_PAIR* pair, int k, double theta, double A, double B)
{
    return deriv(detail::new_side(*pair), k, theta, true, false, A, B);
}

double pair_dA_new(const IRT_PAIR* pair, int k, double theta, double A, double B)
{
    // On the new scale the transformed item is the old form's, so its side is the one
    // differentiated.
    return deriv(detail::old_side(*pair), k, theta, false, true, A, B);
}

double pair_dB_new(const IRT_PAIR* pair, int k, double theta, double A, double B)
{
    return deriv(detail::old_side(*pair), k, theta, false, false, A, B);
}

double item_prob(const IRT_ITEM* item, int k, double theta)
{
    // A = 1 and B = 0 leave the parameters as they are, so the direction flag has no effect on the
    // result.
    return prob(detail::view_of(*item), k, theta, true, 1.0, 0.0);
}

}  // namespace scorelink
