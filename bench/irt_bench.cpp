// Characteristic-curve linking: Stocking-Lord (and Haebara for comparison),
// symmetric and standardized, with 60 mixed-format common items (30 L3,
// 10 GR with 4 categories, 10 PC with 4, 10 NR with 3) and 41 quadrature
// points per group. The new form's items are the old form's under
// theta_old = 1.1 theta_new + 0.2 with small deterministic perturbations.
// IRT observed-score equating of the two sides of those items as two
// 60-item forms (raw scores 0..110) over the same 41 points per group.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include <scorelink/scorelink.hpp>

namespace {

using scorelink::IRT_FORMS;
using scorelink::IRT_PAIR;

// The vectors of st and pairs are used from index 1, so each is one element longer than its count
// and element 0 stays a placeholder. The data() pointers handed to the library therefore start at
// that placeholder.
struct Problem {
    IRT_FORMS st;
    std::vector<IRT_PAIR> pairs;
};

// A value in [-1, 1) from a simple deterministic sequence.
double wiggle(int i, int j)
{
    // The same i and j give the same value, so repeated runs time the same items. The factor 0.999
    // keeps a sine of 1 below the open upper end.
    return std::sin(12.9898 * i + 78.233 * j) * 0.999;
}

Problem make_problem()
{
    const double A = 1.1, B = 0.2;
    Problem p;
    p.pairs.resize(61);
    for (int r = 1; r <= 60; r++) {
        IRT_PAIR& q = p.pairs[r];
        q.new_id = r;
        q.old_id = 100 + r;
        q.model = r <= 30 ? 1 : r <= 40 ? 2 : r <= 50 ? 3 : 4;
        q.ncat = q.model == 1 ? 2 : q.model == 4 ? 3 : 4;
        q.D = q.model == 4 ? 1.0 : 1.7;
        const std::size_t n = static_cast<std::size_t>(q.ncat) + 1;
        for (auto* v : {&q.scoring, &q.new_a, &q.new_b, &q.new_c, &q.new_d, &q.old_a, &q.old_b,
                        &q.old_c, &q.old_d})
            v->assign(n, 0.0);
        // An item scores 0 to ncat - 1, so the form's highest raw score is 30*1 + 10*3 + 10*3 +
        // 10*2 = 110.
        for (int k = 1; k <= q.ncat; k++) q.scoring[k] = k - 1;
        const double noise = 0.02 * wiggle(r, 0);
        switch (q.model) {
            case 1:
                q.old_a[2] = 0.8 + 0.3 * wiggle(r, 1);
                q.old_b[2] = 1.2 * wiggle(r, 2);
                q.old_c[2] = q.new_c[2] = 0.15 + 0.05 * wiggle(r, 3);
                q.new_a[2] = A * q.old_a[2] + noise;
                // Slopes are multiplied by A and locations mapped back by (b - B) / A, which
                // leaves a * (theta - b) unchanged between the scales. For example, an old
                // location of 1.3 becomes (1.3 - 0.2) / 1.1 = 1.0 before the noise, which stays
                // within 0.02.
                q.new_b[2] = (q.old_b[2] - B) / A + noise;
                break;
            case 2:
                q.old_a[2] = 1.0 + 0.3 * wiggle(r, 1);
                q.new_a[2] = A * q.old_a[2] + noise;
                for (int k = 2; k <= 4; k++) {
                    // The base steps for k = 2, 3, 4 are -1, 0, 1 and the shift of 0.6 is common
                    // to the item. The separate jitter is below 0.1 each way, so neighbours stay
                    // more than 0.8 apart and in increasing order.
                    q.old_b[k] = (k - 3) + 0.6 * wiggle(r, 2) + 0.1 * wiggle(r, k + 3);
                    q.new_b[k] = (q.old_b[k] - B) / A + noise;
                }
                break;
            case 3:
                q.old_a[2] = 0.7 + 0.2 * wiggle(r, 1);
                q.new_a[2] = A * q.old_a[2] + noise;
                // For this model slot 0 of b holds the item's overall location, and the category
                // values are derived from it below.
                q.old_b[0] = 0.8 * wiggle(r, 2);
                q.new_b[0] = (q.old_b[0] - B) / A + noise;
                for (int k = 2; k <= 4; k++) {
                    q.old_d[k] = (3 - k) + 0.1 * wiggle(r, k + 3);
                    // A deviation from the location has no origin, so it is divided by A without
                    // subtracting B.
                    q.new_d[k] = q.old_d[k] / A;
                }
                // Starts at 1 although the loop above starts at 2: d[1] keeps the zero from
                // assign, so b[1] equals b[0].
                for (int k = 1; k <= 4; k++) {
                    q.old_b[k] = q.old_b[0] - q.old_d[k];
                    q.new_b[k] = q.new_b[0] - q.new_d[k];
                }
                break;
            default:
                for (int k = 1; k <= 3; k++) {
                    q.old_a[k] = (k - 2) * 0.9 + 0.15 * wiggle(r, k);
                    q.old_c[k] = 0.4 * wiggle(r, k + 3);
                    q.new_a[k] = A * q.old_a[k] + noise;
                    // Here the linear term is a * theta + c. Putting A * theta_new + B in place of
                    // theta_old gives slope A * a and moves B * a into the intercept.
                    q.new_c[k] = q.old_c[k] + B * q.old_a[k] + noise;
                }
                break;
        }
    }
    p.st.n_common = 60;
    p.st.n_new_items = p.st.n_old_items = 60;
    p.st.n_new_theta = p.st.n_old_theta = 41;
    for (auto* v : {&p.st.new_theta, &p.st.new_weight, &p.st.old_theta, &p.st.old_weight})
        v->assign(42, 0.0);
    for (int i = 1; i <= 41; i++) {
        // Runs from -4 to 4 in steps of 0.2, with i = 21 at 0. The weights are normal density
        // heights without the constant, so they do not sum to 1.
        const double t = -4.0 + 0.2 * (i - 1);
        p.st.new_theta[i] = p.st.old_theta[i] = t;
        p.st.new_weight[i] = p.st.old_weight[i] = std::exp(-0.5 * t * t);
    }
    return p;
}

using Link = void (*)(const IRT_FORMS*, const IRT_PAIR*, int, int, double, double, double*,
                      double*);

// One symmetric, standardized linking per iteration from (1, 0).
void run_links(benchmark::State& state, Link link)
{
    // Built before the timed loop, so only the linking is measured.
    Problem p = make_problem();
    double A = 0, B = 0;
    for (auto _ : state) {
        link(&p.st, p.pairs.data(), 2, 1, 1.0, 0.0, &A, &B);
        benchmark::DoNotOptimize(A);
        benchmark::DoNotOptimize(B);
    }
    // Reports the last iteration's coefficients beside the timing, for comparison with the 1.1 and
    // 0.2 used to build the items.
    state.counters["A"] = A;
    state.counters["B"] = B;
}

void BM_StockingLord60Items41Points(benchmark::State& state)
{
    run_links(state, scorelink::link_stocking_lord);
}
BENCHMARK(BM_StockingLord60Items41Points)->Unit(benchmark::kMillisecond);

void BM_Haebara60Items41Points(benchmark::State& state)
{
    run_links(state, scorelink::link_haebara);
}
BENCHMARK(BM_Haebara60Items41Points)->Unit(benchmark::kMillisecond);

// The items of one side of the common items as a form (1-based).
std::vector<scorelink::IRT_ITEM> form_of(const Problem& p, bool old)
{
    // Has the same size as pairs, so item r keeps its index and element 0 stays default
    // constructed.
    std::vector<scorelink::IRT_ITEM> items(p.pairs.size());
    for (std::size_t r = 1; r < p.pairs.size(); r++) {
        const IRT_PAIR& q = p.pairs[r];
        scorelink::IRT_ITEM& it = items[r];
        it.id = old ? q.old_id : q.new_id;
        it.model = q.model;
        it.ncat = q.ncat;
        it.D = q.D;
        it.scoring = q.scoring;
        it.a = old ? q.old_a : q.new_a;
        it.b = old ? q.old_b : q.new_b;
        it.c = old ? q.old_c : q.new_c;
        it.d = old ? q.old_d : q.new_d;
    }
    return items;
}

// One observed-score equating (both forms' fitted distributions in both
// groups and the equipercentile equivalents) per iteration.
void BM_ObservedScoreEquating60Items41Points(benchmark::State& state)
{
    Problem p = make_problem();
    const std::vector<scorelink::IRT_ITEM> nw = form_of(p, false), od = form_of(p, true);
    scorelink::IRT_FITDIST NewForm, OldForm;
    scorelink::IRT_EQRESULT result;
    // The result records are prepared once here and reused by each iteration, which keeps this
    // setup out of the measured time.
    scorelink::EqRawFitMem(nw.data(), "new", &p.st, &NewForm);
    scorelink::EqRawFitMem(od.data(), "old", &p.st, &OldForm);
    scorelink::EqResultMem(nw.data(), &p.st, &result);
    for (auto _ : state) {
        scorelink::IRTmixObsEq(&p.st, nw.data(), od.data(), 0.5, 0.5, &NewForm, &OldForm, &result);
        benchmark::DoNotOptimize(result.ose.data());
    }
    state.counters["nRaws"] = NewForm.nRaws;
    state.counters["ose[55]"] = result.ose[55];
}
BENCHMARK(BM_ObservedScoreEquating60Items41Points)->Unit(benchmark::kMillisecond);

}  // namespace
