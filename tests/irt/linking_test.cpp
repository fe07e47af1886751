// Scale transformation methods: a known transformation recovered by all
// four methods, criteria and minimisers against an independent computation,
// gradients against central differences, and the refused degenerate cases.
//
// Expected values marked "reference" come from tests/irt/linking_reference.py;
// rerun it with /usr/bin/python3 tests/irt/linking_reference.py.
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/irt.hpp"
#include "support/test_support.hpp"
#include "tests/irt/irt_fixtures.hpp"

namespace sl = scorelink;
using namespace irt_fixtures;

namespace {

// The new form's items made from the old form's by the exact transformation
// onto the new scale with slope A and intercept B: a A, (b - B) / A, PC
// category parameters d / A, NR intercepts c + B a. IDs gain 100.
std::string transformed_to_new(const std::vector<sl::IRT_ITEM>& old, int n, double A, double B)
{
    std::string out = std::to_string(n) + "\n";
    char buf[64];
    auto num = [&](double v) {
        std::snprintf(buf, sizeof buf, " %.17g", v);
        out += buf;
    };
    const char* tokens[] = {"", "L3", "GR", "PC", "NR"};
    for (int i = 1; i <= n; i++) {
        const sl::IRT_ITEM& it = old[i];
        out += std::to_string(it.id + 100) + " " + tokens[it.model] + " " + std::to_string(it.ncat);
        for (int k = 1; k <= it.ncat; k++) num(it.scoring[k]);
        num(it.D);
        switch (it.model) {
            case 1:
                num(A * it.a[2]), num((it.b[2] - B) / A), num(it.c[2]);
                break;
            case 2:
                num(A * it.a[2]);
                for (int k = 2; k <= it.ncat; k++) num((it.b[k] - B) / A);
                break;
            case 3:
                num(A * it.a[2]), num((it.b[0] - B) / A);
                for (int k = 1; k <= it.ncat; k++) num(it.d[k] / A);
                break;
            default:
                for (int k = 1; k <= it.ncat; k++) num(A * it.a[k]);
                for (int k = 1; k <= it.ncat; k++) num(it.c[k] + B * it.a[k]);
        }
        out += "\n";
    }
    return out;
}

// Pairs (100 + id, id) for the old form's first n items.
std::string pairs_plus_100(int n)
{
    std::string out = std::to_string(n) + "\n";
    for (int i = 1; i <= n; i++)
        out += std::to_string(110 + i) + " " + std::to_string(10 + i) + "\n";
    return out;
}

// The line search takes no step shorter than 2e-6 relative to
// max(|x|, 1), so the characteristic-curve estimates stop up to one such
// step short of the exact minimiser: about 2.4e-6 for A near 1.2.
constexpr double kMinimiserTolerance = 3e-6;

struct Method {
    const char* name;
    void (*link)(const sl::IRT_FORMS*, const sl::IRT_PAIR*, int, int, double, double, double*,
                 double*);
    double (*criterion)(const double*);
    void (*gradient)(const double*, double*);
};
const Method kMethods[] = {
    {"Haebara", sl::link_haebara, sl::haebara_criterion, sl::haebara_gradient},
    {"Stocking-Lord", sl::link_stocking_lord, sl::sl_criterion, sl::sl_gradient},
};

}  // namespace

TEST(ScaleTransformation, AKnownTransformationIsRecoveredByAllFourMethods)
{
    // Every model, exact parameters: A = 1.2, B = 0.3.
    sl::IRT_FORMS st0;
    auto old = read_items(kOldItems, "old", &st0);
    Linking L(transformed_to_new(old, 6, 1.2, 0.3), kOldItems, pairs_plus_100(6));
    double A = 0, B = 0;
    sl::StMeanMean(&L.st, L.pairs.data(), &A, &B);
    EXPECT_NEAR(A, 1.2, 1e-13);
    EXPECT_NEAR(B, 0.3, 1e-13);
    sl::StMeanSigma(&L.st, L.pairs.data(), &A, &B);
    EXPECT_NEAR(A, 1.2, 1e-13);
    EXPECT_NEAR(B, 0.3, 1e-13);
    for (const Method& m : kMethods)
        for (int sym : {0, 1, 2})
            for (int std : {0, 1})
                for (auto [A0, B0] : {std::pair{1.0, 0.0}, std::pair{1.3, 0.5}}) {
                    m.link(&L.st, L.pairs.data(), sym, std, A0, B0, &A, &B);
                    EXPECT_NEAR(A, 1.2, kMinimiserTolerance)
                        << m.name << " " << sym << " " << std << " " << A0;
                    EXPECT_NEAR(B, 0.3, kMinimiserTolerance)
                        << m.name << " " << sym << " " << std << " " << A0;
                }
}

TEST(ScaleTransformation, IdenticalFormsEquateToThemselves)
{
    sl::IRT_FORMS st0;
    auto nw = read_items(kNewItems, "new", &st0);
    Linking L(kNewItems, transformed_to_new(nw, 6, 1.0, 0.0),
              "6\n1 101 2 102 3 103 4 104 5 105 6 106\n");
    double A = 0, B = 0;
    sl::StMeanMean(&L.st, L.pairs.data(), &A, &B);
    EXPECT_DOUBLE_EQ(A, 1.0);
    EXPECT_NEAR(B, 0.0, 1e-15);
    sl::StMeanSigma(&L.st, L.pairs.data(), &A, &B);
    EXPECT_DOUBLE_EQ(A, 1.0);
    EXPECT_NEAR(B, 0.0, 1e-15);
    const double at[3] = {0.0, 1.0, 0.0};
    for (const Method& m : kMethods) {
        for (int sym : {0, 1, 2}) {
            m.link(&L.st, L.pairs.data(), sym, 0, 1.0, 0.0, &A, &B);
            EXPECT_EQ(m.criterion(at), 0.0) << m.name;
            double g[3];
            m.gradient(at, g);
            EXPECT_EQ(g[1], 0.0);
            EXPECT_EQ(g[2], 0.0);
        }
    }
}

TEST(ScaleTransformation, MomentMethodsAgainstTheReference)
{
    // reference: mean/mean and mean/sigma of the fixture's five common items.
    Linking L(kNewItems, kOldItems, kCommon);
    double A, B;
    sl::StMeanMean(&L.st, L.pairs.data(), &A, &B);
    EXPECT_NEAR(A, 1.1428571428571428, 1e-14);
    EXPECT_NEAR(B, 0.2092484858922472, 1e-14);
    sl::StMeanSigma(&L.st, L.pairs.data(), &A, &B);
    EXPECT_NEAR(A, 1.1340940480612098, 1e-14);
    EXPECT_NEAR(B, 0.2077608462280805, 1e-14);
}

TEST(ScaleTransformation, MomentMethodsByHand)
{
    // Two L3 pairs: new (a, b) = (1, 0), (2, 1); old (0.5, 1), (1.5, 2).
    // Mean/mean: A = 1.5 / 1 = 1.5, B = 1.5 - 1.5 * 0.5 = 0.75. Mean/sigma:
    // both location sds are 0.5, so A = 1 and B = 1.5 - 0.5 = 1.
    Linking L("2\n1 L3 2 0 1 1.7 1 0 0.2\n2 L3 2 0 1 1.7 2 1 0.2\n",
              "2\n1 L3 2 0 1 1.7 0.5 1 0.2\n2 L3 2 0 1 1.7 1.5 2 0.2\n", "2\n1 1\n2 2\n");
    double A, B;
    sl::StMeanMean(&L.st, L.pairs.data(), &A, &B);
    EXPECT_DOUBLE_EQ(A, 1.5);
    EXPECT_DOUBLE_EQ(B, 0.75);
    sl::StMeanSigma(&L.st, L.pairs.data(), &A, &B);
    EXPECT_DOUBLE_EQ(A, 1.0);
    EXPECT_DOUBLE_EQ(B, 1.0);

    // One NR pair with 3 categories gives three slopes and three locations
    // -c/a: new slopes 1, 2, 4 (mean 7/3), locations 1, 0.5, -0.25; old
    // slopes 2, 4, 8 (mean 14/3), locations 1.25, 1, 0.625. Mean/mean:
    // A = 0.5, B = 23/24 - 0.5 * 5/12 = 0.75. Mean/sigma: the old locations
    // are 0.75 + 0.5 times the new ones, so A = 0.5, B = 0.75.
    Linking N("1\n1 NR 3 0 1 2 1 1 2 4 -1 -1 1\n", "1\n1 NR 3 0 1 2 1 2 4 8 -2.5 -4 -5\n",
              "1\n1 1\n");
    sl::StMeanMean(&N.st, N.pairs.data(), &A, &B);
    EXPECT_DOUBLE_EQ(A, 0.5);
    EXPECT_DOUBLE_EQ(B, 0.75);
    sl::StMeanSigma(&N.st, N.pairs.data(), &A, &B);
    EXPECT_NEAR(A, 0.5, 1e-14);
    EXPECT_NEAR(B, 0.75, 1e-14);
}

TEST(ScaleTransformation, CriteriaAgainstTheReference)
{
    // reference: criteria at fixed (A, B) for every symmetric and
    // standardization option.
    struct Case {
        char method;
        int sym, std;
        double A, B, value;
    };
    const Case cases[] = {
        {'H', 0, 0, 1.10, 0.15, 0.0021967797515122915},
        {'H', 0, 0, 0.95, -0.10, 0.067541588734410032},
        {'H', 0, 1, 1.10, 0.15, 0.00015691283939373509},
        {'H', 0, 1, 0.95, -0.10, 0.0048243991953149969},
        {'H', 1, 0, 1.10, 0.15, 0.037178986922518559},
        {'H', 1, 0, 0.95, -0.10, 0.99709951960483045},
        {'H', 1, 1, 1.10, 0.15, 0.00016094799533557813},
        {'H', 1, 1, 0.95, -0.10, 0.0043164481368174485},
        {'H', 2, 0, 1.10, 0.15, 0.039375766674030838},
        {'H', 2, 0, 0.95, -0.10, 1.0646411083392404},
        {'H', 2, 1, 1.10, 0.15, 0.00031786083472931323},
        {'H', 2, 1, 0.95, -0.10, 0.0091408473321324436},
        {'S', 0, 0, 1.10, 0.15, 0.010409313675529209},
        {'S', 0, 0, 0.95, -0.10, 0.36876488923264222},
        {'S', 0, 1, 1.10, 0.15, 0.010409313675529209},
        {'S', 0, 1, 0.95, -0.10, 0.36876488923264222},
        {'S', 1, 0, 1.10, 0.15, 0.18511676709258496},
        {'S', 1, 0, 0.95, -0.10, 5.9802649278952424},
        {'S', 1, 1, 1.10, 0.15, 0.011219198005611209},
        {'S', 1, 1, 0.95, -0.10, 0.36244029866031774},
        {'S', 2, 0, 1.10, 0.15, 0.19552608076811417},
        {'S', 2, 0, 0.95, -0.10, 6.3490298171278852},
        {'S', 2, 1, 1.10, 0.15, 0.021628511681140425},
        {'S', 2, 1, 0.95, -0.10, 0.73120518789295996},
    };
    Linking L(kNewItems, kOldItems, kCommon);
    for (const Case& c : cases) {
        const Method& m = kMethods[c.method == 'H' ? 0 : 1];
        double A, B;
        m.link(&L.st, L.pairs.data(), c.sym, c.std, 1.0, 0.0, &A, &B);  // sets the inputs
        const double x[3] = {0.0, c.A, c.B};
        EXPECT_NEAR(m.criterion(x), c.value, 1e-12 * c.value)
            << c.method << " sym " << c.sym << " std " << c.std << " at " << c.A;
    }
}

TEST(ScaleTransformation, EitherCriterionAfterEitherDriver)
{
    // The callbacks evaluate the inputs of the last driver call whichever
    // driver it was; values the minimiser met are not mixed up between the
    // two criteria.
    Linking L(kNewItems, kOldItems, kCommon);
    double A, B;
    sl::link_stocking_lord(&L.st, L.pairs.data(), 2, 0, 1.0, 0.0, &A, &B);
    const double at[3] = {0.0, A, B}, start[3] = {0.0, 1.0, 0.0};
    const double sl_at = sl::sl_criterion(at), sl_start = sl::sl_criterion(start);
    sl::link_haebara(&L.st, L.pairs.data(), 2, 0, 1.0, 0.0, &A, &B);
    const double ha_at = sl::haebara_criterion(at);
    EXPECT_EQ(sl::sl_criterion(at), sl_at);
    EXPECT_EQ(sl::sl_criterion(start), sl_start);
    sl::link_stocking_lord(&L.st, L.pairs.data(), 2, 0, 1.0, 0.0, &A, &B);
    EXPECT_EQ(sl::haebara_criterion(at), ha_at);
    EXPECT_NE(ha_at, sl_at);
}

TEST(ScaleTransformation, SolutionsAgainstTheReference)
{
    // reference: minimisers (Gauss-Newton to 1e-14) for every option.
    struct Case {
        char method;
        int sym, std;
        double A, B;
    };
    const Case cases[] = {
        {'H', 0, 0, 1.141534543783221, 0.204937375133474},
        {'H', 0, 1, 1.141534543782470, 0.204937375133167},
        {'H', 1, 0, 1.141622915861212, 0.204964667250290},
        {'H', 1, 1, 1.141622915861883, 0.204964667249521},
        {'H', 2, 0, 1.141617731533198, 0.204963447256470},
        {'H', 2, 1, 1.141578193982009, 0.204952596118690},
        {'S', 0, 0, 1.143187536774575, 0.202901282683185},
        {'S', 0, 1, 1.143187536774575, 0.202901282683185},
        {'S', 1, 0, 1.143295425857510, 0.202840230065023},
        {'S', 1, 1, 1.143295425857516, 0.202840230065023},
        {'S', 2, 0, 1.143288683057890, 0.202843952350973},
        {'S', 2, 1, 1.143238889442441, 0.202871787597436},
    };
    Linking L(kNewItems, kOldItems, kCommon);
    for (const Case& c : cases) {
        const Method& m = kMethods[c.method == 'H' ? 0 : 1];
        double A, B;
        m.link(&L.st, L.pairs.data(), c.sym, c.std, 1.0, 0.0, &A, &B);
        EXPECT_NEAR(A, c.A, kMinimiserTolerance)
            << c.method << " sym " << c.sym << " std " << c.std;
        EXPECT_NEAR(B, c.B, kMinimiserTolerance)
            << c.method << " sym " << c.sym << " std " << c.std;
    }
}

TEST(ScaleTransformation, GradientsAgreeWithCentralDifferences)
{
    Linking L(kNewItems, kOldItems, kCommon);
    const double h = 1e-6;
    for (const Method& m : kMethods)
        for (int sym : {0, 1, 2})
            for (int std : {0, 1}) {
                double A, B;
                m.link(&L.st, L.pairs.data(), sym, std, 1.0, 0.0, &A, &B);
                for (auto [a, b] : {std::pair{1.1, 0.15}, std::pair{0.8, -0.3}}) {
                    const double x[3] = {0.0, a, b};
                    double g[3];
                    m.gradient(x, g);
                    const double xa1[3] = {0, a + h, b}, xa0[3] = {0, a - h, b};
                    const double xb1[3] = {0, a, b + h}, xb0[3] = {0, a, b - h};
                    const double ga = (m.criterion(xa1) - m.criterion(xa0)) / (2 * h);
                    const double gb = (m.criterion(xb1) - m.criterion(xb0)) / (2 * h);
                    const double scale = std::fabs(ga) + std::fabs(gb) + 1e-3;
                    EXPECT_NEAR(g[1], ga, 1e-7 * scale) << m.name << " " << sym << " " << std;
                    EXPECT_NEAR(g[2], gb, 1e-7 * scale) << m.name << " " << sym << " " << std;
                }
            }
}

TEST(ScaleTransformation, NoCommonItems)
{
    Linking L(kNewItems, kOldItems, "0\n");
    double A = 0, B = 0;
    sl::StMeanMean(&L.st, L.pairs.data(), &A, &B);
    EXPECT_EQ(A, 1.0);
    EXPECT_EQ(B, 0.0);
    sl::StMeanSigma(&L.st, L.pairs.data(), &A, &B);
    EXPECT_EQ(A, 1.0);
    EXPECT_EQ(B, 0.0);
    // The criteria are 0 everywhere, so the starting values come back.
    for (const Method& m : kMethods)
        for (int std : {0, 1}) {
            m.link(&L.st, L.pairs.data(), 2, std, 1.3, -0.2, &A, &B);
            EXPECT_EQ(A, 1.3);
            EXPECT_EQ(B, -0.2);
        }
}

TEST(ScaleTransformation, DegenerateMomentMethodsAreRefused)
{
    {
        // Every new-form location value equal: no spread to divide by.
        Linking L("2\n1 L3 2 0 1 1.7 1 0.5 0.2\n2 L3 2 0 1 1.7 2 0.5 0.2\n",
                  "2\n1 L3 2 0 1 1.7 0.5 1 0.2\n2 L3 2 0 1 1.7 1.5 2 0.2\n", "2\n1 1\n2 2\n");
        double A, B;
        EXPECT_FATAL(sl::StMeanSigma(&L.st, L.pairs.data(), &A, &B),
                     literal("The mean/sigma slope cannot be computed: the location values of "
                             "the new form's common items have no spread (standard deviation "
                             "0)"));
        sl::StMeanMean(&L.st, L.pairs.data(), &A, &B);  // still defined
        EXPECT_DOUBLE_EQ(A, 1.5);
    }
    {
        // An NR slope of 0 leaves -c/a undefined for both moment methods.
        Linking L("1\n4 NR 3 0 1 2 1 -1 0 1 0.2 0 -0.2\n", "1\n9 NR 3 0 1 2 1 -1 0.5 1 0 0 0\n",
                  "1\n4 9\n");
        double A, B;
        const std::string message = literal(
            "The location value -c/a of category 2 of NR common item 1 (new ID 4, old ID 9) is "
            "undefined: its slope on the new form is 0");
        EXPECT_FATAL(sl::StMeanSigma(&L.st, L.pairs.data(), &A, &B), message);
        EXPECT_FATAL(sl::StMeanMean(&L.st, L.pairs.data(), &A, &B), message);
    }
    {
        // NR slopes of the old form that average 0.
        Linking L("1\n4 NR 3 0 1 2 1 -1 0.5 1 0.2 0 -0.2\n",
                  "1\n9 NR 3 0 1 2 1 -1 0.5 0.5 0 0.1 0\n", "1\n4 9\n");
        double A, B;
        EXPECT_FATAL(sl::StMeanMean(&L.st, L.pairs.data(), &A, &B),
                     literal("The mean/mean slope cannot be computed: the old form's common-item "
                             "slopes have mean 0"));
    }
}

TEST(ScaleTransformation, CallbacksNeedTheirInputsFirst)
{
    // The inputs are per thread: a fresh thread has none.
    auto call_in_new_thread = [](auto f) {
        std::thread t(f);
        t.join();
    };
    EXPECT_FATAL(call_in_new_thread([] {
                     const double x[3] = {0, 1, 0};
                     (void)sl::haebara_criterion(x);
                 }),
                 literal("haebara_criterion() has no inputs: link_haebara() or "
                         "link_stocking_lord() gives them"));
    EXPECT_FATAL(call_in_new_thread([] {
                     const double x[3] = {0, 1, 0};
                     double g[3];
                     sl::sl_gradient(x, g);
                 }),
                 literal("sl_gradient() has no inputs"));
}
