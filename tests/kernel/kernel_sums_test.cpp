// The vectorised kernel sums: the versions for each instruction set against
// each other and against one target at a time (bit for bit), and against the
// literal sums over every score point with std::exp; the penalties, whose
// sums leave out the terms beyond 20 standard units, against the literal
// penalties; the vectorised loops of the covariance factor against the
// plain loops, bit for bit.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/kernel_detail.hpp"
#include "numeric/simd.hpp"
#include "scorelink/kernel.hpp"

namespace sl = scorelink;
namespace d = scorelink::detail;

namespace {

std::uint64_t bits(double v)
{
    std::uint64_t b = 0;
    __builtin_memcpy(&b, &v, sizeof b);
    return b;
}

struct Case {
    const char* name;
    std::vector<double> x, r;
};

// Distributions: a smooth one on 0..40, one with tiny tail probabilities,
// one on half points, and one whose scores are not in ascending order.
std::vector<Case> cases()
{
    std::vector<Case> out;
    Case smooth{"smooth 0..40", {}, {}};
    Case tails{"tiny tails", {}, {}};
    double s1 = 0.0, s2 = 0.0;
    for (int j = 0; j <= 40; j++) {
        smooth.x.push_back(j);
        smooth.r.push_back(std::exp(-0.5 * (j - 17.0) * (j - 17.0) / 40.0) + 0.01 * (j % 3));
        s1 += smooth.r.back();
        tails.x.push_back(j);
        tails.r.push_back(std::exp(-0.06 * (j - 20.0) * (j - 20.0)));
        s2 += tails.r.back();
    }
    for (double& v : smooth.r) v /= s1;
    for (double& v : tails.r) v /= s2;
    out.push_back(smooth);
    out.push_back(tails);
    out.push_back(
        {"half points", {10, 10.5, 11, 11.5, 12, 12.5}, {0.1, 0.25, 0.3, 0.15, 0.1, 0.1}});
    out.push_back({"unordered", {3, 0, 5, 1, 4, 2}, {0.2, 0.1, 0.15, 0.25, 0.2, 0.1}});
    return out;
}

// The literal sum over every point with std::exp, and the sum of the
// magnitudes of its terms.
double literal(const d::KernelTerms& k, d::KernelSum what, double t, double* magnitude)
{
    double sum = 0.0, mag = 0.0;
    for (int j = 0; j < k.J; j++) {
        const double z = (t - k.a * k.x[j] - k.shift) / k.ah;
        const double phi = 0.398942280401433 * std::exp(-z * z / 2.0);
        double term = 0.0;
        if (what == d::KernelSum::kDensity) term = k.r[j] * phi;
        if (what == d::KernelSum::kSlope) term = k.r[j] * phi * z;
        if (what == d::KernelSum::kDistribution) term = k.r[j] * sl::normal_cdf(z);
        sum += term;
        mag += std::fabs(term);
    }
    *magnitude = mag;
    return sum;
}

TEST(KernelSums, VersionsAndGroupingsGiveTheSameBitsAndTheLiteralSums)
{
    std::vector<d::KernelSumsFn> versions = {d::kernel_sums_portable};
    if (d::cpu_has_avx2()) versions.push_back(d::kernel_sums_avx2);
    const d::KernelSum kinds[3] = {d::KernelSum::kDensity, d::KernelSum::kSlope,
                                   d::KernelSum::kDistribution};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const int J = static_cast<int>(c.x.size());
        const d::KernelDist dist = d::kernel_dist(J, c.x.data(), c.r.data());
        for (double h : {0.0001, 0.05, 0.6, 1.7, 3.0}) {
            SCOPED_TRACE(h);
            const d::KernelTerms k = d::Continuized(dist, h).terms();
            // Targets at and between the points, beyond both ends, and far
            // out; ascending, then in another order.
            std::vector<double> t;
            for (int i = -12; i <= 4 * 44; i++) t.push_back(c.x.front() + 0.26 * i);
            t.push_back(-500.0);
            t.push_back(c.x.back() + 60.0);
            std::vector<double> shuffled(t.size());
            for (std::size_t i = 0; i < t.size(); i++) shuffled[i] = t[(i * 37) % t.size()];
            for (d::KernelSum what : kinds) {
                for (const std::vector<double>* ts : {&t, &shuffled}) {
                    const int n = static_cast<int>(ts->size());
                    std::vector<double> first(n), other(n);
                    versions[0](k, what, n, ts->data(), first.data());
                    for (d::KernelSumsFn f : versions) {
                        // Every count of targets (the padded last vector, one
                        // and two vectors at a time) and every target alone.
                        for (int m : {1, 2, 3, 5, 8, 9, 13, n}) {
                            f(k, what, m, ts->data(), other.data());
                            for (int i = 0; i < m; i++)
                                ASSERT_EQ(bits(other[i]), bits(first[i])) << m << " " << i;
                        }
                        for (int i = 0; i < n; i++) {
                            double one = 0.0;
                            f(k, what, 1, ts->data() + i, &one);
                            ASSERT_EQ(bits(one), bits(first[i])) << i;
                        }
                    }
                    for (int i = 0; i < n; i++) {
                        double mag = 0.0;
                        const double want = literal(k, what, (*ts)[i], &mag);
                        // The exponentials within an ulp or two, the sums'
                        // rounding within a few units of the magnitudes.
                        ASSERT_NEAR(first[i], want, 1e-15 * mag + 1e-300) << (*ts)[i];
                    }
                }
            }
        }
    }
}

TEST(KernelFactorLoops, VersionsGiveTheBitsOfTheLiteralLoops)
{
    // The dot products and updates of the covariance factor: every version
    // against the plain loops (sums from 0 in ascending i, element by element
    // updates), over lengths and offsets that leave every remainder of the
    // vectors and column counts that leave every remainder of the groups.
    std::uint64_t state = 99;
    auto uniform = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    };
    const int m = 41, ncols = 13;
    std::vector<double> a(m);
    std::vector<std::vector<double>> cols(ncols, std::vector<double>(m));
    for (double& v : a) v = uniform();
    for (auto& c : cols)
        for (double& v : c) v = uniform() * 1e3;
    std::vector<const double*> b(ncols);
    for (int c = 0; c < ncols; c++) b[c] = cols[c].data();

    std::vector<d::DotsFn> dots = {d::column_dots_portable, d::column_dots};
    std::vector<d::UpdateFn> subs = {d::subtract_multiple_portable, d::subtract_multiple};
    std::vector<d::UpdateFn> adds = {d::add_multiple_portable, d::add_multiple};
    if (d::cpu_has_avx2()) {
        dots.push_back(d::column_dots_avx2);
        subs.push_back(d::subtract_multiple_avx2);
        adds.push_back(d::add_multiple_avx2);
    }
    for (int lo : {0, 1, 2, 3, 5}) {
        for (int hi = lo; hi <= m; hi++) {
            for (int n : {0, 1, 3, 4, 5, 8, 9, 12, 13}) {
                std::vector<double> want(n), got(n);
                for (int c = 0; c < n; c++) {
                    double sum = 0.0;
                    for (int i = lo; i < hi; i++) sum += a[i] * b[c][i];
                    want[c] = sum;
                }
                for (d::DotsFn f : dots) {
                    f(a.data(), b.data(), n, lo, hi, got.data());
                    for (int c = 0; c < n; c++)
                        ASSERT_EQ(bits(got[c]), bits(want[c])) << lo << " " << hi << " " << n;
                }
            }
            const double t = 0.37 + uniform();
            std::vector<double> sub = cols[0], add = cols[0];
            for (int i = lo; i < hi; i++) {
                sub[i] -= t * a[i];
                add[i] += a[i] * t;
            }
            for (std::size_t v = 0; v < subs.size(); v++) {
                std::vector<double> x = cols[0], y = cols[0];
                subs[v](x.data(), t, a.data(), lo, hi);
                adds[v](y.data(), t, a.data(), lo, hi);
                for (int i = 0; i < m; i++) {
                    ASSERT_EQ(bits(x[i]), bits(sub[i])) << lo << " " << hi << " " << i;
                    ASSERT_EQ(bits(y[i]), bits(add[i])) << lo << " " << hi << " " << i;
                }
            }
        }
    }
}

TEST(KernelSums, PenaltiesAgreeWithTheLiteralPenalties)
{
    // pen1 = sum_j (f(x_j) - r_j)^2 and pen2 from the signs of f' a quarter
    // point either side, with f and f' summed over every point with std::exp.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const int J = static_cast<int>(c.x.size());
        const d::KernelDist dist = d::kernel_dist(J, c.x.data(), c.r.data());
        for (double h : {0.0001, 0.0002, 0.05, 0.3, 0.6, 1.1, 1.7, 2.9, 3.0}) {
            SCOPED_TRACE(h);
            const d::KernelTerms k = d::Continuized(dist, h).terms();
            // tol: what errors of 1e-15 in the magnitudes of the densities'
            // terms can do to pen1 (a sum of squares of small differences).
            double pen1 = 0.0, pen2 = 0.0, mag = 0.0, tol = 0.0;
            for (int j = 0; j < J; j++) {
                const double e = literal(k, d::KernelSum::kDensity, c.x[j], &mag) / k.ah - c.r[j];
                pen1 += e * e;
                const double de = 1e-15 * mag / k.ah;
                tol += (2.0 * std::fabs(e) + de) * de;
                const double below = -literal(k, d::KernelSum::kSlope, c.x[j] - 0.25, &mag);
                const double above = -literal(k, d::KernelSum::kSlope, c.x[j] + 0.25, &mag);
                if (below < 0.0 && above > 0.0) pen2 += 1.0;
            }
            EXPECT_NEAR(sl::kernel_pen1(J, c.x.data(), c.r.data(), h), pen1, tol + 1e-15 * pen1);
            EXPECT_EQ(sl::kernel_pen2(J, c.x.data(), c.r.data(), h), pen2);
        }
    }
}

}  // namespace
