// Numerical toolkit: the toolkit's error ending, linear solvers and matrix
// products.
//
// Conventions for the whole toolkit
// ---------------------------------
// * A matrix is a scorelink::Matrix<double>, passed by reference (const when
//   it is only read). Its size is set by the caller; the routines index it
//   and never resize it, so storage given for a result must already have at
//   least the rows and columns the routine writes.
// * A vector is a plain double* (int* for an index vector), so a
//   std::vector's data() or a matrix row m[i] can be passed.
// * 0-based routines use rows and columns 0..n-1 (vectors 0..n-1).
// * 1-based routines (mv_ludcmp, mv_solve and the names ending in 1) use
//   rows and columns 1..n: the matrix is sized at least (n+1) x (n+1) and the
//   vectors hold n+1 elements; row 0, column 0 and element 0 are never used.
// * Every sum is accumulated in increasing index order, starting from zero.
// * Singular systems end the program through the toolkit's error ending on
//   standard error (status 1, no wait); only an exact zero pivot counts as
//   singular.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {

// ---------------------------------------------------------------------------
// Error ending
// ---------------------------------------------------------------------------

// Writes "Morvane error occured\n", "Source: <source>, Error: <message>\n"
// and "Exiting the system. Good bye!\n" to standard error, then ends the
// program with status 1.
[[noreturn]] void mv_error(const char* source, const char* message);

// ---------------------------------------------------------------------------
// Linear solvers
// ---------------------------------------------------------------------------

// LU decomposition with partial pivoting of the 1-based n x n matrix a, in
// place: the unit-lower factor below the diagonal, U on and above it. The
// pivot of step k is the first row holding the largest magnitude in column k
// (ties keep the upper row). indx[k] is the row swapped into row k at step k
// (indx[n] = n); *d is the determinant of the matrix given.
void mv_ludcmp(Matrix<double>& a, int n, int* indx, double* d);

// Solves A x = b with a and indx from mv_ludcmp; b (1-based) is overwritten
// with x.
void mv_solve(const Matrix<double>& a, const int* indx, int n, double* b);

// Inverts the 0-based n x n matrix a in place by Gauss-Jordan elimination
// with partial pivoting.
void mv_gauss(int n, Matrix<double>& a);

// Determinant of the 0-based n x n matrix A (A is not changed).
double mat_det(const Matrix<double>& A, int n);

// ---------------------------------------------------------------------------
// Matrix and vector products (0-based unless the name ends in 1)
// ---------------------------------------------------------------------------

// C (nra x ncb) = A (nra x nca) B (nrb x ncb); ends through fatal_exit when
// nca != nrb.
void mmult_a_b(const Matrix<double>& A, const Matrix<double>& B, int nra, int nca, int nrb,
               int ncb, Matrix<double>& C);
// y[i] = sum_j A[i][j] x[j], i < nr, j < nc.
void mmult_a_v(const Matrix<double>& A, const double* x, int nr, int nc, double* y);
void mat_vec(int nr, int nc, const Matrix<double>& A, const double* x, double* y);
void mat_vec1(int nr, int nc, const Matrix<double>& A, const double* x, double* y);
// y = x'A: y[i] = sum_{j<nr} x[j] A[j][i], i < nc.
void vec_mat(int nr, int nc, const double* x, const Matrix<double>& A, double* y);
void vec_mat1(int nr, int nc, const double* x, const Matrix<double>& A, double* y);
// C (nra x ncb) = A (nra x nca) B (nca x ncb).
void mat_mat(int nra, int nca, int ncb, const Matrix<double>& A, const Matrix<double>& B,
             Matrix<double>& C);
void mat_mat1(int nra, int nca, int ncb, const Matrix<double>& A, const Matrix<double>& B,
              Matrix<double>& C);
// T (nc x nr) = A' for A nr x nc.
void mat_transpose(const Matrix<double>& A, int nr, int nc, Matrix<double>& T);
// C (nc x nc) = A'A for A nr x nc.
void ata(int nr, int nc, const Matrix<double>& A, Matrix<double>& C);
void ata1(int nr, int nc, const Matrix<double>& A, Matrix<double>& C);
// C (nc x nc) = A'MA for A nr x nc and M nr x nr.
void atma(int nr, int nc, const Matrix<double>& A, const Matrix<double>& M, Matrix<double>& C);
// x'Mx for M n x n.
double quad_form(int n, const double* x, const Matrix<double>& M);
// Euclidean norm of x[0..n-1].
double vec_norm(int n, const double* x);

}  // namespace scorelink
