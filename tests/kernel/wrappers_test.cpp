// The kernel wrappers equate as the independent model of kernel equating
// (tests/kernel/kernel_reference.py, with numpy) says, on its fixtures; the
// expected values are those of tests/kernel/reference_values.hpp, rerun with
//     /usr/bin/python3 tests/kernel/kernel_reference.py > tests/kernel/reference_values.hpp
// Each fixture table is both the statistics record (read from a file of its
// persons) and the fitted frequencies of the fit record.
// (The layouts, the method table and the bad-input endings, shared with
// continuized log-linear equating, are tested in
// tests/smooth/continuized_wrappers_test.cpp.)
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/kernel.hpp"
#include "scorelink/smooth.hpp"
#include "support/test_support.hpp"
#include "tests/kernel/reference_values.hpp"

namespace sl = scorelink;
namespace ref = kernel_reference;
using sl::testing::read_file;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

constexpr double kEqTol = 1e-9;

void expect_row(const sl::RAWEQ_RESULTS& r, int row, const double* want, int n)
{
    ASSERT_GE(r.eraw.cols(), n);
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(r.eraw[row][i], want[i], kEqTol) << "row " << row << ", location " << i;
}

// A table of counts as a statistics record (read from a file of one line
// per person, both variables from 0 by 1) and as a fit with those fitted
// frequencies, degrees cu, cv and the cross product (1, 1).
struct Bivariate {
    sl::BSTATS stats;
    sl::BLL_FIT fit;
};

template <int R, int C>
void bivariate(const int (&t)[R][C], const char* file, char id1, char id2, int anchor, int cu,
               int cv, Bivariate* b)
{
    std::string text;
    for (int i = 0; i < R; i++)
        for (int j = 0; j < C; j++)
            for (int k = 0; k < t[i][j]; k++)
                text += std::to_string(i) + " " + std::to_string(j) + "\n";
    write_file(file, text);
    sl::ReadRawGet_BSTATS(file, 1, 2, 0, R - 1, 1, 0, C - 1, 1, id1, id2, &b->stats);
    sl::BLL_FIT& f = b->fit;
    f.anchor = anchor;
    f.nsx = R;
    f.nsu = anchor ? R - C + 1 : R;
    f.nsv = C;
    f.minx = f.minu = f.minv = 0.0;
    f.incx = f.incu = f.incv = 1.0;
    f.cu = cu;
    f.cv = cv;
    f.cuv = 1;
    f.nc = cu + cv + 1;
    f.cpm.assign(1, 2, 1);
    f.n = b->stats.n;
    f.bfd.assign(R, C, 0.0);
    for (int i = 0; i < R; i++)
        for (int j = 0; j < C; j++) f.bfd[i][j] = t[i][j];
}

// A univariate fixture: frequencies on min, min + 1, ... and a degree-3 fit
// with the observed proportions as its fitted probabilities.
template <int N>
void univariate(const int (&fd)[N], const char* file, double min, char id, sl::USTATS* s,
                sl::ULL_FIT* f)
{
    std::string text;
    for (int i = 0; i < N; i++)
        text += std::to_string(min + i) + " " + std::to_string(fd[i]) + "\n";
    write_file(file, text);
    sl::ReadFdGet_USTATS(file, 1, 2, min, min + N - 1, 1, id, s);
    f->n = s->n;
    f->ns = N;
    f->min = min;
    f->inc = 1.0;
    f->c = 3;
    f->density.resize(N);
    for (int i = 0; i < N; i++) f->density[i] = static_cast<double>(fd[i]) / s->n;
}

TEST(KernelWrappers, RandomGroupsAgainstModelAndItsDiagnosticFile)
{
    TempDir dir;
    sl::USTATS x, y;
    sl::ULL_FIT fx, fy;
    univariate(ref::kRgX, "x.dat", 0.0, 'X', &x, &fx);
    univariate(ref::kRgY, "y.dat", 2.0, 'Y', &y, &fy);
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_RGKernel('R', 'E', 'L', &x, &y, &fx, &fy, 0, &in, &r);
    expect_row(r, 0, ref::kRgEq, 21);
    // kernel_see_rg leaves Y's covariance factor in the file: its design
    // matrix holds twice the powers of Y's scores 2, 3, ...
    EXPECT_EQ(read_file("Bmatrix.out").rfind("B matrix \n 4 6 8 10 ", 0), 0u);
}

TEST(KernelWrappers, SingleGroupAndCounterbalancedAgainstModel)
{
    TempDir dir;
    Bivariate g1, g2;
    bivariate(ref::kSg1, "g1.dat", 'X', 'Y', 0, 3, 3, &g1);
    bivariate(ref::kSg2, "g2.dat", 'X', 'Y', 0, 3, 3, &g2);
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    sl::Wrapper_SGKernel('S', 'E', 'L', &g1.stats, &g1.fit, 0, &in, &r);
    expect_row(r, 0, ref::kSgEq, 11);

    // Counterbalanced, wx = 0.6 for group 1 and wy = 0.3 for group 2; the
    // caller gives X's scale and frequencies (group 1's).
    std::remove("Bmatrix.out");
    sl::INALL cb;
    cb.min = g1.stats.min1;
    cb.max = g1.stats.max1;
    cb.inc = g1.stats.inc1;
    cb.xfd = g1.stats.fd1.data();
    cb.n = g1.stats.n;
    sl::Wrapper_CBKernel('S', 'E', 'L', 0.6, 0.3, &g1.fit, &g2.fit, 0, &cb, &r);
    expect_row(r, 0, ref::kCbEq, 11);
    EXPECT_EQ(read_file("Bmatrix.out").rfind("B matrix \n ", 0), 0u);
}

TEST(KernelWrappers, CinegPostStratificationAndChainedAgainstModel)
{
    TempDir dir;
    Bivariate xv, yv, xvi, yvi;
    bivariate(ref::kXv, "xv.dat", 'X', 'V', 0, 3, 3, &xv);
    bivariate(ref::kYv, "yv.dat", 'Y', 'V', 0, 3, 3, &yv);
    bivariate(ref::kXvi, "xvi.dat", 'X', 'V', 1, 3, 2, &xvi);
    bivariate(ref::kYvi, "yvi.dat", 'Y', 'V', 1, 3, 2, &yvi);
    const struct {
        const char* name;
        char method;
        double w1;
        const Bivariate *p, *q;
        int fe, chained;
        const double *fe_expected, *chained_expected;
    } cases[] = {
        {"external H", 'H', 0.4, &xv, &yv, 0, 1, ref::kPseEq, ref::kChainedEq},
        {"external A", 'A', 0.4, &xv, &yv, 0, 2, ref::kPseEq, ref::kChainedEq},
        {"external C", 'C', 0.4, &xv, &yv, -1, 0, nullptr, ref::kChainedEq},
        {"internal H", 'H', 0.55, &xvi, &yvi, 0, 1, ref::kPseInternalEq, ref::kChainedInternalEq},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_CGKernel('C', c.method, 'L', c.w1, c.p->fit.anchor, 0.6, 0.7, &c.p->stats,
                             &c.q->stats, &c.p->fit, &c.q->fit, 0, &in, &r);
        if (c.fe >= 0) expect_row(r, c.fe, c.fe_expected, 13);
        expect_row(r, c.chained, c.chained_expected, 13);
    }
}

TEST(KernelWrappers, ZeroVarianceEndsTheProgram)
{
    TempDir dir;
    sl::USTATS x, y;
    sl::ULL_FIT fx, fy;
    univariate(ref::kRgX, "x.dat", 0.0, 'X', &x, &fx);
    univariate(ref::kRgY, "y.dat", 2.0, 'Y', &y, &fy);
    fy.density.assign(21, 0.0);
    fy.density[7] = 1.0;  // every person on one score of Y
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    EXPECT_FATAL(sl::Wrapper_RGKernel('R', 'E', 'L', &x, &y, &fx, &fy, 0, &in, &r),
                 "the score distribution has zero variance");
    fx.density.resize(20);
    EXPECT_FATAL(sl::Wrapper_RGKernel('R', 'E', 'L', &x, &y, &fx, &fy, 0, &in, &r),
                 "Wrapper_RGKernel: ullx holds 20 fitted probabilities for 21 score categories");
}

}  // namespace
