// Shared pieces of the R package's compiled code: external pointers to the
// objects that own the library's records (bindings/runs.hpp, those of the
// Python package too), conversions to R vectors and matrices, and report
// capture.
//
// Library endings: every entry point starts with a Library guard, which
// installs the throwing ending handler (again, should anything in the process
// have replaced it). An ending then becomes scorelink::EndingError, which
// Rcpp turns into an R error of that class; the R code gives it the call of
// the user's function.
#pragma once

#include <Rcpp.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <scorelink/scorelink.hpp>

#include "bindings/runs.hpp"

namespace scorelink::r {

// Installs the throwing ending handler; construct one before any library call.
struct Library {
    Library() { set_ending_handler(throw_ending); }
};

// ---------------------------------------------------------------------------
// Holders
// ---------------------------------------------------------------------------

// The records' owners, shared with the Python package.
using bindings::BetaBinFit;
using bindings::BivLLFit;
using bindings::BootRun;
using bindings::Family;
using bindings::Run;
using bindings::ScaleRun;
using bindings::UniLLFit;

// The fields of an equating run as an R list, with its external pointer.
Rcpp::List run_fields(const std::shared_ptr<Run>& run);

// ---------------------------------------------------------------------------
// External pointers: an R external pointer owns a heap copy of a shared_ptr,
// tagged with the holder's type name, checked when it comes back.
// ---------------------------------------------------------------------------

template <class T>
struct TypeName;
template <> struct TypeName<USTATS> { static constexpr const char* value = "scorelink USTATS"; };
template <> struct TypeName<BSTATS> { static constexpr const char* value = "scorelink BSTATS"; };
template <> struct TypeName<BetaBinFit> { static constexpr const char* value = "scorelink BB_FIT"; };
template <> struct TypeName<UniLLFit> { static constexpr const char* value = "scorelink ULL_FIT"; };
template <> struct TypeName<BivLLFit> { static constexpr const char* value = "scorelink BLL_FIT"; };
template <> struct TypeName<Run> { static constexpr const char* value = "scorelink equating"; };
template <> struct TypeName<ScaleRun> { static constexpr const char* value = "scorelink scale scores"; };
template <> struct TypeName<BootRun> { static constexpr const char* value = "scorelink bootstrap"; };

template <class T>
void release_handle(SEXP p)
{
    auto* h = static_cast<std::shared_ptr<const T>*>(R_ExternalPtrAddr(p));
    if (h) {
        delete h;
        R_ClearExternalPtr(p);
    }
}

template <class T>
SEXP make_handle(std::shared_ptr<const T> p)
{
    Rcpp::CharacterVector tag = Rcpp::CharacterVector::create(TypeName<T>::value);
    SEXP ptr = PROTECT(R_MakeExternalPtr(new std::shared_ptr<const T>(std::move(p)), tag, R_NilValue));
    R_RegisterCFinalizerEx(ptr, release_handle<T>, TRUE);
    UNPROTECT(1);
    return ptr;
}

template <class T>
SEXP make_handle(std::shared_ptr<T> p)
{
    return make_handle<T>(std::shared_ptr<const T>(std::move(p)));
}

// The holder behind an external pointer; an R error for anything else, or
// for a pointer that did not survive saving the object to a file.
template <class T>
std::shared_ptr<const T> get_handle(SEXP p, const char* what)
{
    if (TYPEOF(p) != EXTPTRSXP) Rcpp::stop("%s is not an object of the scorelink package", what);
    SEXP tag = R_ExternalPtrTag(p);
    if (TYPEOF(tag) != STRSXP || Rf_length(tag) != 1 ||
        std::string(CHAR(STRING_ELT(tag, 0))) != TypeName<T>::value)
        Rcpp::stop("%s holds the wrong kind of record", what);
    auto* h = static_cast<std::shared_ptr<const T>*>(R_ExternalPtrAddr(p));
    if (!h)
        Rcpp::stop("%s was saved and loaded again, which its library records do not survive: "
                   "make it again in this session",
                   what);
    return *h;
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

inline Rcpp::NumericVector num(const double* v, int n)
{
    if (n < 0) n = 0;
    return Rcpp::NumericVector(v, v + n);
}
inline Rcpp::NumericVector num(const std::vector<double>& v)
{
    return Rcpp::NumericVector(v.begin(), v.end());
}
inline Rcpp::IntegerVector ints(const std::vector<int>& v)
{
    return Rcpp::IntegerVector(v.begin(), v.end());
}

// rows x cols of m as an R matrix (column-major), clipped to m's size.
template <class T>
Rcpp::Matrix<Rcpp::traits::r_sexptype_traits<T>::rtype> mat(const Matrix<T>& m, int rows, int cols)
{
    rows = std::max(0, std::min(rows, m.rows()));
    cols = std::max(0, std::min(cols, m.cols()));
    Rcpp::Matrix<Rcpp::traits::r_sexptype_traits<T>::rtype> out(rows, cols);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) out(i, j) = m[i][j];
    return out;
}
template <class T>
auto mat(const Matrix<T>& m)
{
    return mat(m, m.rows(), m.cols());
}

// Appends the elements of more, with their names, to a.
void append(Rcpp::List& a, const Rcpp::List& more);

std::string id_str(char c);
char var_id(const std::string& id, const char* what);

// What write(fp) writes to a memory stream, as bytes. On an ending the stream
// is released and the exception goes on.
std::string capture(const std::function<void(std::FILE*)>& write);

}  // namespace scorelink::r
