// Item response functions: hand values, identities of the two directions,
// derivatives against central finite differences, the dispatchers, and
// stable evaluation of steep PC, NR and L3 items at theta = +-99.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/irt.hpp"
#include "tests/irt/irt_fixtures.hpp"

namespace sl = scorelink;

namespace {

// One item of each model in the IRT_ITEM layout.
struct Items {
    // L3
    double D = 1.7, a3 = 1.2, b3 = -0.4, c3 = 0.18;
    // GR, 4 categories: slope and boundaries b[2..4]
    double agr = 0.9;
    // Slots 0 and 1 are fillers. The boundaries rise from -1.2 to 1.3, which keeps each category
    // probability positive, since it is the difference between two neighbouring boundary curves.
    std::vector<double> bgr{0, 0, -1.2, 0.1, 1.3};
    // PC, 4 categories: b[k] = location - d[k]
    double apc = 0.8;
    // Location 0.2 with d = 0, 0.9, 0.05, -0.95, which sum to zero, gives b[1] to b[4] = 0.2,
    // -0.7, 0.15, 1.15. Slot 0 holds the location itself.
    std::vector<double> bpc{0.2, 0.2, 0.2 - 0.9, 0.2 - 0.05, 0.2 + 0.95};
    // NR, 3 categories
    std::vector<double> anr{0, -0.9, 0.3, 1.1}, cnr{0, -0.2, 0.6, -0.1};
};

// Probability of category k at theta in a direction, by model.
using Prob = std::function<double(int k, double theta, const char* dir, double A, double B)>;

// A uniform view of the four models, so that one loop can test them all through the same call.
struct Model {
    const char* name;
    int ncat;
    Prob p;
};

// The lambdas keep a reference to the items, so the argument must outlive the returned vector;
// passing a temporary would leave it dangling. The order L3, GR, PC, NR is fixed too, because the
// derivative cases pick a model by its index.
std::vector<Model> models(const Items& it)
{
    return {
        {"L3", 2,
         [&it](int k, double t, const char* d, double A, double B) {
             return sl::irf_l3(k, t, it.D, it.a3, it.b3, it.c3, d, A, B);
         }},
        {"GR", 4,
         [&it](int k, double t, const char* d, double A, double B) {
             return sl::irf_gr(4, k, t, it.D, it.agr, it.bgr.data(), d, A, B);
         }},
        {"PC", 4,
         [&it](int k, double t, const char* d, double A, double B) {
             return sl::irf_pc(4, k, t, it.D, it.apc, it.bpc.data(), d, A, B);
         }},
        {"NR", 3,
         [&it](int k, double t, const char* d, double A, double B) {
             return sl::irf_nr(3, k, t, it.anr.data(), it.cnr.data(), d, A, B);
         }},
    };
}

}  // namespace

TEST(ItemResponse, HandValuesOfL3AndGr)
{
    // z = -1.7 (0 - 0) = 0: P2 = 0.2 + 0.8 / 2.
    EXPECT_DOUBLE_EQ(sl::irf_l3(2, 0.0, 1.7, 1.0, 0.0, 0.2, "old", 1, 0), 0.6);
    // The two categories share the total: 1 - 0.6 = 0.4.
    EXPECT_DOUBLE_EQ(sl::irf_l3(1, 0.0, 1.7, 1.0, 0.0, 0.2, "old", 1, 0), 0.4);
    // Here z = 51 and exp(-51) is about 7e-23, far below the tolerance, so what is left of the
    // upper category is the lower asymptote c.
    EXPECT_NEAR(sl::irf_l3(2, -30.0, 1.7, 1.0, 0.0, 0.2, "new", 1, 0), 0.2, 1e-15);

    // GR with 2 categories: P1 = 1 - P*2, P2 = P*2 = 1 / (1 + exp(-1.7 * 0.5 * 1.0)).
    const double b[3] = {0, 0, -0.5};
    // theta - b = 0.5 + 0.5 = 1, so the exponent is -0.85 and the boundary probability is about
    // 0.70.
    const double star = 1.0 / (1.0 + std::exp(-1.7 * 0.5 * 1.0));
    EXPECT_DOUBLE_EQ(sl::gr_boundary(2, 0.5, 1.7, 0.5, -0.5, "old", 1, 0), star);
    // The first boundary is exactly 1 whatever b is passed, since a response is certain to fall in
    // category 1 or above. That makes category 1 equal to 1 - P*2 without a special case.
    EXPECT_EQ(sl::gr_boundary(1, 0.5, 1.7, 0.5, -0.5, "old", 1, 0), 1.0);
    EXPECT_DOUBLE_EQ(sl::irf_gr(2, 2, 0.5, 1.7, 0.5, b, "old", 1, 0), star);
    EXPECT_DOUBLE_EQ(sl::irf_gr(2, 1, 0.5, 1.7, 0.5, b, "old", 1, 0), 1.0 - star);
}

TEST(ItemResponse, HandValuesOfPcAndNr)
{
    // PC, 3 categories, D a = 1, location 0, d = (0, 0.5, -0.5) so
    // b[2] = -0.5, b[3] = 0.5; at theta = 1: z = 1, 2 + 0.5, 3 + 0.5 - 0.5.
    const double b[4] = {0, 0, -0.5, 0.5};
    // The exponents work out as 1, 2.5 and 3, because b is summed from b[2] up to the category:
    // -0.5, then -0.5 + 0.5 = 0. The probabilities are about 0.078, 0.348 and 0.574.
    const double e1 = std::exp(1.0), e2 = std::exp(2.5), e3 = std::exp(3.0);
    for (int k = 1; k <= 3; k++)
        EXPECT_NEAR(sl::irf_pc(3, k, 1.0, 1.0, 1.0, b, "new", 1, 0),
                    (k == 1   ? e1
                     : k == 2 ? e2
                              : e3) /
                        (e1 + e2 + e3),
                    1e-15);
    // NR at theta = 0.5: z = a theta + c.
    const double a[4] = {0, -1, 0, 1}, c[4] = {0, 0.2, 0, -0.2};
    // By category: -1 * 0.5 + 0.2 = -0.3, then 0, then 1 * 0.5 - 0.2 = 0.3. NR takes no scaling
    // constant.
    const double z[3] = {-0.3, 0.0, 0.3};
    const double s = std::exp(z[0]) + std::exp(z[1]) + std::exp(z[2]);
    for (int k = 1; k <= 3; k++)
        EXPECT_NEAR(sl::irf_nr(3, k, 0.5, a, c, "old", 1, 0), std::exp(z[k - 1]) / s, 1e-15);
}

TEST(ItemResponse, DirectionsAndTransformations)
{
    // Has to stay alive for the whole loop, because the functions that models() returns refer to
    // it.
    const Items it;
    for (const Model& m : models(it)) {
        SCOPED_TRACE(m.name);
        for (double t : {-2.5, -0.3, 0.0, 0.8, 3.1}) {
            double sum_old = 0.0, sum_new = 0.0;
            for (int k = 1; k <= m.ncat; k++) {
                // A = 1, B = 0: both directions are the untransformed item.
                EXPECT_DOUBLE_EQ(m.p(k, t, "old", 1, 0), m.p(k, t, "new", 1, 0));
                // With A = 1 and B = 0 the directions coincide, so this shows that an unknown
                // direction string still gives a valid probability, not which direction it
                // selects.
                EXPECT_DOUBLE_EQ(m.p(k, t, "old", 1, 0), m.p(k, t, "any other", 1, 0));
                // A = 2, B = 1: "old" at theta is the item at (theta - 1) / 2,
                // "new" at theta is the item at 2 theta + 1.
                EXPECT_NEAR(m.p(k, t, "old", 2, 1), m.p(k, (t - 1) / 2, "old", 1, 0), 1e-14);
                // For t = 0.8 this compares with the untransformed item at 2.6, while the "old"
                // check above compares at (0.8 - 1) / 2 = -0.1. The tolerance covers rounding, as
                // the two sides reach the same exponent by different arithmetic.
                EXPECT_NEAR(m.p(k, t, "new", 2, 1), m.p(k, 2 * t + 1, "old", 1, 0), 1e-14);
                // A scale below 1 with a negative shift, so that a wrong sign or an inverted A
                // cannot pass unnoticed.
                EXPECT_NEAR(m.p(k, t, "new", 0.7, -0.4), m.p(k, 0.7 * t - 0.4, "old", 1, 0), 1e-14);
                sum_old += m.p(k, t, "old", 1.3, 0.2);
                sum_new += m.p(k, t, "new", 1.3, 0.2);
            }
            // The categories cover all responses, so their probabilities must sum to 1 after the
            // transformation too, in both directions.
            EXPECT_NEAR(sum_old, 1.0, 1e-14);
            EXPECT_NEAR(sum_new, 1.0, 1e-14);
        }
    }
}

// Four models, two directions and two coefficients make the sixteen functions. Each is compared
// with the slope of the matching probability function, so an error shared by a derivative and its
// probability would not show here.
TEST(ItemResponse, SixteenDerivativesAgreeWithCentralDifferences)
{
    const Items it;
    using Deriv = std::function<double(int k, double theta, double A, double B)>;
    struct Case {
        const char* name;
        int model;  // index into models()
        // Must name the same direction as the derivative function, since the difference quotient
        // is taken from the probability in this direction.
        const char* dir;
        // Chooses which coefficient is shifted by h; the other one is held fixed.
        bool wrt_A;
        Deriv d;
    };
    const Case cases[] = {
        {"irf_l3_dA_old", 0, "old", true,
         [&](int k, double t, double A, double B) {
             return sl::irf_l3_dA_old(k, t, it.D, it.a3, it.b3, it.c3, A, B);
         }},
        {"irf_l3_dB_old", 0, "old", false,
         [&](int k, double t, double A, double B) {
             return sl::irf_l3_dB_old(k, t, it.D, it.a3, it.b3, it.c3, A, B);
         }},
        {"irf_l3_dA_new", 0, "new", true,
         [&](int k, double t, double A, double B) {
             return sl::irf_l3_dA_new(k, t, it.D, it.a3, it.b3, it.c3, A, B);
         }},
        {"irf_l3_dB_new", 0, "new", false,
         [&](int k, double t, double A, double B) {
             return sl::irf_l3_dB_new(k, t, it.D, it.a3, it.b3, it.c3, A, B);
         }},
        {"irf_gr_dA_old", 1, "old", true,
         [&](int k, double t, double A, double B) {
             return sl::irf_gr_dA_old(4, k, t, it.D, it.agr, it.bgr.data(), A, B);
         }},
        {"irf_gr_dB_old", 1, "old", false,
         [&](int k, double t, double A, double B) {
             return sl::irf_gr_dB_old(4, k, t, it.D, it.agr, it.bgr.data(), A, B);
         }},
        {"irf_gr_dA_new", 1, "new", true,
         [&](int k, double t, double A, double B) {
             return sl::irf_gr_dA_new(4, k, t, it.D, it.agr, it.bgr.data(), A, B);
         }},
        {"irf_gr_dB_new", 1, "new", false,
         [&](int k, double t, double A, double B) {
             return sl::irf_gr_dB_new(4, k, t, it.D, it.agr, it.bgr.data(), A, B);
         }},
        {"irf_pc_dA_old", 2, "old", true,
         [&](int k, double t, double A, double B) {
             return sl::irf_pc_dA_old(4, k, t, it.D, it.apc, it.bpc.data(), A, B);
         }},
        {"irf_pc_dB_old", 2, "old", false,
         [&](int k, double t, double A, double B) {
             return sl::irf_pc_dB_old(4, k, t, it.D, it.apc, it.bpc.data(), A, B);
         }},
        {"irf_pc_dA_new", 2, "new", true,
         [&](int k, double t, double A, double B) {
             return sl::irf_pc_dA_new(4, k, t, it.D, it.apc, it.bpc.data(), A, B);
         }},
        {"irf_pc_dB_new", 2, "new", false,
         [&](int k, double t, double A, double B) {
             return sl::irf_pc_dB_new(4, k, t, it.D, it.apc, it.bpc.data(), A, B);
         }},
        {"irf_nr_dA_old", 3, "old", true,
         [&](int k, double t, double A, double B) {
             return sl::irf_nr_dA_old(3, k, t, it.anr.data(), it.cnr.data(), A, B);
         }},
        {"irf_nr_dB_old", 3, "old", false,
         [&](int k, double t, double A, double B) {
             return sl::irf_nr_dB_old(3, k, t, it.anr.data(), it.cnr.data(), A, B);
         }},
        {"irf_nr_dA_new", 3, "new", true,
         [&](int k, double t, double A, double B) {
             return sl::irf_nr_dA_new(3, k, t, it.anr.data(), it.cnr.data(), A, B);
         }},
        {"irf_nr_dB_new", 3, "new", false,
         [&](int k, double t, double A, double B) {
             return sl::irf_nr_dB_new(3, k, t, it.anr.data(), it.cnr.data(), A, B);
         }},
    };
    const std::vector<Model> ms = models(it);
    // A central difference has a truncation error of order h squared, about 1e-12, and a rounding
    // error of about 1e-16 / h = 1e-10. The tolerance of 2e-9 lies above both. A much smaller h
    // would let the rounding error grow past it.
    const double h = 1e-6;
    for (const Case& c : cases) {
        const Model& m = ms[c.model];
        for (double t : {-2.0, -0.35, 0.6, 2.2}) {
            // The identity, a stretch and a shrink. A stays well above zero because the "old"
            // direction divides by it, also at A - h.
            for (auto [A, B] : {std::pair{1.0, 0.0}, std::pair{1.15, 0.3}, std::pair{0.8, -0.45}}) {
                for (int k = 1; k <= m.ncat; k++) {
                    const double fd =
                        c.wrt_A
                            ? (m.p(k, t, c.dir, A + h, B) - m.p(k, t, c.dir, A - h, B)) / (2 * h)
                            : (m.p(k, t, c.dir, A, B + h) - m.p(k, t, c.dir, A, B - h)) / (2 * h);
                    EXPECT_NEAR(c.d(k, t, A, B), fd, 2e-9)
                        << c.name << " k=" << k << " theta=" << t << " A=" << A << " B=" << B;
                }
            }
        }
    }
}

TEST(ItemResponse, DispatchersSelectTheFormAndModel)
{
    using namespace irt_fixtures;
    // Reads both forms and the common items, so the pairs tested here come from the readers and
    // cover all four models.
    Linking L(kNewItems, kOldItems, kCommon);
    // Away from the identity on purpose: with A = 1 and B = 0 the two directions agree, and a
    // dispatcher that mixed them up would still pass.
    const double A = 1.1, B = -0.2, t = 0.45;
    for (int r = 1; r <= L.st.n_common; r++) {
        const sl::IRT_PAIR& p = L.pairs[r];
        const sl::IRT_ITEM& n = L.nw[p.new_id];
        // Old IDs in the fixture are ten above their position in the vector.
        const sl::IRT_ITEM& o = L.od[p.old_id - 10];
        for (int k = 1; k <= p.ncat; k++) {
            SCOPED_TRACE(std::to_string(r) + "/" + std::to_string(k));
            // own = 1: the form's own item, untransformed.
            EXPECT_EQ(sl::pair_prob_old(&p, k, t, 1, A, B), sl::item_prob(&o, k, t));
            // A and B are passed but must have no effect when own is 1, so the result equals
            // item_prob, which takes neither.
            EXPECT_EQ(sl::pair_prob_new(&p, k, t, 1, A, B), sl::item_prob(&n, k, t));
            double on_old = 0, on_new = 0, dAo = 0, dBo = 0, dAn = 0, dBn = 0;
            switch (p.model) {
                case 1:
                    // The forms cross over: on the old scale the transformed item is the new
                    // form's, so n goes with "old" and o with "new". The derivatives follow the
                    // same rule. Swapping n and o would compare each form with itself.
                    on_old = sl::irf_l3(k, t, p.D, n.a[2], n.b[2], n.c[2], "old", A, B);
                    on_new = sl::irf_l3(k, t, p.D, o.a[2], o.b[2], o.c[2], "new", A, B);
                    dAo = sl::irf_l3_dA_old(k, t, p.D, n.a[2], n.b[2], n.c[2], A, B);
                    dBo = sl::irf_l3_dB_old(k, t, p.D, n.a[2], n.b[2], n.c[2], A, B);
                    dAn = sl::irf_l3_dA_new(k, t, p.D, o.a[2], o.b[2], o.c[2], A, B);
                    dBn = sl::irf_l3_dB_new(k, t, p.D, o.a[2], o.b[2], o.c[2], A, B);
                    // Ties item_prob to the response function at A = 1, B = 0, where the choice of
                    // "old" as the direction makes no difference.
                    EXPECT_EQ(sl::item_prob(&n, k, t),
                              sl::irf_l3(k, t, p.D, n.a[2], n.b[2], n.c[2], "old", 1, 0));
                    break;
                case 2:
                    // The whole b vector is passed because a category needs its own boundary and
                    // the next one; the single slope comes from slot 2.
                    on_old = sl::irf_gr(p.ncat, k, t, p.D, n.a[2], n.b.data(), "old", A, B);
                    on_new = sl::irf_gr(p.ncat, k, t, p.D, o.a[2], o.b.data(), "new", A, B);
                    dAo = sl::irf_gr_dA_old(p.ncat, k, t, p.D, n.a[2], n.b.data(), A, B);
                    dBo = sl::irf_gr_dB_old(p.ncat, k, t, p.D, n.a[2], n.b.data(), A, B);
                    dAn = sl::irf_gr_dA_new(p.ncat, k, t, p.D, o.a[2], o.b.data(), A, B);
                    dBn = sl::irf_gr_dB_new(p.ncat, k, t, p.D, o.a[2], o.b.data(), A, B);
                    break;
                case 3:
                    on_old = sl::irf_pc(p.ncat, k, t, p.D, n.a[2], n.b.data(), "old", A, B);
                    on_new = sl::irf_pc(p.ncat, k, t, p.D, o.a[2], o.b.data(), "new", A, B);
                    dAo = sl::irf_pc_dA_old(p.ncat, k, t, p.D, n.a[2], n.b.data(), A, B);
                    dBo = sl::irf_pc_dB_old(p.ncat, k, t, p.D, n.a[2], n.b.data(), A, B);
                    dAn = sl::irf_pc_dA_new(p.ncat, k, t, p.D, o.a[2], o.b.data(), A, B);
                    dBn = sl::irf_pc_dB_new(p.ncat, k, t, p.D, o.a[2], o.b.data(), A, B);
                    break;
                default:
                    // NR takes the full slope and intercept vectors and no D.
                    on_old = sl::irf_nr(p.ncat, k, t, n.a.data(), n.c.data(), "old", A, B);
                    on_new = sl::irf_nr(p.ncat, k, t, o.a.data(), o.c.data(), "new", A, B);
                    dAo = sl::irf_nr_dA_old(p.ncat, k, t, n.a.data(), n.c.data(), A, B);
                    dBo = sl::irf_nr_dB_old(p.ncat, k, t, n.a.data(), n.c.data(), A, B);
                    dAn = sl::irf_nr_dA_new(p.ncat, k, t, o.a.data(), o.c.data(), A, B);
                    dBn = sl::irf_nr_dB_new(p.ncat, k, t, o.a.data(), o.c.data(), A, B);
                    break;
            }
            // Exact equality is meant: the dispatcher should make this very call with these very
            // arguments, so even a last-bit difference points to another path.
            EXPECT_EQ(sl::pair_prob_old(&p, k, t, 0, A, B), on_old);
            EXPECT_EQ(sl::pair_prob_new(&p, k, t, 0, A, B), on_new);
            // The derivative dispatchers take no own flag. An own item does not depend on A or B,
            // so there would be nothing to differentiate.
            EXPECT_EQ(sl::pair_dA_old(&p, k, t, A, B), dAo);
            EXPECT_EQ(sl::pair_dB_old(&p, k, t, A, B), dBo);
            EXPECT_EQ(sl::pair_dA_new(&p, k, t, A, B), dAn);
            EXPECT_EQ(sl::pair_dB_new(&p, k, t, A, B), dBn);
        }
    }
}

// ---------------------------------------------------------------------------
// Steep items at the root finder's bracket ends
// ---------------------------------------------------------------------------

namespace {

// The ratios exactly as printed: exp(z_k) / sum of exp(z_i).
double printed_pc(int ncat, int k, double theta, double D, double a, const double* b, bool old,
                  double A, double B)
{
    // S is the running sum of b from category 2 up to the current one; b[1] does not enter it.
    double num = 0.0, den = 0.0, S = 0.0;
    for (int i = 1; i <= ncat; i++) {
        if (i >= 2) S += b[i];
        // Both lines equal D a (i t - S), with t = (theta - B) / A for "old" and t = A theta + B
        // for "new". The products are kept in this spread-out grouping because the last test
        // compares results exactly, and regrouping them could change the last bit.
        const double z = old ? theta * (D * a * i / A) - D * a * S - (B / A) * D * a * i
                             : theta * (A * D * a * i) + B * D * a * i - D * a * S;
        den += std::exp(z);
        if (i == k) num = std::exp(z);
    }
    // Above an exponent of about 709 the exponential becomes infinite and this is inf/inf; when
    // all the exponents are far below zero it is 0/0. Both give NaN, which the test of steep items
    // counts on.
    return num / den;
}

// The same ratio with z = a t + c, where t is the transformed theta. There is no running sum, as
// each category has its own slope and intercept, and the grouping again matters for the exact
// comparison.
double printed_nr(int ncat, int k, double theta, const double* a, const double* c, bool old,
                  double A, double B)
{
    double num = 0.0, den = 0.0;
    for (int i = 1; i <= ncat; i++) {
        const double z = old ? theta * (a[i] / A) + (c[i] - (B / A) * a[i])
                             : theta * (A * a[i]) + (B * a[i] + c[i]);
        den += std::exp(z);
        if (i == k) num = std::exp(z);
    }
    return num / den;
}

}  // namespace

TEST(ItemResponse, SteepPcNrAndL3ItemsStayFiniteAtTheBracketEnds)
{
    // PC: D a ncat 99 = 1.7 * 2 * 5 * 99 = 1683 > 709, so the printed ratio
    // is inf/inf at theta = 99 and 0/0 at theta = -99.
    const double bpc[6] = {0.1, 0.1, -0.8, 0.0, 0.5, 1.2};
    // NR: slopes up to 12, so a theta of 99 gives exponents near 1200.
    const double anr[5] = {0, -12.0, -1.0, 4.0, 12.0}, cnr[5] = {0, 0.5, 0.0, 0.2, -0.7};
    // These two checks prove that the chosen items do break the plain ratio. If someone made the
    // items milder, the rest of the test could pass without exercising the overflow at all.
    ASSERT_TRUE(std::isnan(printed_pc(5, 5, 99.0, 1.7, 2.0, bpc, true, 1, 0)));
    ASSERT_TRUE(std::isnan(printed_nr(4, 4, 99.0, anr, cnr, true, 1, 0)));

    struct Case {
        double theta;
        const char* dir;
        double A, B;
    };
    // The transformed cases are steeper still: 1.2 * 99 + 0.3 = 119.1, which takes the largest PC
    // product to 1.7 * 2 * 5 * 119.1, about 2025.
    for (const Case& c : {Case{99, "old", 1, 0}, Case{-99, "old", 1, 0}, Case{99, "new", 1.2, 0.3},
                          Case{-99, "new", 1.2, 0.3}, Case{99, "old", 0.9, -0.2}}) {
        SCOPED_TRACE(c.theta);
        double spc = 0.0, snr = 0.0;
        for (int k = 1; k <= 5; k++) {
            const double p = sl::irf_pc(5, k, c.theta, 1.7, 2.0, bpc, c.dir, c.A, c.B);
            ASSERT_TRUE(std::isfinite(p));
            spc += p;
            // The highest category takes everything at +99, the lowest at -99.
            EXPECT_NEAR(p, (c.theta > 0 ? k == 5 : k == 1) ? 1.0 : 0.0, 1e-12) << k;
            // The derivative functions have their direction built in, so both run for every case
            // whatever c.dir says. Only finiteness is asked of them here; their values are tested
            // against differences elsewhere.
            for (double d : {sl::irf_pc_dA_old(5, k, c.theta, 1.7, 2.0, bpc, c.A, c.B),
                             sl::irf_pc_dB_new(5, k, c.theta, 1.7, 2.0, bpc, c.A, c.B)})
                EXPECT_TRUE(std::isfinite(d));
        }
        for (int k = 1; k <= 4; k++) {
            const double p = sl::irf_nr(4, k, c.theta, anr, cnr, c.dir, c.A, c.B);
            ASSERT_TRUE(std::isfinite(p));
            snr += p;
            // The slopes rise with the category, so the largest slope wins at +99 and the most
            // negative one at -99. At +99 untransformed, the top two exponents are near 1187 and
            // 396, so the runner-up share is far below the tolerance.
            EXPECT_NEAR(p, (c.theta > 0 ? k == 4 : k == 1) ? 1.0 : 0.0, 1e-12) << k;
            EXPECT_TRUE(std::isfinite(sl::irf_nr_dA_new(4, k, c.theta, anr, cnr, c.A, c.B)));
        }
        EXPECT_NEAR(spc, 1.0, 1e-15);
        EXPECT_NEAR(snr, 1.0, 1e-15);
    }

    // Two NR categories with the same slope share the top at theta = 99:
    // exponents 990 and 990 + log 3 give 1/4 and 3/4 (to the rounding of
    // 990 + log 3).
    const double a2[3] = {0, 10.0, 10.0}, c2[3] = {0, 0.0, std::log(3.0)};
    // The common 990 cancels and leaves the ratio 1 : 3. Neighbouring doubles near 990 are about
    // 1.1e-13 apart, so log 3 loses digits when added to it, and a tolerance of 1e-15 would be too
    // strict.
    EXPECT_NEAR(sl::irf_nr(2, 1, 99.0, a2, c2, "old", 1, 0), 0.25, 1e-13);
    EXPECT_NEAR(sl::irf_nr(2, 2, 99.0, a2, c2, "old", 1, 0), 0.75, 1e-13);

    // L3 with z = -D a (theta - b) = 1.7 * 5 * 99 > 709 at theta = -99: the
    // lower category is 1 - c, not inf/inf.
    EXPECT_EQ(sl::irf_l3(1, -99.0, 1.7, 5.0, 0.0, 0.2, "old", 1, 0), 0.8);
    // The logistic part vanishes beside the asymptote, so the result is exactly c and EXPECT_EQ is
    // justified.
    EXPECT_EQ(sl::irf_l3(2, -99.0, 1.7, 5.0, 0.0, 0.2, "old", 1, 0), 0.2);
    // At theta = 99 the exponent is -841.5 and its exponential underflows to zero, which makes the
    // lower category exactly 0 and the upper one exactly 1.
    EXPECT_EQ(sl::irf_l3(1, 99.0, 1.7, 5.0, 0.0, 0.2, "old", 1, 0), 0.0);
    EXPECT_EQ(sl::irf_l3(2, 99.0, 1.7, 5.0, 0.0, 0.2, "old", 1, 0), 1.0);
}

// The counterpart of the test above: handling steep items must not alter results in the ordinary
// range. Scaling all exponents by the largest one, even where nothing overflows, could change the
// last bits and fail these exact comparisons.
TEST(ItemResponse, RatiosAreThePrintedOnesWhereTheseDoNotOverflow)
{
    const double bpc[5] = {0.3, 0.3, -0.7, 0.2, 0.9};
    const double anr[4] = {0, -1.3, 0.4, 1.1}, cnr[4] = {0, 0.2, 0.5, -0.6};
    // The largest theta of 40 stays within range: for PC with A = 1.3 and B = -0.4 in the "new"
    // direction the top exponent is about 385, well under 709.
    for (double t : {-6.0, -1.1, 0.0, 0.7, 4.5, 40.0}) {
        for (auto [A, B] : {std::pair{1.0, 0.0}, std::pair{1.3, -0.4}}) {
            for (bool old : {true, false}) {
                const char* dir = old ? "old" : "new";
                for (int k = 1; k <= 4; k++) {
                    EXPECT_EQ(sl::irf_pc(4, k, t, 1.7, 1.1, bpc, dir, A, B),
                              printed_pc(4, k, t, 1.7, 1.1, bpc, old, A, B))
                        << t << " " << k;
                }
                for (int k = 1; k <= 3; k++)
                    EXPECT_EQ(sl::irf_nr(3, k, t, anr, cnr, dir, A, B),
                              printed_nr(3, k, t, anr, cnr, old, A, B))
                        << t << " " << k;
                // The transformation is applied to the item here, not to theta: slope a / A and
                // difficulty A b + B for "old", slope A a and difficulty (b - B) / A for "new".
                // The grouping matters, since the next comparison is exact.
                const double z_l3 =
                    -1.7 * (old ? 1.2 / A : A * 1.2) * (t - (old ? A * 0.3 + B : (0.3 - B) / A));
                // Category 1 is the lower one, (1 - c) exp(z) / (1 + exp(z)), with z positive when
                // theta lies below the difficulty.
                EXPECT_EQ(sl::irf_l3(1, t, 1.7, 1.2, 0.3, 0.15, dir, A, B),
                          (1 - 0.15) * std::exp(z_l3) / (1 + std::exp(z_l3)));
            }
        }
    }
}
