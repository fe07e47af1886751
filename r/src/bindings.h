// Shared pieces of the R package's compiled code: the objects that own the
// library's records on the R side, external pointers to them, conversions to
// R vectors and matrices, and report capture.
//
// Every record the library's settings point to (INALL::x, ULL_FIT::nct,
// IRT_SETUP::StInfo, ...) lives in an object held by a shared_ptr, and the
// object that holds the pointer also holds the shared_ptr: an R object keeps
// everything it refers to alive. Objects are filled once, by the call that
// makes them, and only read afterwards; calls that change settings (scale
// scores, bootstrap, postsmoothing) work on their own copies of them.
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

namespace scorelink::r {

// Installs the throwing ending handler; construct one before any library call.
struct Library {
    Library() { set_ending_handler(throw_ending); }
};

// ---------------------------------------------------------------------------
// Holders
// ---------------------------------------------------------------------------

struct BetaBinFit {
    std::shared_ptr<const USTATS> x;
    BB_FIT fit;
};

struct UniLLFit {
    std::shared_ptr<const USTATS> x;  // fit.nct points into x->dfd
    ULL_FIT fit;
    std::string trace;
};

struct BivLLFit {
    std::shared_ptr<const BSTATS> xv;
    BLL_FIT fit;
    std::string trace;
};

enum class Family {
    rg, sg, cg, rg_betabin, rg_loglin, sg_loglin, cg_loglin, postsmooth, irt,
    rg_kernel, sg_kernel, cb_kernel, cg_kernel, rg_cll, sg_cll, cb_cll, cg_cll
};

// One equating wrapper call with everything its settings point to.
struct Run {
    Family family = Family::rg;
    std::shared_ptr<const USTATS> x, y;
    std::shared_ptr<const BSTATS> xy, xv, yv;
    std::shared_ptr<const BetaBinFit> bbx, bby;
    std::shared_ptr<const UniLLFit> ullx, ully;
    std::shared_ptr<const BivLLFit> bllxy, bllxv, bllyv;

    // Counterbalanced: the fits of groups 1 and 2 and the weights the
    // wrapper took.
    std::shared_ptr<const BivLLFit> bll1, bll2;
    double cb_weights[2] = {0, 0};

    // Postsmoothing: the two equatings smoothed, copies of their settings
    // (the wrapper links the fits from them) and the standard errors used.
    std::shared_ptr<const Run> from_xy, from_yx;
    INALL inall_xy, inall_yx;
    CUBSPL_FIT cub_xy, cub_yx;
    std::vector<double> se_xy, se_yx;

    // IRT equating.
    IRT_FITDIST NewForm, OldForm;
    IRT_EQRESULT result;
    IRT_FORMS StInfo;
    IRT_SETUP setup;
    std::vector<int> xfd;

    INALL inall;
    RAWEQ_RESULTS r;

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

// Scale scores of one equating, with the settings Wrapper_ESS stored.
struct ScaleRun {
    std::shared_ptr<const Run> run;
    INALL inall;
    SSEQ_RESULTS s;
};

// Bootstrap standard errors of one equating (and of its scale scores).
struct BootRun {
    std::shared_ptr<const Run> run;
    std::shared_ptr<const ScaleRun> scale;
    INALL inall;
    BOOT_RAW_SE braw;
    BOOT_SS_SE bss;
};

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
