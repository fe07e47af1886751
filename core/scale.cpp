// Score scale arithmetic, frequency utilities and moments.
#include <cmath>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {

int score_index(double x, double min, double inc)
{
    return static_cast<int>((x - min) / inc + 0.5);
}

double index_score(int i, double min, double inc)
{
    return min + i * inc;
}

int nscores(double max, double min, double inc)
{
    return score_index(max, min, inc) + 1;
}

int cumulate_rfd(double min, double max, double inc, const double* rfd, double* crfd)
{
    const int last = score_index(max, min, inc);
    crfd[0] = rfd[0];
    for (int i = 1; i <= last; i++) crfd[i] = crfd[i - 1] + rfd[i];
    return last;
}

double pr_of_score(double min, double max, double inc, const double* crfd, double x)
{
    const double h = inc / 2.0;
    if (x < min - h) return 0.0;
    if (x < min + h) return 100.0 * crfd[0] * (x - (min - h)) / inc;
    if (x >= max + h) return 100.0;
    // x lies in [min + h, max + h): some location i >= 1 has s_i + h > x.
    const int last = score_index(max, min, inc);
    if (last < 1) return 100.0;
    int i = 1;
    while (i < last && index_score(i, min, inc) + h <= x) i++;
    const double si = index_score(i, min, inc);
    return 100.0 * (crfd[i - 1] + (x - (si - h)) / inc * (crfd[i] - crfd[i - 1]));
}

int freq_moments(double min, double max, double inc, const double* scores, const int* fd,
                 double* mts)
{
    const int ncat = nscores(max, min, inc);
    auto score = [&](int i) { return scores ? scores[i] : index_score(i, min, inc); };
    int total = 0;
    double sum = 0.0;
    for (int i = 0; i < ncat; i++) {
        total += fd[i];
        sum += fd[i] * score(i);
    }
    const double n = total;
    const double mean = sum / n;
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    for (int i = 0; i < ncat; i++) {
        const double d = score(i) - mean;
        const double d2 = d * d;
        m2 += fd[i] * d2;
        m3 += fd[i] * d2 * d;
        m4 += fd[i] * d2 * d2;
    }
    m2 /= n;
    m3 /= n;
    m4 /= n;
    const double sd = std::sqrt(m2);
    mts[0] = mean;
    mts[1] = sd;
    mts[2] = m3 / (sd * m2);
    mts[3] = m4 / (sd * sd * m2);
    return total;
}

void relfreq_moments(double min, double max, double inc, const double* scores,
                     const double* rf, double* mts)
{
    const int ncat = nscores(max, min, inc);
    auto score = [&](int i) { return scores ? scores[i] : index_score(i, min, inc); };
    double mean = 0.0;
    for (int i = 0; i < ncat; i++) mean += rf[i] * score(i);
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    for (int i = 0; i < ncat; i++) {
        const double d = score(i) - mean;
        const double d2 = d * d;
        m2 += rf[i] * d2;
        m3 += rf[i] * d2 * d;
        m4 += rf[i] * d2 * d2;
    }
    const double sd = std::sqrt(m2);
    mts[0] = mean;
    mts[1] = sd;
    mts[2] = m3 / (sd * m2);
    mts[3] = m4 / (m2 * m2);
}

namespace detail {

void size_margin(int ncat, std::vector<int>& fd, std::vector<double>& dfd,
                 std::vector<int>& cumfd, std::vector<double>& rfd, std::vector<double>& crfd,
                 std::vector<double>& prd)
{
    const std::size_t n = ncat > 0 ? static_cast<std::size_t>(ncat) : 0;
    fd.assign(n, 0);
    dfd.assign(n, 0.0);
    cumfd.assign(n, 0);
    rfd.assign(n, 0.0);
    crfd.assign(n, 0.0);
    prd.assign(n, 0.0);
}

int complete_margin(double min, double max, double inc, const std::vector<int>& fd,
                    double total, std::vector<double>& dfd, std::vector<int>& cumfd,
                    std::vector<double>& rfd, std::vector<double>& crfd,
                    std::vector<double>& prd, double* mts)
{
    const int ncat = static_cast<int>(fd.size());
    for (int i = 0; i < ncat; i++) {
        cumfd[i] = (i == 0 ? 0 : cumfd[i - 1]) + fd[i];
        rfd[i] = fd[i] / total;
        dfd[i] = fd[i];
    }
    cumulate_rfd(min, max, inc, rfd.data(), crfd.data());
    for (int i = 0; i < ncat; i++)
        prd[i] = pr_of_score(min, max, inc, crfd.data(), index_score(i, min, inc));
    return freq_moments(min, max, inc, nullptr, fd.data(), mts);
}

void occupied_range(const std::vector<int>& fd, double min, double inc, double* lo, double* hi)
{
    const int ncat = static_cast<int>(fd.size());
    *lo = 10000.0;
    *hi = -10000.0;
    for (int i = 0; i < ncat; i++)
        if (fd[i] != 0) {
            *lo = index_score(i, min, inc);
            break;
        }
    for (int i = ncat - 1; i >= 0; i--)
        if (fd[i] != 0) {
            *hi = index_score(i, min, inc);
            break;
        }
}

}  // namespace detail
}  // namespace scorelink
