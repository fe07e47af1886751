// LU decomposition and solution, Gauss-Jordan inversion and determinants.
#include <cmath>
#include <utility>
#include <vector>

#include "numeric/support.hpp"

namespace scorelink {

// Factors, solves, inverts and takes determinants of dense matrices by elimination with row
// pivoting. mv_ludcmp overwrites a 1-based matrix with multipliers below the diagonal (the unit
// diagonal is implied) and the upper factor on and above it; mv_solve then needs that same matrix
// and indx to solve for a right-hand side in place. mat_det copies a 0-based matrix into a 1-based
// one and takes the determinant that mv_ludcmp returns through d. mv_gauss stands apart from
// these: it is 0-based, keeps its own permutation and replaces its argument by the inverse.
void mv_ludcmp(Matrix<double>& a, int n, int* indx, double* d)
{
    double sign = 1.0;
    for (int k = 1; k <= n - 1; k++) {
        int p = k;
        double big = std::fabs(a[k][k]);
        for (int i = k + 1; i <= n; i++) {
            const double v = std::fabs(a[i][k]);
            if (v > big) {
                big = v;
                p = i;
            }
        }
        if (big == 0.0)
            detail::mv_error_exit("Source: %s at 1, Error: %s \nk = %d \n", "mv_ludcmp",
                                  "singular matrix", k);
        // indx[k] is the row exchanged with row k at this step, not a finished permutation, so
        // mv_solve has to replay the exchanges in the same order.
        indx[k] = p;
        if (p != k) {
            double* rk = a[k];
            double* rp = a[p];
            // The whole row moves, including multipliers already stored left of column k; this
            // lets mv_solve apply all exchanges to b before it substitutes.
            for (int j = 1; j <= n; j++) std::swap(rk[j], rp[j]);
            sign = -sign;
        }
        const double* rk = a[k];
        for (int i = k + 1; i <= n; i++) a[i][k] = a[i][k] / rk[k];
        for (int i = k + 1; i <= n; i++) {
            double* ri = a[i];
            const double f = ri[k];
            for (int j = k + 1; j <= n; j++) ri[j] = ri[j] - rk[j] * f;
        }
    }
    if (a[n][n] == 0.0)
        detail::mv_error_exit("Source: %s at 2, Error: %s\n", "mv_ludcmp", "singluar matrix");
    indx[n] = n;
    // For [[0,2],[3,4]] one exchange gives sign -1 and pivots 3 and 2, hence the determinant -6.
    double det = sign;
    for (int i = 1; i <= n; i++) det *= a[i][i];
    *d = det;
}

void mv_solve(const Matrix<double>& a, const int* indx, int n, double* b)
{
    for (int i = 1; i <= n - 1; i++) std::swap(b[indx[i]], b[i]);
    for (int i = 1; i <= n; i++) {
        const double* ri = a[i];
        double sum = 0.0;
        for (int j = 1; j < i; j++) sum += ri[j] * b[j];
        b[i] = b[i] - sum;
    }
    for (int i = n; i >= 1; i--) {
        const double* ri = a[i];
        if (ri[i] == 0.0) mv_error("mv_solve", "input matrix is singular");
        double sum = 0.0;
        for (int j = i + 1; j <= n; j++) sum += ri[j] * b[j];
        b[i] = (b[i] - sum) / ri[i];
    }
}

void mv_gauss(int n, Matrix<double>& a)
{
    std::vector<int> perm(n > 0 ? n : 0);
    std::vector<double> w(n > 0 ? n : 0);
    for (int i = 0; i < n; i++) perm[i] = i;

    for (int i = 0; i < n; i++) {
        int p = i;
        double big = std::fabs(a[i][i]);
        for (int j = i + 1; j < n; j++) {
            const double v = std::fabs(a[j][i]);
            if (v > big) {
                big = v;
                p = j;
            }
        }
        if (big == 0.0) mv_error("mv_gauss", "input matrix is singular");
        if (p > i) {
            double* ri = a[i];
            double* rp = a[p];
            for (int j = 0; j < n; j++) std::swap(ri[j], rp[j]);
            std::swap(perm[i], perm[p]);
        }
        const double c = 1.0 / a[i][i];
        for (int j = 0; j < n; j++) a[j][i] = c * a[j][i];
        a[i][i] = c;
        double* ri = a[i];
        for (int j = 0; j < n; j++) {
            if (j == i) continue;
            for (int k = 0; k < n; k++) {
                if (k == i) continue;
                // ri[j] must still hold its old value while column j is updated, so row i is
                // rescaled only after this inner loop.
                a[k][j] = a[k][j] - ri[j] * a[k][i];
            }
            ri[j] = -c * ri[j];
        }
    }

    for (int i = 0; i < n; i++) {
        double* ri = a[i];
        // The loop above inverted the matrix with its rows exchanged. Row perm[j] of the input
        // stood at position j, so column j of the result belongs in column perm[j].
        for (int j = 0; j < n; j++) w[perm[j]] = ri[j];
        for (int j = 0; j < n; j++) ri[j] = w[j];
    }
}

double mat_det(const Matrix<double>& A, int n)
{
    Matrix<double> work(n + 1, n + 1, 0.0);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) work[i + 1][j + 1] = A[i][j];
    std::vector<int> indx(n + 1, 0);
    double d = 0.0;
    mv_ludcmp(work, n, indx.data(), &d);
    return d;
}

}  // namespace scorelink
