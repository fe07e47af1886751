// The extension module scorelink._scorelink: the library's records, wrappers
// and reports for the Python package around it (python/scorelink/).
#include <cctype>
#include <cstring>

#include "binding.hpp"

namespace scorelink::python {

namespace {

// scorelink.ScorelinkError, made once when the module loads and kept.
PyObject* scorelink_error = nullptr;

// Gives the text Python code sees as the exception's kind. These four words also stand in the
// exception's docstring below, so a new kind needs both places.
const char* kind_name(EndingKind k)
{
    switch (k) {
    case EndingKind::fatal: return "fatal";
    case EndingKind::allocation: return "allocation";
    case EndingKind::numeric: return "numeric";
    case EndingKind::spline: return "spline";
    }
    // Reached only by a value outside the four cases, which is then reported as fatal.
    return "fatal";
}

// The library's message without the line ends around it.
std::string trimmed(const char* text)
{
    // A null text counts as empty, since building a std::string from a null pointer is undefined.
    std::string s(text ? text : "");
    // For a text of line end, "ab", line end, first is 1 and last is 2, so substr(1, 2) gives
    // "ab". A text of blanks only has no first and gives an empty string.
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const std::size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Turns an EndingError into scorelink.ScorelinkError with its kind and status set on the instance.
// Any other exception leaves this function again, which is how pybind11 knows to try the next
// translator.
void translate(std::exception_ptr p)
{
    try {
        if (p) std::rethrow_exception(p);
    } catch (const EndingError& e) {
        py::handle cls(scorelink_error);
        py::object err = cls(trimmed(e.what()));
        err.attr("kind") = kind_name(e.kind());
        err.attr("status") = e.status();
        // Takes its own references, so err may go out of scope afterwards.
        PyErr_SetObject(scorelink_error, err.ptr());
    }
}

}  // namespace

// Installs the same handler on each call, so entry points may repeat it before they use the
// library.
void ensure_ending_handler() { set_ending_handler(throw_ending); }

// The pointer returned leads into s, so the caller must keep that string alive and unchanged while
// it is in use; a temporary would not do.
const char* c_name(const std::string& s, const char* what)
{
    // A C string ends at its first NUL, so a name holding one would be cut short without notice.
    if (s.find('\0') != std::string::npos)
        throw py::value_error(std::string(what) + " must not hold a NUL character");
    return s.c_str();
}

py::str report_text(const std::string& bytes)
{
    // A byte that is not valid UTF-8 does not fail: surrogateescape maps a stray 0xE9 to U+DCE9,
    // and encoding with the same handler restores it.
    PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
                                       "surrogateescape");
    if (!s) throw py::error_already_set();
    // The decoder returned a new reference, so it is taken over here without another increment.
    return py::reinterpret_steal<py::str>(s);
}

// Copies the values, so the array stays valid after the record is gone and writing to it leaves
// the record alone.
py::array_t<double> to_array(const double* v, std::size_t n)
{
    py::array_t<double> a(static_cast<py::ssize_t>(n));
    // With n of 0 the source pointer may be null, which memcpy does not allow.
    if (n) std::memcpy(a.mutable_data(), v, n * sizeof(double));
    return a;
}

py::array_t<double> to_array(const std::vector<double>& v) { return to_array(v.data(), v.size()); }

py::array_t<int> to_array(const std::vector<int>& v)
{
    py::array_t<int> a(static_cast<py::ssize_t>(v.size()));
    if (!v.empty()) std::memcpy(a.mutable_data(), v.data(), v.size() * sizeof(int));
    return a;
}

// Copies the top left part of m. The size asked for is cut to what the matrix has: 10 by 3 from a
// 5 by 4 matrix gives 5 by 3, and a negative size gives 0.
py::array_t<double> to_array(const Matrix<double>& m, int rows, int cols)
{
    if (rows > m.rows()) rows = m.rows();
    if (cols > m.cols()) cols = m.cols();
    if (rows < 0) rows = 0;
    if (cols < 0) cols = 0;
    py::array_t<double> a({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(cols)});
    // This view skips bounds checks on each element, so the loops must stay within the shape given
    // to a.
    auto out = a.mutable_unchecked<2>();
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) out(i, j) = m[i][j];
    return a;
}

py::array_t<double> to_array(const Matrix<double>& m) { return to_array(m, m.rows(), m.cols()); }

py::array_t<int> to_array(const Matrix<int>& m)
{
    py::array_t<int> a({static_cast<py::ssize_t>(m.rows()), static_cast<py::ssize_t>(m.cols())});
    auto out = a.mutable_unchecked<2>();
    for (int i = 0; i < m.rows(); i++)
        for (int j = 0; j < m.cols(); j++) out(i, j) = m[i][j];
    return a;
}

namespace {

// Accepts an array or anything numpy can turn into one, converts the elements to T and lays them
// out contiguously in row order. The callers rely on that layout when they copy from data() to
// data() + size().
template <class T>
py::array_t<T, py::array::c_style | py::array::forcecast> as_array(const py::handle& a,
                                                                    const char* what, int ndim)
{
    // On failure ensure clears the Python error and returns an empty object, so the type error
    // below is the one the user sees.
    auto arr = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(a);
    if (!arr) throw py::type_error(std::string(what) + " must be an array of numbers");
    if (arr.ndim() != ndim)
        throw py::value_error(std::string(what) + " must be " + (ndim == 1 ? "1" : "2") +
                              "-dimensional, not " + std::to_string(arr.ndim()) + "-dimensional");
    return arr;
}

}  // namespace

std::vector<double> doubles_1d(const py::handle& a, const char* what)
{
    const auto arr = as_array<double>(a, what, 1);
    return std::vector<double>(arr.data(), arr.data() + arr.size());
}

std::vector<int> ints_1d(const py::handle& a, const char* what)
{
    const auto arr = as_array<int>(a, what, 1);
    return std::vector<int>(arr.data(), arr.data() + arr.size());
}

// Returns the table flattened by rows and its shape through rows and cols. In a 2 by 3 table,
// element (1, 2) is at index 1 * 3 + 2 = 5.
std::vector<int> ints_2d(const py::handle& a, const char* what, int* rows, int* cols)
{
    const auto arr = as_array<int>(a, what, 2);
    *rows = static_cast<int>(arr.shape(0));
    *cols = static_cast<int>(arr.shape(1));
    return std::vector<int>(arr.data(), arr.data() + arr.size());
}

}  // namespace scorelink::python

PYBIND11_MODULE(_scorelink, m)
{
    using namespace scorelink::python;
    m.doc() = "The scorelink library's records, wrappers and reports (see the scorelink package).";

    // Before anything can reach the library: its endings become exceptions.
    ensure_ending_handler();
    // Must exist before the translator is registered, since translate calls this class to build
    // its instances.
    scorelink_error = PyErr_NewExceptionWithDoc(
        "scorelink.ScorelinkError",
        "The library refused its input or could not complete: the message is the library's "
        "own. kind is 'fatal', 'allocation', 'numeric' or 'spline'; status is the exit status "
        "the ending would have had in a program.",
        PyExc_RuntimeError, nullptr);
    if (!scorelink_error) throw py::error_already_set();
    // add_object takes a reference of its own for the module, so the one in scorelink_error
    // remains for translate.
    m.add_object("ScorelinkError", py::handle(scorelink_error));
    py::register_exception_translator(translate);

    // Registers UStats and BStats first, so pybind11 knows these types when a later signature
    // names them.
    bind_records(m);
    bind_smoothing(m);
    bind_equating(m);
    bind_irt(m);
}
