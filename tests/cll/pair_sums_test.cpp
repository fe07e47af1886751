// The vectorised density sums of the continuized bivariate distributions:
// the exponential they use against std::exp, the versions of the pair sums
// against each other and against the literal density (sum of powers,
// std::exp), and the equating functions through each version.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "cll/cll_detail.hpp"
#include "numeric/fast_exp.hpp"
#include "scorelink/cll.hpp"
#include "tests/cll/cll_fixtures.hpp"

namespace sl = scorelink;
namespace d = scorelink::detail;
using namespace cll_test;

namespace {

// Distance in units in the last place between two finite doubles of the
// same sign (or zeros).
double ulps(double a, double b)
{
    auto key = [](double x) {
        const std::int64_t i = std::bit_cast<std::int64_t>(x);
        return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
    };
    return std::fabs(static_cast<double>(key(a) - key(b)));
}

// A deterministic sequence of uniform numbers on [0, 1).
struct Uniform {
    std::uint64_t state;
    double operator()()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

TEST(CllExp, WithinAboutOneUlpOfStdExpOverTheWholeRange)
{
    // Ranges of arguments: the reduced interval, typical exponents of
    // densities, and everything down to the subnormal results and up to
    // the overflow threshold.
    const double ranges[][2] = {{-0.35, 0.35}, {-40.0, 10.0}, {-708.0, 709.7}, {-745.0, -708.5}};
    Uniform u{2024};
    for (const auto& r : ranges) {
        double worst = 0.0;
        for (int k = 0; k < 200000; k++) {
            const double x = r[0] + (r[1] - r[0]) * u();
            const double want = std::exp(x);
            const double got = d::fast_exp(x);
            worst = std::fmax(worst, ulps(got, want));
        }
        // A subnormal result carries fewer bits, so its last place is a
        // larger part of it; still both round the same real number.
        EXPECT_LE(worst, 2.0) << "x in [" << r[0] << ", " << r[1] << "]";
    }
}

TEST(CllExp, SpecialValuesAndTheEndsOfTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double min_sub = std::numeric_limits<double>::denorm_min();
    struct Case {
        double x, want;
    };
    const Case exact[] = {
        {0.0, 1.0},     {-0.0, 1.0},      {-inf, 0.0},        {inf, inf},      {710.0, inf},
        {1e308, inf},   {-746.0, 0.0},    {-1e308, 0.0},      {-745.2, 0.0},   {-745.0, min_sub},
        {1e-300, 1.0},  {-1e-300, 1.0},
    };
    for (const Case& c : exact) EXPECT_EQ(d::fast_exp(c.x), c.want) << "x = " << c.x;
    EXPECT_TRUE(std::isnan(d::fast_exp(std::numeric_limits<double>::quiet_NaN())));
    // Just below the overflow threshold the result is finite and right.
    const double top = 709.78;
    EXPECT_TRUE(std::isfinite(d::fast_exp(top)));
    EXPECT_LE(ulps(d::fast_exp(top), std::exp(top)), 2.0);
    // Integer arguments against e^n by repeated multiplication in long
    // double (independent of both exponentials).
    for (int n : {1, 2, 5, 10, 20, -1, -3, -15}) {
        long double p = 1.0L;
        const long double e = 2.718281828459045235360287471352662498L;
        for (int k = 0; k < std::abs(n); k++) p = n > 0 ? p * e : p / e;
        EXPECT_LE(ulps(d::fast_exp(n), static_cast<double>(p)), 2.0) << "n = " << n;
    }
}

TEST(CllExp, VectorsGiveTheBitsOfTheScalar)
{
    Uniform u{77};
    for (int k = 0; k < 1000; k++) {
        double x[4];
        for (double& xi : x) xi = -760.0 + 1480.0 * u();
        if (k == 0) {
            x[1] = std::numeric_limits<double>::quiet_NaN();
            x[2] = -std::numeric_limits<double>::infinity();
        }
        d::VecD4 v4;
        d::VecD2 v2[2];
        __builtin_memcpy(&v4, x, sizeof v4);
        __builtin_memcpy(v2, x, sizeof v2);
        d::fast_exp_inplace<d::VecD4, d::VecU4>(v4);
        d::fast_exp_inplace<d::VecD2, d::VecU2>(v2[0]);
        d::fast_exp_inplace<d::VecD2, d::VecU2>(v2[1]);
        double y4[4], y2[4];
        __builtin_memcpy(y4, &v4, sizeof y4);
        __builtin_memcpy(y2, v2, sizeof y2);
        for (int l = 0; l < 4; l++) {
            const std::uint64_t want = std::bit_cast<std::uint64_t>(d::fast_exp(x[l]));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(y4[l]), want) << x[l];
            EXPECT_EQ(std::bit_cast<std::uint64_t>(y2[l]), want) << x[l];
        }
    }
}

// The versions of the pair sums to compare; AVX2 where the processor has it.
std::vector<d::CllPairSumsFn> versions()
{
    std::vector<d::CllPairSumsFn> v = {d::cll_pair_sums_portable, d::cll_pair_sums_std};
    if (d::cll_have_avx2()) v.push_back(d::cll_pair_sums_avx2);
    return v;
}

// The inner sums of a product rule over [a, b] x [c, dd] written out with
// the literal density g (sum of powers, std::exp): for each outer node x
// the sum_i h_v w_i (g(x, v_i+) + g(x, v_i-)).
std::vector<double> literal_inner_sums(const d::CllBiv& dens, const sl::GL_RULE& rule,
                                       const std::vector<double>& xs, double c, double dd)
{
    const double mv = (c + dd) / 2.0, hv = (dd - c) / 2.0;
    std::vector<double> out;
    for (double x : xs) {
        double s = 0.0;
        for (int i = 0; i < rule.npairs; i++)
            s += hv * rule.w[i] * (dens.g(x, mv + hv * rule.t[i]) + dens.g(x, mv - hv * rule.t[i]));
        out.push_back(s);
    }
    return out;
}

TEST(CllPairSums, VersionsAgreeWithEachOtherAndWithTheLiteralDensity)
{
    struct Case {
        const char* name;
        sl::BLL_FIT fit;
        const sl::GL_RULE* rule;
        std::vector<double> xs;  // rows
    };
    const sl::BLL_FIT p1 = fit_p1(), g1 = fit_g1();
    // With the internal anchor of p1 (u = x - v in [0, 6], v in [-0.5, 4.5])
    // rows from all below the band to all above it, and rows where u meets
    // an end of the band exactly at a node (x = node or node + 6).
    const d::CllBiv probe(&p1);
    const d::CllVNodes nodes32(probe, sl::gl_rule_32, probe.vlo, probe.vhi);
    std::vector<double> edges = {nodes32.v[3], nodes32.v[20], nodes32.v[7] + 6.0,
                                 nodes32.v[30] + 6.0, -3.0, 12.0};
    std::vector<double> many;
    for (int r = 0; r < 37; r++) many.push_back(-1.0 + 0.33 * r);
    const Case cases[] = {
        {"internal anchor, 32 nodes, 1 row", p1, &sl::gl_rule_32, {4.3}},
        {"internal anchor, 32 nodes, band ends", p1, &sl::gl_rule_32, edges},
        {"internal anchor, 64 nodes, 37 rows", p1, &sl::gl_rule_64, many},
        {"external anchor, 32 nodes, 5 rows", g1, &sl::gl_rule_32, {-0.5, 0.1, 3.3, 7.9, 8.5}},
        {"external anchor, 64 nodes, 37 rows", g1, &sl::gl_rule_64, many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const d::CllBiv literal(&c.fit);
        const std::vector<double> want =
            literal_inner_sums(literal, *c.rule, c.xs, literal.vlo, literal.vhi);
        std::vector<double> first;
        for (d::CllPairSumsFn version : versions()) {
            const d::CllBiv dens(&c.fit, version);
            const d::CllVNodes nodes(dens, *c.rule, dens.vlo, dens.vhi);
            std::vector<double> sw(c.rule->npairs);
            for (int i = 0; i < c.rule->npairs; i++) sw[i] = nodes.h * c.rule->w[i];
            std::vector<double> got(c.xs.size());
            nodes.sums(static_cast<int>(c.xs.size()), c.xs.data(), sw.data(), nullptr, got.data(),
                       nullptr);
            for (size_t r = 0; r < got.size(); r++)
                EXPECT_NEAR(got[r], want[r], 1e-13 * want[r]) << "row x = " << c.xs[r];
            if (version == d::cll_pair_sums_avx2) {
                for (size_t r = 0; r < got.size(); r++)
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[r]),
                              std::bit_cast<std::uint64_t>(first[r]))
                        << "AVX2 and portable differ at row x = " << c.xs[r];
            }
            if (first.empty()) first = got;
        }
        // Rows below or above the band at every node give exactly 0 (the
        // comparisons above ask for that where the literal sum is 0).
        if (c.xs == edges) {
            EXPECT_EQ(want[4], 0.0);
            EXPECT_EQ(want[5], 0.0);
        }
    }
}

TEST(CllPairSums, SecondSumAndNodesOfTheFirstVariable)
{
    // The synthetic density's two sums (weights b) and the marginal density
    // of v (nodes of x, one row of v), against the literal density.
    const sl::BLL_FIT p1 = fit_p1(), q2 = fit_q2();
    double fv[64];
    sl::cll_synthetic_fv(&p1, &q2, fv);
    const d::CllBiv literal(&p1);
    const double D = norm64(p1);
    for (d::CllPairSumsFn version : versions()) {
        const d::CllBiv dens(&p1, version);
        // Marginal densities of v at the anchor nodes (the table fv).
        const d::CllVNodes nodes(dens, sl::gl_rule_32, dens.vlo, dens.vhi);
        for (int j = 0; j < 32; j++) {
            const double v = nodes.v[j];
            double lit = 0.0;
            const double mx = (dens.xlo + dens.xhi) / 2.0, hx = (dens.xhi - dens.xlo) / 2.0;
            for (int i = 0; i < 16; i++)
                lit += sl::gl_rule_32.w[i] * (literal.g(mx + hx * sl::gl_rule_32.t[i], v) +
                                              literal.g(mx - hx * sl::gl_rule_32.t[i], v));
            lit = hx * lit / D;
            EXPECT_NEAR(d::cll_marginal_pdf_v_d(dens, v, D), lit, 1e-13 * lit) << "v = " << v;
        }
        // The two sums with b = the conditional weights.
        double b[32];
        for (int j = 0; j < 32; j++) b[j] = 1.0 + 0.1 * j;
        const double xs[] = {0.2, 2.5, 5.0, 9.7, 10.4};
        double s1[5], s2[5];
        nodes.sums(5, xs, sl::gl_rule_32.w, b, s1, s2);
        for (int r = 0; r < 5; r++) {
            double w1 = 0.0, w2 = 0.0;
            for (int i = 0; i < 16; i++) {
                const double gp = literal.g(xs[r], nodes.v[i]);
                const double gm = literal.g(xs[r], nodes.v[16 + i]);
                w1 += sl::gl_rule_32.w[i] * (gp + gm);
                w2 += sl::gl_rule_32.w[i] * (gp * b[i] + gm * b[16 + i]);
            }
            EXPECT_NEAR(s1[r], w1, 1e-13 * w1) << "x = " << xs[r];
            EXPECT_NEAR(s2[r], w2, 1e-13 * w2) << "x = " << xs[r];
        }
    }
}

TEST(CllPairSums, EquatingThroughEachVersionAgreesToRounding)
{
    // Every version gives the equivalents of the std::exp version to
    // 1e-12 (relative); AVX2 gives the portable bits.
    const sl::BLL_FIT p1 = fit_p1(), q2 = fit_q2(), g1 = fit_g1(), g2 = fit_g2();
    struct Run {
        const char* name;
        int n;
        int (*run)(d::CllPairSumsFn, double*, const sl::BLL_FIT*, const sl::BLL_FIT*);
        const sl::BLL_FIT *a, *b;
    };
    const Run runs[] = {
        {"frequency estimation", 11,
         [](d::CllPairSumsFn f, double* eq, const sl::BLL_FIT* a, const sl::BLL_FIT* b) {
             return d::cll_equate_fe_with(a, b, 0.4, eq, f);
         },
         &p1, &q2},
        {"chained", 11,
         [](d::CllPairSumsFn f, double* eq, const sl::BLL_FIT* a, const sl::BLL_FIT* b) {
             return d::cll_equate_chained_with(a, b, eq, f);
         },
         &p1, &q2},
        {"single group", 9,
         [](d::CllPairSumsFn f, double* eq, const sl::BLL_FIT* a, const sl::BLL_FIT*) {
             return d::cll_equate_sg_with(a, eq, f);
         },
         &g1, &g2},
        {"counterbalanced", 9,
         [](d::CllPairSumsFn f, double* eq, const sl::BLL_FIT* a, const sl::BLL_FIT* b) {
             return d::cll_equate_cb_with(a, b, 0.3, 0.6, eq, f);
         },
         &g1, &g2},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        std::vector<double> ref(r.n), portable(r.n);
        EXPECT_EQ(r.run(d::cll_pair_sums_std, ref.data(), r.a, r.b), r.n);
        r.run(d::cll_pair_sums_portable, portable.data(), r.a, r.b);
        for (int i = 0; i < r.n; i++)
            EXPECT_NEAR(portable[i], ref[i], 1e-12 * std::fabs(ref[i])) << "x = " << i;
        if (d::cll_have_avx2()) {
            std::vector<double> avx2(r.n);
            r.run(d::cll_pair_sums_avx2, avx2.data(), r.a, r.b);
            for (int i = 0; i < r.n; i++)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(avx2[i]),
                          std::bit_cast<std::uint64_t>(portable[i]))
                    << "x = " << i;
        }
    }
}

}  // namespace
