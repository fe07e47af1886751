// IRT true-score and observed-score equating: the summed-score recursion by
// hand, identities (identical forms, weights, w1 at its ends), the
// wrapper's results on two mixed-format forms against an independent
// model, the raw-score scales, and every refused input.
//
// Values in equating_reference.hpp come from tests/irt/equating_reference.py;
// rerun it with
//   /usr/bin/python3 tests/irt/equating_reference.py > tests/irt/equating_reference.hpp
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/irt.hpp"
#include "scorelink/scale.hpp"
#include "support/test_support.hpp"
#include "tests/irt/equating_reference.hpp"
#include "tests/irt/irt_fixtures.hpp"

namespace sl = scorelink;
namespace ref = equating_reference;
using irt_fixtures::literal;
using irt_fixtures::read_items;
using irt_fixtures::read_theta;
using scorelink::testing::TempDir;
using scorelink::testing::write_file;

namespace {

// A form of L3 items (D = 1.7, scoring 0/1) with lower asymptote c.
std::string l3_form(int n, double c, int first_id = 1)
{
    std::string out = std::to_string(n) + "\n";
    char buf[96];
    for (int i = 0; i < n; i++) {
        std::snprintf(buf, sizeof buf, "%d L3 2 0 1 1.7\n %.3f %.3f %.3f\n", first_id + i,
                      0.6 + 0.02 * i, -2.0 + 0.1 * i, c);
        out += buf;
    }
    return out;
}

// Everything one equating call fills.
struct Equating {
    sl::IRT_FITDIST nf, of;
    sl::IRT_EQRESULT res;
    sl::IRT_FORMS st;
    sl::IRT_SETUP setup;
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;

    void equate(char method, double w1, const char* x, const char* y, const char* tx,
                const char* ty, const int* xfd = nullptr)
    {
        sl::Wrapper_IrtEquate('C', method, w1, x, y, tx, ty, &nf, &of, &res, &st, xfd, &setup,
                              &inall, &r);
    }
};

void expect_near_all(const double* got, const double* want, int n, double tol, const char* what)
{
    for (int i = 0; i < n; i++) EXPECT_NEAR(got[i], want[i], tol) << what << "[" << i << "]";
}

// The summed-score distribution of items at theta, through the public call.
std::vector<double> conditional(const std::vector<sl::IRT_ITEM>& items, int nitems, double theta,
                                sl::IRT_FITDIST* fit, std::vector<double>* raw, int n = 64)
{
    std::vector<double> dist(n, -1.0);
    raw->assign(n, -1.0);
    EXPECT_EQ(
        sl::ObsDistGivenTheta(theta, items.data(), nitems, 4, n, fit, raw->data(), dist.data()), 0);
    dist.resize(fit->nRaws);
    raw->resize(fit->nRaws);
    return dist;
}

}  // namespace

// ---------------------------------------------------------------------------
// The recursion
// ---------------------------------------------------------------------------

TEST(IrtObservedScore, ThreeItemsAtOneAbility)
{
    // L3 items with c = 0, D = 1, a = 1 have P = 1 / (1 + exp(b)) at theta 0:
    // b = log(1 / p - 1) gives 0.5, 0.6 and 0.7.
    char text[256];
    std::snprintf(
        text, sizeof text,
        "3\n1 L3 2 0 1 1\n 1 %.17g 0\n2 L3 2 0 1 1\n 1 %.17g 0\n3 L3 2 0 1 1\n 1 %.17g 0\n",
        std::log(1 / 0.5 - 1), std::log(1 / 0.6 - 1), std::log(1 / 0.7 - 1));
    sl::IRT_FORMS st;
    auto items = read_items(text, "new", &st);
    sl::IRT_FITDIST fit;
    std::vector<double> raw;
    const std::vector<double> dist = conditional(items, 3, 0.0, &fit, &raw);
    ASSERT_EQ(fit.nRaws, 4);
    const double want[4] = {0.06, 0.29, 0.44, 0.21};
    for (int s = 0; s < 4; s++) {
        EXPECT_NEAR(dist[s], want[s], 1e-15) << s;
        EXPECT_EQ(raw[s], s);
    }
}

TEST(IrtObservedScore, RecursionStepByHand)
{
    struct Case {
        const char* what;
        int minn, maxn;
        std::vector<double> prev, scoring, prob;  // scoring, prob 1-based
        int new_minn, new_maxn;
        std::vector<double> next;
    };
    const Case cases[] = {
        {"0/1 item on scores 0..1",
         0,
         1,
         {0.4, 0.6},
         {0, 0, 1},
         {0, 0.3, 0.7},
         0,
         2,
         {0.12, 0.46, 0.42}},
        // Categories 2 and 3 share score 1 and pool their probabilities.
        {"pooled categories on the first item",
         0,
         0,
         {1.0},
         {0, 0, 1, 1, 2},
         {0, 0.1, 0.2, 0.3, 0.4},
         0,
         2,
         {0.1, 0.5, 0.4}},
        {"pooled categories later",
         1,
         2,
         {0.25, 0.75},
         {0, 0, 1, 1, 2},
         {0, 0.1, 0.2, 0.3, 0.4},
         1,
         4,
         {0.025, 0.1 * 0.75 + 0.5 * 0.25, 0.5 * 0.75 + 0.4 * 0.25, 0.3}},
        // Scores -1, 0, 2 on top of 1..2: 0..4, score 1 + 1 = 2 never from k = 3.
        {"negative and skipped scores",
         1,
         2,
         {0.25, 0.75},
         {0, -1, 0, 2},
         {0, 0.2, 0.3, 0.5},
         0,
         4,
         {0.05, 0.225, 0.225, 0.125, 0.375}},
    };
    for (const Case& c : cases) {
        std::vector<double> next(c.next.size() + 2, -7.0);
        int lo = 0, hi = 0;
        EXPECT_EQ(sl::score_dist_step(c.minn, c.maxn, c.prev.data(),
                                      static_cast<int>(c.scoring.size()) - 1, c.scoring.data(),
                                      c.prob.data(), &lo, &hi, next.data()),
                  0)
            << c.what;
        EXPECT_EQ(lo, c.new_minn) << c.what;
        EXPECT_EQ(hi, c.new_maxn) << c.what;
        for (std::size_t s = 0; s < c.next.size(); s++)
            EXPECT_NEAR(next[s], c.next[s], 1e-15) << c.what << " score " << s;
        EXPECT_EQ(next[c.next.size()], -7.0) << c.what << ": written beyond the new range";
    }
}

TEST(IrtObservedScore, ConditionalDistributionsOfSmallForms)
{
    // A single item: nRaws = ncat and the item's own probabilities; the same
    // item first or later in a form pools its categories with equal scores.
    sl::IRT_FORMS st;
    auto gr = read_items("1\n7 GR 4 0 1 2 3 1.7\n 1.1 -0.8 0.2 1.3\n", "new", &st);
    auto pooled = read_items(
        "2\n1 GR 4 0 1 1 2 1.7\n 0.9 -1.0 0.1 0.9\n2 L3 2 0 1 1.7\n 1.0 0.2 0.2\n", "new", &st);
    auto pooled_last = read_items(
        "2\n2 L3 2 0 1 1.7\n 1.0 0.2 0.2\n1 GR 4 0 1 1 2 1.7\n 0.9 -1.0 0.1 0.9\n", "new", &st);
    const double theta = 0.37;
    sl::IRT_FITDIST fit;
    std::vector<double> raw;

    std::vector<double> d = conditional(gr, 1, theta, &fit, &raw);
    ASSERT_EQ(fit.nRaws, 4);
    for (int k = 1; k <= 4; k++) EXPECT_NEAR(d[k - 1], sl::item_prob(&gr[1], k, theta), 1e-15);

    double p[5], q[3];
    for (int k = 1; k <= 4; k++) p[k] = sl::item_prob(&pooled[1], k, theta);
    for (int k = 1; k <= 2; k++) q[k] = sl::item_prob(&pooled[2], k, theta);
    const double g[3] = {p[1], p[2] + p[3], p[4]};
    const double want[4] = {g[0] * q[1], g[0] * q[2] + g[1] * q[1], g[1] * q[2] + g[2] * q[1],
                            g[2] * q[2]};
    for (const auto* items : {&pooled, &pooled_last}) {
        d = conditional(*items, 2, theta, &fit, &raw);
        ASSERT_EQ(fit.nRaws, 4);
        for (int s = 0; s < 4; s++) EXPECT_NEAR(d[s], want[s], 1e-15) << s;
    }
}

TEST(IrtObservedScore, ARangeLongerThanTheArraysIsRefusedUnwritten)
{
    sl::IRT_FORMS st;
    auto items = read_items(l3_form(5, 0.2), "new", &st);
    sl::IRT_FITDIST fit;
    std::vector<double> dist(8, -3.0), raw(8, -3.0);
    EXPECT_EQ(sl::ObsDistGivenTheta(0.0, items.data(), 5, 2, 4, &fit, raw.data(), dist.data()), 1);
    EXPECT_EQ(fit.nRaws, 6);
    for (int j = 0; j < 8; j++) {
        EXPECT_EQ(dist[j], -3.0);
        EXPECT_EQ(raw[j], -3.0);
    }
}

TEST(IrtObservedScore, MixtureNormalisesItsWeights)
{
    sl::IRT_FORMS st;
    auto items = read_items(ref::kNewItems, "new", &st);
    const double theta[3] = {0, -0.7, 1.1};
    const double weight[3] = {0, 0.3, 0.7};
    const double scaled[3] = {0, 2.1, 4.9};
    sl::IRT_FITDIST fit;
    std::vector<double> raw(13), d1(13), d2(13), a, b;
    ASSERT_EQ(sl::IRTmixObsDist(items.data(), 7, 13, 2, theta, weight, &fit, raw.data(), d1.data()),
              0);
    ASSERT_EQ(sl::IRTmixObsDist(items.data(), 7, 13, 2, theta, scaled, &fit, raw.data(), d2.data()),
              0);
    a = conditional(items, 7, theta[1], &fit, &raw);
    b = conditional(items, 7, theta[2], &fit, &raw);
    double sum = 0.0;
    for (int j = 0; j < 13; j++) sum += d1[j];
    EXPECT_NEAR(sum, 1.0, 1e-15);
    for (int j = 0; j < 13; j++) {
        EXPECT_NEAR(d1[j], 0.3 * a[j] + 0.7 * b[j], 1e-15) << j;
        EXPECT_NEAR(d2[j], d1[j], 1e-15) << j;
    }
}

// ---------------------------------------------------------------------------
// The wrapper against the independent model
// ---------------------------------------------------------------------------

class IrtEquatingReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file("x.par", ref::kNewItems);
        write_file("y.par", ref::kOldItems);
        write_file("x.theta", ref::kNewTheta);
        write_file("y.theta", ref::kOldTheta);
    }
    TempDir dir_;
};

TEST_F(IrtEquatingReference, BothMethodsAgreeWithTheModel)
{
    Equating run;
    run.equate('A', ref::kW1, "x.par", "y.par", "x.theta", "y.theta", ref::kXfd);
    const sl::IRT_FITDIST& nf = run.nf;
    const sl::IRT_FITDIST& of = run.of;
    const sl::IRT_EQRESULT& res = run.res;
    ASSERT_EQ(nf.nRaws, ref::kNx);
    ASSERT_EQ(of.nRaws, ref::kNy);
    ASSERT_EQ(res.nRaws, ref::kNx);
    for (int i = 0; i < ref::kNx; i++) EXPECT_EQ(nf.raw[i], ref::kMinX + i);
    for (int i = 0; i < ref::kNy; i++) EXPECT_EQ(of.raw[i], ref::kMinY + i);
    EXPECT_EQ(run.st.min_new, ref::kMinX);
    EXPECT_EQ(run.st.max_new, ref::kMinX + ref::kNx - 1);
    EXPECT_EQ(run.st.min_old, ref::kMinY);
    EXPECT_EQ(run.st.inc_new, 1.0);

    expect_near_all(nf.fd_new_group.data(), ref::kFx1, ref::kNx, 1e-14, "X grp 1");
    expect_near_all(nf.fd_old_group.data(), ref::kFx2, ref::kNx, 1e-14, "X grp 2");
    expect_near_all(nf.fd_synthetic.data(), ref::kFxs, ref::kNx, 1e-14, "X grp s");
    expect_near_all(of.fd_new_group.data(), ref::kFy1, ref::kNy, 1e-14, "Y grp 1");
    expect_near_all(of.fd_old_group.data(), ref::kFy2, ref::kNy, 1e-14, "Y grp 2");
    expect_near_all(of.fd_synthetic.data(), ref::kFys, ref::kNy, 1e-14, "Y grp s");
    expect_near_all(res.ose.data(), ref::kOse, ref::kNx, 1e-11, "ose");

    // The model repeats the bisection on [-99, 99] to width 1e-5, so the
    // abilities agree to rounding; the exact roots lie within that width.
    EXPECT_DOUBLE_EQ(res.low_new, ref::kLowNew);
    EXPECT_DOUBLE_EQ(res.low_old, ref::kLowOld);
    expect_near_all(res.theta.data(), ref::kTheta, ref::kNx, 1e-9, "theta");
    expect_near_all(res.tse.data(), ref::kTse, ref::kNx, 1e-9, "tse");
    expect_near_all(res.theta.data(), ref::kThetaExact, ref::kNx, 1e-5, "theta vs exact root");
    expect_near_all(res.tse.data(), ref::kTseExact, ref::kNx, 5e-5, "tse vs exact root");
    for (int i = 0; i <= ref::kLastLinear; i++) EXPECT_EQ(res.theta[i], -99.0);
    EXPECT_EQ(res.theta[ref::kNx - 1], 99.0);

    // Columns, labels, moments.
    ASSERT_EQ(run.inall.nmeth, 2);
    EXPECT_STREQ(run.inall.names[0], "IRT Tr Scr");
    EXPECT_STREQ(run.inall.names[1], "IRT Ob Scr");
    for (int i = 0; i < ref::kNx; i++) {
        EXPECT_EQ(run.r.eraw[0][i], res.tse[i]);
        EXPECT_EQ(run.r.eraw[1][i], res.ose[i]);
    }
    expect_near_all(run.r.mts[0], ref::kMtsTseXfd, 4, 1e-9, "tse moments by xfd");
    expect_near_all(run.r.mts[1], ref::kMtsOseXfd, 4, 1e-10, "ose moments by xfd");
    expect_near_all(res.mts_tse, ref::kMtsTseFitted, 4, 1e-9, "tse moments fitted");
    expect_near_all(res.mts_ose, ref::kMtsOseFitted, 4, 1e-10, "ose moments fitted");
    for (int g = 0; g < 3; g++) {
        expect_near_all(nf.mts[g], ref::kMtsX[g], 4, 1e-12, "X moments");
        expect_near_all(of.mts[g], ref::kMtsY[g], 4, 1e-12, "Y moments");
    }

    // The settings the report and the scale scores read.
    EXPECT_EQ(run.inall.irt_setup, &run.setup);
    EXPECT_EQ(run.inall.xfd, ref::kXfd);
    EXPECT_EQ(run.setup.xfd, ref::kXfd);
    EXPECT_EQ(run.inall.design, 'C');
    EXPECT_EQ(run.inall.bootrep, 0);
    EXPECT_EQ(run.inall.w1, ref::kW1);
    EXPECT_EQ(run.inall.min, ref::kMinX);
    EXPECT_EQ(run.inall.max, ref::kMinX + ref::kNx - 1);
    EXPECT_EQ(run.inall.inc, 1.0);
    EXPECT_EQ(run.setup.method, 'A');
    EXPECT_EQ(run.setup.DistOldFile, "y.theta");
    EXPECT_EQ(static_cast<int>(run.setup.NewItems.size()), 8);
    EXPECT_EQ(static_cast<int>(run.setup.OldItems.size()), 7);
}

TEST_F(IrtEquatingReference, EachMethodAloneGivesItsColumnOfBoth)
{
    Equating both, t, o;
    both.equate('A', ref::kW1, "x.par", "y.par", "x.theta", "y.theta");
    t.equate('T', ref::kW1, "x.par", "y.par", nullptr, nullptr);
    o.equate('O', ref::kW1, "x.par", "y.par", "x.theta", "y.theta");
    ASSERT_EQ(t.inall.nmeth, 1);
    ASSERT_EQ(o.inall.nmeth, 1);
    EXPECT_STREQ(t.inall.names[0], "IRT Tr Scr");
    EXPECT_STREQ(o.inall.names[0], "IRT Ob Scr");
    for (int i = 0; i < ref::kNx; i++) {
        EXPECT_EQ(t.r.eraw[0][i], both.r.eraw[0][i]);
        EXPECT_EQ(o.r.eraw[0][i], both.r.eraw[1][i]);
    }
    // 'T' reads no ability file.
    EXPECT_EQ(t.st.n_new_theta, 0);
    EXPECT_EQ(t.setup.DistNewFile, "");
    // Without xfd the setup and settings hold none.
    EXPECT_EQ(both.inall.xfd, nullptr);
    EXPECT_EQ(both.setup.xfd, nullptr);
}

TEST_F(IrtEquatingReference, TheSetupOwnsTheItemsItRead)
{
    // The wrapper's items stay in the setup until ItemInfoFree releases
    // them (twice is harmless); the equating's records do not need them.
    Equating run;
    run.equate('A', ref::kW1, "x.par", "y.par", "x.theta", "y.theta");
    ASSERT_EQ(run.setup.NewItems[7].scoring[3], 1.0);  // the pooled GR item
    EXPECT_EQ(run.setup.OldItems[4].ncat, 5);
    for (int round = 0; round < 2; round++) {
        sl::ItemInfoFree(&run.setup.NewItems, "new", run.setup.StInfo);
        sl::ItemInfoFree(&run.setup.OldItems, "old", run.setup.StInfo);
    }
    EXPECT_TRUE(run.setup.NewItems.empty() && run.setup.OldItems.empty());
    const std::string report = scorelink::testing::capture(
        [&](std::FILE* fp) { sl::Print_IrtEquate(fp, "t", &run.inall, &run.r, 0); });
    EXPECT_NE(report.find("IRT True Score Equating and Observed Score Equating"),
              std::string::npos);
}

TEST_F(IrtEquatingReference, TheWeightOfTheNewGroupAtItsEnds)
{
    for (double w1 : {1.0, 0.0}) {
        Equating run;
        run.equate('O', w1, "x.par", "y.par", "x.theta", "y.theta");
        for (const sl::IRT_FITDIST* fit : {&run.nf, &run.of})
            for (int i = 0; i < fit->nRaws; i++)
                EXPECT_EQ(fit->fd_synthetic[i],
                          w1 == 1.0 ? fit->fd_new_group[i] : fit->fd_old_group[i])
                    << "w1 " << w1 << " score " << i;
    }
}

// ---------------------------------------------------------------------------
// Identities
// ---------------------------------------------------------------------------

TEST(IrtEquating, IdenticalFormsEquateToThemselves)
{
    // The shipped old form (L3, GR, PC and NR items) equated to itself, with
    // one ability distribution for both groups.
    TempDir dir;
    scorelink::testing::copy_data_file("irt_items_y.dat");
    scorelink::testing::copy_data_file("irt_theta_y.dat");
    Equating run;
    run.equate('A', 0.3, "irt_items_y.dat", "irt_items_y.dat", "irt_theta_y.dat",
               "irt_theta_y.dat");
    const int n = run.nf.nRaws;
    ASSERT_EQ(n, 51);
    ASSERT_EQ(run.of.nRaws, n);
    // The expected score at the found ability is within the width of the
    // bracket times the slope of the curve (at most 10 here) of the score.
    for (int k = 0; k < n; k++) {
        const double x = run.nf.raw[k];
        if (run.res.theta[k] == -99.0)
            EXPECT_NEAR(run.res.tse[k], x, 1e-12) << "linear " << k;
        else
            EXPECT_NEAR(run.res.tse[k], x, 1e-4) << k;
        EXPECT_NEAR(run.res.ose[k], x, 1e-9) << k;
        EXPECT_EQ(run.nf.fd_synthetic[k], run.of.fd_synthetic[k]) << k;
    }
    EXPECT_EQ(run.res.tse[n - 1], 50.0);
    EXPECT_EQ(run.res.theta[n - 1], 99.0);
    // The lowest expected score is the sum of c over the 18 L3 items,
    // 3.10444: raw scores 0..3 lie on the line, which is the identity.
    EXPECT_NEAR(run.res.low_new, 3.10444, 1e-12);
    EXPECT_EQ(run.res.low_old, run.res.low_new);
    EXPECT_EQ(run.res.theta[3], -99.0);
    EXPECT_NE(run.res.theta[4], -99.0);
}

TEST(IrtTrueScore, FortyItemsWithLowerAsymptotes)
{
    // New form: 40 L3 items with c = 0.2, lowest expected score 8; old form:
    // 40 L3 items with c = 0.25, lowest expected score 10. Raw scores 0..8
    // lie on the line x -> 10 x / 8, 9..39 come from the curves, 40 maps to
    // 40.
    sl::IRT_FORMS st;
    auto nw = read_items(l3_form(40, 0.2), "new", &st);
    auto od = read_items(l3_form(40, 0.25, 101), "old", &st);
    sl::IRT_FITDIST fit;
    sl::IRT_EQRESULT res;
    sl::EqRawFitMem(nw.data(), "new", &st, &fit);
    sl::EqResultMem(nw.data(), &st, &res);
    ASSERT_EQ(fit.nRaws, 41);
    ASSERT_EQ(res.nRaws, 41);
    double low_new = 0, low_old = 0;
    EXPECT_EQ(sl::TrueScoreEquivalents(&st, nw.data(), od.data(), 41, fit.raw.data(),
                                       res.tse.data(), res.theta.data(), &low_new, &low_old),
              0);
    EXPECT_NEAR(low_new, 8.0, 1e-13);
    EXPECT_NEAR(low_old, 10.0, 1e-13);
    for (int k = 0; k <= 40; k++) {
        if (k <= 8) {
            EXPECT_EQ(res.theta[k], -99.0) << k;
            EXPECT_NEAR(res.tse[k], 10.0 * k / 8.0, 1e-12) << k;
        } else if (k < 40) {
            ASSERT_GT(res.theta[k], -99.0) << k;
            ASSERT_LT(res.theta[k], 99.0) << k;
            // The ability reproduces the raw score on the new form's curve,
            // and the equivalent is the old form's curve there.
            EXPECT_NEAR(sl::tcc_value(nw.data(), 40, res.theta[k]), k, 1e-4) << k;
            EXPECT_DOUBLE_EQ(res.tse[k], sl::tcc_value(od.data(), 40, res.theta[k])) << k;
            if (k > 9) {
                EXPECT_GT(res.tse[k], res.tse[k - 1]) << k;
            }
        }
    }
    EXPECT_EQ(res.tse[40], 40.0);
    EXPECT_EQ(res.theta[40], 99.0);
}

TEST(IrtTrueScore, FormsWithoutLowerAsymptotesAndAShiftedOldForm)
{
    // No L3 items on the new form: slope 0, so only raw[0] is on the line,
    // at the old form's lowest score (the new form's lowest scores sum to
    // 0.4, so raw[0] = 0 lies below them: a line of any other slope through
    // (0.4, 2) would not give 2). The old form's PC item is scored from 1,
    // and its L3 item scored 1, 2 with c = 0.25 has lowest expected score
    // 1.25.
    sl::IRT_FORMS st;
    auto nw = read_items(
        "2\n1 GR 3 0.4 1 2 1.7\n 1.0 -0.5 0.5\n2 NR 3 0 1 2 1.0\n -1.0 0.2 0.8 0.1 0.3 -0.4\n",
        "new", &st);
    auto od = read_items(
        "3\n1 PC 3 1 2 3 1.7\n 0.9 0.1 0 0.5 -0.5\n2 L3 2 1 2 1.7\n 1.2 0.3 0.25\n"
        "3 GR 3 0 1 2 1.7\n 0.8 -0.2 0.7\n",
        "old", &st);
    sl::IRT_FITDIST fit;
    sl::EqRawFitMem(nw.data(), "new", &st, &fit);
    ASSERT_EQ(fit.nRaws, 5);
    std::vector<double> tse(5), theta(5);
    double low_new = 0, low_old = 0;
    sl::TrueScoreEquivalents(&st, nw.data(), od.data(), 5, fit.raw.data(), tse.data(), theta.data(),
                             &low_new, &low_old);
    EXPECT_EQ(low_new, 0.4);
    EXPECT_EQ(low_old, 1.0 + 1.25 + 0.0);
    EXPECT_EQ(theta[0], -99.0);
    EXPECT_EQ(tse[0], 2.0);  // the sum of the old form's lowest scores
    for (int k = 1; k <= 3; k++) EXPECT_GT(theta[k], -99.0) << k;
    EXPECT_EQ(tse[4], 3 + 2 + 2);
}

TEST(IrtTrueScore, RawScoreScales)
{
    // min is the sum of the lowest scoring values rounded half away from
    // zero, max the sum of the highest, nRaws = max - min + 1 truncated;
    // EqRawFitMem and EqResultMem agree on it.
    struct Case {
        std::string items;
        double min, max;
        int nraws;
    };
    const Case cases[] = {
        // Five items scored -0.5, 1: lowest sum -2.5.
        {"5\n1 GR 2 -0.5 1 1.7\n 1 0\n2 GR 2 -0.5 1 1.7\n 1 0\n3 GR 2 -0.5 1 1.7\n 1 0\n"
         "4 GR 2 -0.5 1 1.7\n 1 0\n5 GR 2 -0.5 1 1.7\n 1 0\n",
         -3.0, 5.0, 9},
        {"5\n1 GR 2 0.5 1 1.7\n 1 0\n2 GR 2 0.5 1 1.7\n 1 0\n3 GR 2 0.5 1 1.7\n 1 0\n"
         "4 GR 2 0.5 1 1.7\n 1 0\n5 GR 2 0.5 1 1.7\n 1 0\n",
         3.0, 5.0, 3},
        // Lowest 0.4 rounds to 0; highest 2.75 gives 3 raw scores 0, 1, 2.
        {"2\n1 GR 2 0.4 1.5 1.7\n 1 0\n2 GR 2 0 1.25 1.7\n 1 0\n", 0.0, 2.75, 3},
        {l3_form(40, 0.2), 0.0, 40.0, 41},
    };
    for (const Case& c : cases) {
        sl::IRT_FORMS st;
        auto items = read_items(c.items, "old", &st);
        st.n_new_items = st.n_old_items;
        sl::IRT_FITDIST fit;
        sl::IRT_EQRESULT res;
        sl::EqRawFitMem(items.data(), "old", &st, &fit);
        sl::EqResultMem(items.data(), &st, &res);
        EXPECT_EQ(st.min_old, c.min) << c.items;
        EXPECT_EQ(st.max_old, c.max) << c.items;
        EXPECT_EQ(st.inc_old, 1.0);
        EXPECT_EQ(fit.nRaws, c.nraws) << c.items;
        EXPECT_EQ(res.nRaws, c.nraws) << c.items;
        ASSERT_EQ(fit.raw.size(), static_cast<std::size_t>(c.nraws));
        for (auto* v : {&fit.fd_new_group, &fit.fd_old_group, &fit.fd_synthetic, &res.theta,
                        &res.tse, &res.ose})
            EXPECT_EQ(v->size(), static_cast<std::size_t>(c.nraws));
        for (int i = 0; i < c.nraws; i++) EXPECT_EQ(fit.raw[i], c.min + i);
    }
}

TEST(IrtTrueScore, CharacteristicCurveAndItsGap)
{
    // An L3 item with a = 1, b = 0, c = 0.2, D = 1.7 scores 0.6 at theta 0;
    // a GR item's expected score is the sum of its boundary probabilities.
    sl::IRT_FORMS st;
    auto items =
        read_items("2\n1 L3 2 0 1 1.7\n 1 0 0.2\n2 GR 3 0 1 2 1.7\n 1 -0.5 0.5\n", "new", &st);
    const double star2 = 1 / (1 + std::exp(-1.7 * 0.5)), star3 = 1 / (1 + std::exp(1.7 * 0.5));
    EXPECT_NEAR(sl::tcc_value(items.data(), 1, 0.0), 0.6, 1e-15);
    EXPECT_NEAR(sl::tcc_value(items.data(), 2, 0.0), 0.6 + star2 + star3, 1e-15);

    // The callback keeps its own copy of the new items: it still works
    // after the caller releases them.
    std::vector<double> raw = {0, 1, 2, 3}, tse(4), theta(4);
    double ln = 0, lo = 0;
    sl::TrueScoreEquivalents(&st, items.data(), items.data(), 4, raw.data(), tse.data(),
                             theta.data(), &ln, &lo);
    sl::ItemInfoFree(&items, "new", &st);
    double v = 0, second = 0;
    sl::tcc_gap_callback(0.0, &v, &second);
    EXPECT_NEAR(v, 2.0 - (0.6 + star2 + star3), 1e-15);  // the last target, raw[2]
    EXPECT_EQ(sl::tcc_gap(0.0), v);
}

// ---------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------

TEST(IrtEquating, ReleasingIsHarmlessTwiceAndOnEmptyRecords)
{
    sl::IRT_FORMS st;
    auto items = read_items(l3_form(3, 0.2), "new", &st);
    sl::IRT_FITDIST fit, empty_fit;
    sl::IRT_EQRESULT res, empty_res;
    sl::EqRawFitMem(items.data(), "new", &st, &fit);
    sl::EqResultMem(items.data(), &st, &res);
    for (int round = 0; round < 2; round++) {
        sl::FitDistFree(&fit);
        sl::EqResultFree(&res);
        sl::FitDistFree(&empty_fit);
        sl::EqResultFree(&empty_res);
    }
    EXPECT_EQ(fit.nRaws, 0);
    EXPECT_TRUE(fit.raw.empty() && fit.fd_new_group.empty() && fit.fd_old_group.empty() &&
                fit.fd_synthetic.empty());
    EXPECT_EQ(res.nRaws, 0);
    EXPECT_TRUE(res.theta.empty() && res.tse.empty() && res.ose.empty());
    // A released record can be sized again.
    sl::EqRawFitMem(items.data(), "new", &st, &fit);
    EXPECT_EQ(fit.nRaws, 4);
}

// ---------------------------------------------------------------------------
// Refused input
// ---------------------------------------------------------------------------

TEST(IrtEquatingEndings, ScoringTheRecursionCannotTake)
{
    // Non-whole values reach the recursion (true-score equating could take
    // them); decreasing ones are refused with the raw-score scale already.
    struct Case {
        const char* items;
        char method;
        const char* message;
    };
    const Case cases[] = {
        {"2\n1 L3 2 0 1 1.7\n 1 0 0.2\n2 GR 3 0 0.5 1 1.7\n 1 -0.5 0.5\n", 'O',
         "IRTmixObsEq(): item 2 (ID 2) of the new form cannot enter IRT observed-score equating: "
         "its scoring values must be whole numbers that do not decrease from one category to the "
         "next, but the value 0.5 of category 2 is not a whole number"},
        {"2\n1 L3 2 0 1 1.7\n 1 0 0.2\n5 PC 3 0 2 1 1.7\n 1 0 0 0.3 -0.3\n", 'T',
         "EqResultMem(): item 2 (ID 5) of the new form has scoring value 2 for category 2, "
         "outside its first and last values 0 and 1"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file("x.par", c.items);
        write_file("y.par", l3_form(2, 0.2));
        write_file("t", "2\n-1 0.5\n1 0.5\n");
        Equating run;
        EXPECT_FATAL(run.equate(c.method, 0.5, "x.par", "y.par", "t", "t"), literal(c.message));
    }

    // The public pieces refuse on their own.
    sl::IRT_FORMS st;
    auto items = read_items("1\n1 GR 3 0 0.5 1 1.7\n 1 -0.5 0.5\n", "new", &st);
    sl::IRT_FITDIST fit;
    std::vector<double> raw(8), dist(8);
    EXPECT_FATAL(sl::ObsDistGivenTheta(0.0, items.data(), 1, 3, 8, &fit, raw.data(), dist.data()),
                 literal("ObsDistGivenTheta(): item 1 (ID 1) of the form cannot enter IRT "
                         "observed-score equating"));
    const double prev[2] = {0.5, 0.5}, scoring[3] = {0, 1, 0}, prob[3] = {0, 0.5, 0.5};
    int lo = 0, hi = 0;
    EXPECT_FATAL(sl::score_dist_step(0, 1, prev, 2, scoring, prob, &lo, &hi, dist.data()),
                 literal("score_dist_step(): the item's scoring values must be whole numbers "
                         "that do not decrease from one category to the next, but the value 0 of "
                         "category 2 is below the value 1 of category 1"));
}

TEST(IrtEquatingEndings, FitsThatDoNotBelongToTheItems)
{
    // NewForm or OldForm sized for other items: the recursion's range
    // differs from nRaws (shorter: checked after the fact; longer: refused
    // before anything is written).
    struct Case {
        int nitems;  // items the fit is sized for
        bool old;    // which record
        const char* message;
    };
    const Case cases[] = {
        {4, false, "\nPossibly wrong execution 1 in IRTmixObsEq()\n"},
        {2, false, "\nPossibly wrong execution 1 in IRTmixObsEq()\n"},
        {5, true, "\nPossibly wrong execution 3 in IRTmixObsEq()\n"},
        {1, true, "\nPossibly wrong execution 3 in IRTmixObsEq()\n"},
    };
    for (const Case& c : cases) {
        sl::IRT_FORMS st;
        auto three = read_items(l3_form(3, 0.2), "new", &st);
        auto other = read_items(l3_form(c.nitems, 0.2), "new", &st);
        read_theta("2\n-1 0.5\n1 0.5\n", "new", &st);
        read_theta("2\n-1 0.5\n1 0.5\n", "old", &st);
        sl::IRT_FITDIST nf, of;
        sl::IRT_EQRESULT res;
        st.n_new_items = c.old ? 3 : c.nitems;
        sl::EqRawFitMem(c.old ? three.data() : other.data(), "new", &st, &nf);
        sl::EqResultMem(c.old ? three.data() : other.data(), &st, &res);
        st.n_old_items = c.old ? c.nitems : 3;
        sl::EqRawFitMem(c.old ? other.data() : three.data(), "old", &st, &of);
        st.n_new_items = st.n_old_items = 3;
        EXPECT_FATAL(sl::IRTmixObsEq(&st, three.data(), three.data(), 0.5, 0.5, &nf, &of, &res),
                     literal(c.message))
            << c.nitems;
    }
}

TEST(IrtEquatingEndings, WrapperInputs)
{
    TempDir dir;
    write_file("x.par", l3_form(3, 0.2));
    write_file("y.par", l3_form(3, 0.2, 11));
    write_file("t", "2\n-1 0.5\n1 0.5\n");
    const std::string refused =
        "\nIRT observed-score equating cannot be performed because\nw1<0 || w1>1 || "
        "DistNewFile == NULL || DistOldFile == NULL \n";
    struct Case {
        char method;
        double w1;
        const char *x, *y, *tx, *ty;
        std::string message;
    };
    // The refusals of w1 and missing names come before any ability file is
    // opened: "missing" does not exist.
    const Case cases[] = {
        {'O', 1.2, "x.par", "y.par", "missing", "missing", refused},
        {'A', -0.1, "x.par", "y.par", "missing", "missing", refused},
        {'O', NAN, "x.par", "y.par", "missing", "missing", refused},
        {'O', 0.5, "x.par", "y.par", nullptr, "missing", refused},
        {'A', 0.5, "x.par", "y.par", "missing", "NULL", refused},
        {'O', 0.5, "x.par", "y.par", "missing", "t",
         "can't open file for new form ability distribution \n"},
        {'O', 0.5, "x.par", "y.par", "t", "missing",
         "can't open file for old form ability distribution \n"},
        {'T', 0.5, "missing", "y.par", nullptr, nullptr, "can't open file for new form items \n"},
        {'T', 0.5, "x.par", "missing", nullptr, nullptr, "can't open file for old form items \n"},
        {'X', 0.5, "x.par", "y.par", nullptr, nullptr, "\nInvalid method\n"},
    };
    for (const Case& c : cases) {
        Equating run;
        EXPECT_FATAL(run.equate(c.method, c.w1, c.x, c.y, c.tx, c.ty),
                     "^" + literal(c.message) + "\n\n\nType return to exit\n$")
            << c.method << " " << c.w1;
    }
    // 'X' reads both item files first.
    Equating run;
    EXPECT_FATAL(run.equate('X', 0.5, "x.par", "bad.par", nullptr, nullptr),
                 literal("can't open file for old form items"));
}

TEST(IrtEquatingEndings, ARawScoreTheCurveDoesNotReach)
{
    sl::IRT_FORMS st;
    auto items = read_items(l3_form(2, 0.2), "new", &st);
    std::vector<double> raw = {0, 1, 5, 6}, tse(4), theta(4);
    double ln = 0, lo = 0;
    EXPECT_EXIT(sl::TrueScoreEquivalents(&st, items.data(), items.data(), 4, raw.data(), tse.data(),
                                         theta.data(), &ln, &lo),
                ::testing::ExitedWithCode(1),
                literal("TrueScoreEquivalents(): raw score 5 of the new form is not reached by "
                        "its test characteristic curve for theta in [-99, 99]") +
                    "[^\n]*\nMorvane error occured\nSource: mv_find_root, Error: no root found "
                    "exists on the interval\n");
    EXPECT_FATAL(sl::TrueScoreEquivalents(&st, items.data(), items.data(), 0, raw.data(),
                                          tse.data(), theta.data(), &ln, &lo),
                 literal("TrueScoreEquivalents(): there are no raw scores to equate (n = 0)"));
}

TEST(IrtEquatingEndings, RawScoreScalesTheFormsCannotReach)
{
    struct Case {
        const char* items;
        const char* message;
    };
    const Case cases[] = {
        // The first scoring value is not the lowest: the sums would not be
        // the form's lowest and highest raw scores.
        {"1\n1 GR 3 1 0 2 1.7\n 1 -0.5 0.5\n",
         "EqRawFitMem(): item 1 (ID 1) of the old form has scoring value 0 for category 2, outside "
         "its first and last values 1 and 2"},
        // Lowest 0.6 rounds to 1, above the highest 0.6.
        {"1\n1 GR 2 0.6 0.6 1.7\n 1 0\n",
         "EqRawFitMem(): the old form has no raw score: its highest scoring values sum to 0.6, "
         "below its lowest raw score 1"},
    };
    for (const Case& c : cases) {
        sl::IRT_FORMS st;
        auto items = read_items(c.items, "old", &st);
        sl::IRT_FITDIST fit;
        EXPECT_FATAL(sl::EqRawFitMem(items.data(), "old", &st, &fit), literal(c.message));
    }
}

TEST(IrtEquatingEndings, CallbackAndReportsNeedTheirInputs)
{
    EXPECT_FATAL(
        {
            std::thread t([] { (void)sl::tcc_gap(0.0); });
            t.join();
        },
        literal("tcc_gap() has no inputs: TrueScoreEquivalents() gives them"));

    // An INALL of another wrapper, and a missing ability distribution.
    sl::INALL inall;
    sl::RAWEQ_RESULTS r;
    sl::SSEQ_RESULTS s;
    sl::IRT_FITDIST fit;
    EXPECT_FATAL(sl::Print_IrtEquate(stdout, "t", &inall, &r, 0),
                 literal("Print_IrtEquate(): the INALL holds no IRT equating; "
                         "Wrapper_IrtEquate() fills it"));
    EXPECT_FATAL(sl::Print_IrtScaleMoments(stdout, &inall, &s, &fit, &fit),
                 literal("Print_IrtScaleMoments(): the INALL holds no IRT equating"));

    sl::IRT_FORMS st;
    auto items = read_items(l3_form(3, 0.2), "new", &st);
    read_items(l3_form(3, 0.2), "old", &st);
    read_theta("2\n-1 0.5\n1 0.5\n", "old", &st);
    sl::IRT_FITDIST nf, of;
    sl::IRT_EQRESULT res;
    sl::EqRawFitMem(items.data(), "new", &st, &nf);
    sl::EqRawFitMem(items.data(), "old", &st, &of);
    sl::EqResultMem(items.data(), &st, &res);
    EXPECT_FATAL(sl::IRTmixObsEq(&st, items.data(), items.data(), 0.5, 0.5, &nf, &of, &res),
                 literal("IRTmixObsEq(): the new group has no ability distribution (0 points); "
                         "ThetaInfoRead() reads it"));
    EXPECT_FATAL(sl::IRTmixObsEq(&st, items.data(), items.data(), 0.5, 0.5, &fit, &of, &res),
                 literal("IRTmixObsEq(): NewForm holds 0 raw scores for nRaws = 0"));
}
