// The equipercentile core: the inverse of a percentile-rank function.
#include "scorelink/equate.hpp"

namespace scorelink {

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
    } else if (p < g[0]) {
        return min_y + inc_y * (p / g[0] - 0.5);
    } else {
        int j = 1;
        while (j < n && !(p < g[j])) j++;
        if (j == n) {
            // The cumulative proportions end below p (below 1): nothing on the
            // scale lies above p, so the result is the top of the scale, the
            // limit of the interpolation as p rises to the last proportion.
            return min_y + inc_y * (n - 0.5);
        }
        x_upper = g[j - 1] == g[j] ? j - 0.5 : (p - g[j - 1]) / (g[j] - g[j - 1]) + (j - 0.5);

        int i = n - 2;
        while (i >= 0 && !(g[i] < p)) i--;
        if (i < 0)
            x_lower = p / g[0] - 0.5;  // p equals g[0]; the proportion below location 0 is 0
        else
            x_lower = g[i] == g[i + 1] ? i + 0.5 : (p - g[i]) / (g[i + 1] - g[i]) + (i + 0.5);
    }
    return min_y + inc_y * (x_upper + x_lower) / 2.0;
}

void equipercentile_equate(int ncat_y, double min_y, double inc_y, const double* crfd_y,
                           int ncat_x, const double* prd_x, double* eq)
{
    for (int i = 0; i < ncat_x; i++) eq[i] = inverse_pr(ncat_y, min_y, inc_y, crfd_y, prd_x[i]);
}

}  // namespace scorelink
