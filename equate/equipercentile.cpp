// The equipercentile core: the inverse of a percentile-rank function.
#include "scorelink/equate.hpp"

namespace scorelink {

namespace {

// A percentile rank and a cumulative proportion computed from the same counts
// along different paths (a rank scaled by 100 and back, running sums of
// relative frequencies) may differ in their last bits. Within this distance
// they count as equal, so that a rank meeting a flat stretch of cumulative
// proportions maps to its middle as it does in exact arithmetic.
constexpr double kTie = 1.0e-12;

}  // namespace

double inverse_pr(int ncat_y, double min_y, double inc_y, const double* crfd_y, double pr)
{
    const double p = pr / 100.0;
    const int n = ncat_y;
    const double* g = crfd_y;
    double x_upper, x_lower;

    if (p <= 1.0e-8) {
        int j = 0;
        while (j < n && !(g[j] > 1.0e-8)) j++;
        x_upper = j - 0.5;
        x_lower = -0.5;
    } else if (p >= 0.99999999) {
        int i = n - 1;
        while (i >= 0 && !(g[i] < 0.99999999)) i--;
        x_upper = n - 0.5;
        x_lower = i + 1.5;
    } else if (p < g[0] - kTie) {
        return min_y + inc_y * (p / g[0] - 0.5);
    } else {
        // Upper point: the lowest location above p (a tie moves up).
        int j = 1;
        while (j < n && !(p < g[j] - kTie)) j++;
        if (j == n) {
            // The cumulative proportions end below p (below 1): nothing on the
            // scale lies above p, so the result is the top of the scale, the
            // limit of the interpolation as p rises to the last proportion.
            return min_y + inc_y * (n - 0.5);
        }
        if (p <= g[j - 1])
            x_upper = j - 0.5;  // p ties with the proportion below location j
        else
            x_upper = (p - g[j - 1]) / (g[j] - g[j - 1]) + (j - 0.5);

        // Lower point: the highest location below p (a tie moves down).
        int i = n - 2;
        while (i >= 0 && !(g[i] < p - kTie)) i--;
        if (i < 0) {
            // p equals g[0]; the proportion below location 0 is 0.
            x_lower = (p < g[0] ? p / g[0] : 1.0) - 0.5;
        } else if (g[i + 1] <= p) {
            x_lower = i + 1.5;  // p ties with the proportion of location i + 1
        } else {
            x_lower = (p - g[i]) / (g[i + 1] - g[i]) + (i + 0.5);
        }
    }
    return min_y + inc_y * (x_upper + x_lower) / 2.0;
}

void equipercentile_equate(int ncat_y, double min_y, double inc_y, const double* crfd_y,
                           int ncat_x, const double* prd_x, double* eq)
{
    for (int i = 0; i < ncat_x; i++) eq[i] = inverse_pr(ncat_y, min_y, inc_y, crfd_y, prd_x[i]);
}

}  // namespace scorelink
