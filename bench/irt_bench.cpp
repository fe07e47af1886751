// Characteristic-curve linking: Stocking-Lord (and Haebara for comparison),
// symmetric and standardized, with 60 mixed-format common items (30 L3,
// 10 GR with 4 categories, 10 PC with 4, 10 NR with 3) and 41 quadrature
// points per group. The new form's items are the old form's under
// theta_old = 1.1 theta_new + 0.2 with small deterministic perturbations.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include <scorelink/scorelink.hpp>

namespace {

using scorelink::IRT_FORMS;
using scorelink::IRT_PAIR;

struct Problem {
    IRT_FORMS st;
    std::vector<IRT_PAIR> pairs;
};

// A value in [-1, 1) from a simple deterministic sequence.
double wiggle(int i, int j)
{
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
        for (int k = 1; k <= q.ncat; k++) q.scoring[k] = k - 1;
        const double noise = 0.02 * wiggle(r, 0);
        switch (q.model) {
            case 1:
                q.old_a[2] = 0.8 + 0.3 * wiggle(r, 1);
                q.old_b[2] = 1.2 * wiggle(r, 2);
                q.old_c[2] = q.new_c[2] = 0.15 + 0.05 * wiggle(r, 3);
                q.new_a[2] = A * q.old_a[2] + noise;
                q.new_b[2] = (q.old_b[2] - B) / A + noise;
                break;
            case 2:
                q.old_a[2] = 1.0 + 0.3 * wiggle(r, 1);
                q.new_a[2] = A * q.old_a[2] + noise;
                for (int k = 2; k <= 4; k++) {
                    q.old_b[k] = (k - 3) + 0.6 * wiggle(r, 2) + 0.1 * wiggle(r, k + 3);
                    q.new_b[k] = (q.old_b[k] - B) / A + noise;
                }
                break;
            case 3:
                q.old_a[2] = 0.7 + 0.2 * wiggle(r, 1);
                q.new_a[2] = A * q.old_a[2] + noise;
                q.old_b[0] = 0.8 * wiggle(r, 2);
                q.new_b[0] = (q.old_b[0] - B) / A + noise;
                for (int k = 2; k <= 4; k++) {
                    q.old_d[k] = (3 - k) + 0.1 * wiggle(r, k + 3);
                    q.new_d[k] = q.old_d[k] / A;
                }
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
    Problem p = make_problem();
    double A = 0, B = 0;
    for (auto _ : state) {
        link(&p.st, p.pairs.data(), 2, 1, 1.0, 0.0, &A, &B);
        benchmark::DoNotOptimize(A);
        benchmark::DoNotOptimize(B);
    }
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

}  // namespace
