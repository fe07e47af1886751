// Shared pieces of the Python extension: the ending handler, conversions to
// numpy arrays and report capture. The objects that own the library's
// records (bindings/runs.hpp) are those of the R package too.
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

#include "bindings/runs.hpp"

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

// The records' owners, shared with the R package.
using bindings::BetaBinFit;
using bindings::BivLLFit;
using bindings::BootRun;
using bindings::Family;
using bindings::Run;
using bindings::ScaleRun;
using bindings::UniLLFit;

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
    bindings::MemoryStream mem;
    ensure_ending_handler();
    if (!mem.get()) throw std::runtime_error("scorelink: no memory stream for the report");
    {
        py::gil_scoped_release release;
        write(mem.get());
    }
    return mem.bytes();
}

template <class Print>
py::str capture_report(Print&& print)
{
    return report_text(capture_bytes(print));
}

}  // namespace scorelink::python
