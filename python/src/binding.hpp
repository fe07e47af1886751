// Shared pieces of the Python extension: the objects that own the library's
// records on the Python side, conversions to numpy arrays and report capture.
//
// Every record the library's settings point to (INALL::x, ULL_FIT::nct,
// IRT_SETUP::StInfo, ...) lives in an object held by a shared_ptr, and the
// object that holds the pointer also holds the shared_ptr: a Python object
// keeps everything it refers to alive. Objects are filled once, by the call
// that makes them, and read only afterwards; calls that change settings
// (scale scores, bootstrap, postsmoothing) work on their own copies of them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <scorelink/scorelink.hpp>

namespace scorelink::python {

namespace py = pybind11;

// Installs the throwing ending handler (again, should another part of the
// process have replaced it): a library ending becomes EndingError, which the
// module turns into scorelink.ScorelinkError. Every entry point calls it
// before it calls the library.
void ensure_ending_handler();

// A C string for the library from a Python string; strings holding a NUL
// character are refused (the library would see only their first part).
const char* c_name(const std::string& s, const char* what);

// What print writes to a FILE*, as a Python str (undecodable bytes kept as
// surrogate escapes, so that .encode("utf-8", "surrogateescape") gives the
// bytes back).
template <class Write>
std::string capture_bytes(Write&& write);
template <class Print>
py::str capture_report(Print&& print);
py::str report_text(const std::string& bytes);

// Copies into new numpy arrays.
py::array_t<double> to_array(const double* v, std::size_t n);
py::array_t<double> to_array(const std::vector<double>& v);
py::array_t<int> to_array(const std::vector<int>& v);
py::array_t<double> to_array(const Matrix<double>& m, int rows, int cols);
py::array_t<double> to_array(const Matrix<double>& m);
py::array_t<int> to_array(const Matrix<int>& m);

// Contiguous copies of numpy input (any array-like), checked to be 1-D or
// 2-D; what names the argument in the messages.
std::vector<double> doubles_1d(const py::handle& a, const char* what);
std::vector<int> ints_1d(const py::handle& a, const char* what);
std::vector<int> ints_2d(const py::handle& a, const char* what, int* rows, int* cols);

// ---------------------------------------------------------------------------
// Fits: each keeps the statistics record it was made from.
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

// ---------------------------------------------------------------------------
// One equating: one wrapper call with everything its settings point to.
// ---------------------------------------------------------------------------

enum class Family {
    rg, sg, cg, rg_betabin, rg_loglin, sg_loglin, cg_loglin, postsmooth, irt,
    rg_kernel, sg_kernel, cb_kernel, cg_kernel, rg_cll, sg_cll, cb_cll, cg_cll
};

struct Run {
    Family family = Family::rg;
    std::shared_ptr<const USTATS> x, y;
    std::shared_ptr<const BSTATS> xy, xv, yv;
    std::shared_ptr<const BetaBinFit> bbx, bby;
    std::shared_ptr<const UniLLFit> ullx, ully;
    std::shared_ptr<const BivLLFit> bllxy, bllxv, bllyv;
    std::shared_ptr<const BivLLFit> bll1, bll2;  // counterbalanced: groups 1 and 2
    double cb_weights[2] = {0, 0};               // as the wrapper took them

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
    int seed = 0;       // the seed given
    int next_seed = 0;  // the seed the generator left
    int threads = 1;
};

void bind_records(py::module_& m);
void bind_smoothing(py::module_& m);
void bind_equating(py::module_& m);
void bind_irt(py::module_& m);

// ---------------------------------------------------------------------------

// Runs write(fp) on a memory stream, without the GIL, and returns the bytes
// written; on an ending the stream is released and the exception goes on.
template <class Write>
std::string capture_bytes(Write&& write)
{
    struct Memory {
        char* buf = nullptr;
        std::size_t size = 0;
        std::FILE* fp = nullptr;
        ~Memory()
        {
            if (fp) std::fclose(fp);
            std::free(buf);
        }
    } mem;
    ensure_ending_handler();
    mem.fp = open_memstream(&mem.buf, &mem.size);
    if (!mem.fp) throw std::runtime_error("scorelink: no memory stream for the report");
    {
        py::gil_scoped_release release;
        write(mem.fp);
    }
    std::fclose(mem.fp);
    mem.fp = nullptr;
    return std::string(mem.buf, mem.size);
}

template <class Print>
py::str capture_report(Print&& print)
{
    return report_text(capture_bytes(print));
}

}  // namespace scorelink::python
