// Dense matrix and vector products.
#include <cmath>

#include "scorelink/numeric.hpp"

namespace scorelink {

// Forms dense matrix and vector products, transposes, quadratic forms and norms with plain loops,
// storing matrix and vector results in space the caller has already sized. Functions whose names
// end in 1 run over indices 1..n, the others over 0..n-1, so a matrix must be passed to the family
// that matches its layout. Outputs are written while inputs are still being read, so an output
// should not share storage with an input.
void mmult_a_b(const Matrix<double>& A, const Matrix<double>& B, int nra, int nca, int nrb,
               int ncb, Matrix<double>& C)
{
    // This product receives both inner dimensions and can compare them; the others take one shared
    // count and rely on the caller.
    if (nca != nrb) fatal_exit("\n\nError in mmult_a_b()");
    for (int i = 0; i < nra; i++)
        for (int j = 0; j < ncb; j++) {
            double sum = 0.0;
            for (int k = 0; k < nca; k++) sum += A[i][k] * B[k][j];
            C[i][j] = sum;
        }
}

void mmult_a_v(const Matrix<double>& A, const double* x, int nr, int nc, double* y)
{
    for (int i = 0; i < nr; i++) {
        const double* ri = A[i];
        double sum = 0.0;
        for (int j = 0; j < nc; j++) sum += ri[j] * x[j];
        y[i] = sum;
    }
}

void mat_vec(int nr, int nc, const Matrix<double>& A, const double* x, double* y)
{
    mmult_a_v(A, x, nr, nc, y);
}

void mat_vec1(int nr, int nc, const Matrix<double>& A, const double* x, double* y)
{
    for (int i = 1; i <= nr; i++) {
        const double* ri = A[i];
        double sum = 0.0;
        for (int j = 1; j <= nc; j++) sum += ri[j] * x[j];
        y[i] = sum;
    }
}

void vec_mat(int nr, int nc, const double* x, const Matrix<double>& A, double* y)
{
    for (int i = 0; i < nc; i++) {
        double sum = 0.0;
        // The sum runs down column i of A, so x needs nr elements and y gets nc.
        for (int j = 0; j < nr; j++) sum += x[j] * A[j][i];
        y[i] = sum;
    }
}

void vec_mat1(int nr, int nc, const double* x, const Matrix<double>& A, double* y)
{
    for (int i = 1; i <= nc; i++) {
        double sum = 0.0;
        for (int j = 1; j <= nr; j++) sum += x[j] * A[j][i];
        y[i] = sum;
    }
}

void mat_mat(int nra, int nca, int ncb, const Matrix<double>& A, const Matrix<double>& B,
             Matrix<double>& C)
{
    // The sums below accumulate directly in C, so without this clearing its earlier contents would
    // be added to the product.
    for (int i = 0; i < nra; i++)
        for (int j = 0; j < ncb; j++) C[i][j] = 0.0;
    for (int i = 0; i < nra; i++)
        for (int j = 0; j < ncb; j++)
            for (int k = 0; k < nca; k++) C[i][j] += A[i][k] * B[k][j];
}

void mat_mat1(int nra, int nca, int ncb, const Matrix<double>& A, const Matrix<double>& B,
              Matrix<double>& C)
{
    for (int i = 1; i <= nra; i++)
        for (int j = 1; j <= ncb; j++) C[i][j] = 0.0;
    for (int i = 1; i <= nra; i++)
        for (int j = 1; j <= ncb; j++)
            for (int k = 1; k <= nca; k++) C[i][j] += A[i][k] * B[k][j];
}

void mat_transpose(const Matrix<double>& A, int nr, int nc, Matrix<double>& T)
{
    // T needs nc rows and nr columns, the reverse of A.
    for (int i = 0; i < nr; i++)
        for (int j = 0; j < nc; j++) T[j][i] = A[i][j];
}

void ata(int nr, int nc, const Matrix<double>& A, Matrix<double>& C)
{
    for (int i = 0; i < nc; i++)
        for (int j = 0; j < nc; j++) {
            double sum = 0.0;
            // Column i times column j of A gives the symmetric A'A, with both triangles filled: a
            // single column (3, 4) yields 25.
            for (int k = 0; k < nr; k++) sum += A[k][i] * A[k][j];
            C[i][j] = sum;
        }
}

void ata1(int nr, int nc, const Matrix<double>& A, Matrix<double>& C)
{
    for (int i = 1; i <= nc; i++)
        for (int j = 1; j <= nc; j++) {
            double sum = 0.0;
            for (int k = 1; k <= nr; k++) sum += A[k][i] * A[k][j];
            C[i][j] = sum;
        }
}

void atma(int nr, int nc, const Matrix<double>& A, const Matrix<double>& M, Matrix<double>& C)
{
    // AM[i][k] = sum_l A[l][i] M[l][k], computed once for every i and k.
    Matrix<double> am(nc, nr, 0.0);
    for (int i = 0; i < nc; i++)
        for (int k = 0; k < nr; k++) {
            // M is nr by nr and need not be symmetric. Keeping this product makes the work grow as
            // nc*nr*nr + nc*nc*nr instead of nc*nc*nr*nr.
            double sum = 0.0;
            for (int l = 0; l < nr; l++) sum += A[l][i] * M[l][k];
            am[i][k] = sum;
        }
    for (int i = 0; i < nc; i++)
        for (int j = 0; j < nc; j++) {
            double sum = 0.0;
            for (int k = 0; k < nr; k++) sum += am[i][k] * A[k][j];
            C[i][j] = sum;
        }
}

double quad_form(int n, const double* x, const Matrix<double>& M)
{
    double total = 0.0;
    for (int i = 0; i < n; i++) {
        double inner = 0.0;
        // inner is x' times column i of M. With x = (1, 2) and M = [[2,1],[1,3]] the inner sums
        // are 4 and 7, and the total is 4*1 + 7*2 = 18.
        for (int j = 0; j < n; j++) inner += x[j] * M[j][i];
        total += inner * x[i];
    }
    return total;
}

double vec_norm(int n, const double* x)
{
    double sum = 0.0;
    // An empty vector gives 0; (3, 4) gives the square root of 25, which is 5.
    for (int i = 0; i < n; i++) sum += x[i] * x[i];
    return std::sqrt(sum);
}

}  // namespace scorelink
