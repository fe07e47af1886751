// Statistics records: built from numpy data, read by the library's readers,
// their fields as numpy arrays and their descriptive reports; reliabilities.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "binding.hpp"

namespace scorelink::python {

namespace {

// Reduces a Python string to the single char the records store. The size counts UTF-8 bytes, so an
// empty string, "XY" and a letter outside ASCII are all refused.
char var_id(const std::string& id)
{
    if (id.size() != 1) throw py::value_error("a variable identifier is one character, not '" + id + "'");
    return id[0];
}

// Builds the record from counts already tallied. Arguments are converted and checked first, then
// the library fills the new record in place; if it ends with an exception, the shared pointer
// frees the record and Python gets none.
std::shared_ptr<USTATS> ustats_from_frequencies(const py::handle& fd, double min, double max,
                                                double inc, const std::string& id,
                                                const std::string& name)
{
    // A copy of its own, so the library reads plain int data whatever element type the caller's
    // array had.
    const std::vector<int> f = ints_1d(fd, "the frequencies");
    const char id_c = var_id(id);
    auto s = std::make_shared<USTATS>();
    ensure_ending_handler();
    // The length travels beside the pointer, as the array itself does not carry it. The name's
    // pointer is needed only within this call, and name outlives it.
    FdGet_USTATS(c_name(name, "the name"), f.data(), static_cast<int>(f.size()), min, max, inc,
                 id_c, s.get());
    return s;
}

// Same path as ustats_from_frequencies, but from one score per person: the length passed is the
// number of persons, not of score categories.
std::shared_ptr<USTATS> ustats_from_scores(const py::handle& scores, double min, double max,
                                           double inc, const std::string& id,
                                           const std::string& name)
{
    const std::vector<double> v = doubles_1d(scores, "the scores");
    const char id_c = var_id(id);
    auto s = std::make_shared<USTATS>();
    ensure_ending_handler();
    RawGet_USTATS(c_name(name, "the name"), v.data(), static_cast<int>(v.size()), min, max, inc,
                  id_c, s.get());
    return s;
}

// Entry i of both arrays belongs to the same person, so the order of the scores matters. The first
// array gives the row variable, the second the column variable.
std::shared_ptr<BSTATS> bstats_from_scores(const py::handle& rows, const py::handle& cols,
                                           double rmin, double rmax, double rinc, double cmin,
                                           double cmax, double cinc, const std::string& rowid,
                                           const std::string& colid, const std::string& name)
{
    const std::vector<double> r = doubles_1d(rows, "the first scores");
    const std::vector<double> c = doubles_1d(cols, "the second scores");
    // The library is given a single count for both arrays. With 100 and 99 scores it would read
    // past the end of the second one, so unequal lengths stop here.
    if (r.size() != c.size())
        throw py::value_error("the two score arrays must have one score per person each, not " +
                              std::to_string(r.size()) + " and " + std::to_string(c.size()));
    const char r_id = var_id(rowid), c_id = var_id(colid);
    auto b = std::make_shared<BSTATS>();
    ensure_ending_handler();
    RawGet_BSTATS(c_name(name, "the name"), r.data(), c.data(), static_cast<int>(r.size()), rmin,
                  rmax, rinc, cmin, cmax, cinc, r_id, c_id, b.get());
    return b;
}

// Builds the bivariate record from a table of counts instead of persons; rows follow the first
// variable and columns the second.
std::shared_ptr<BSTATS> bstats_from_frequencies(const py::handle& table, double rmin, double rmax,
                                                double rinc, double cmin, double cmax,
                                                double cinc, const std::string& rowid,
                                                const std::string& colid, const std::string& name)
{
    int rows = 0, cols = 0;
    // The table arrives flattened by rows, so rows and cols must go on to the library with it to
    // keep its shape.
    const std::vector<int> t = ints_2d(table, "the frequency table", &rows, &cols);
    const char r_id = var_id(rowid), c_id = var_id(colid);
    auto b = std::make_shared<BSTATS>();
    ensure_ending_handler();
    FdGet_BSTATS(c_name(name, "the name"), t.data(), rows, cols, rmin, rmax, rinc, cmin, cmax, cinc,
                 r_id, c_id, b.get());
    return b;
}

// Reads the distribution from a file, with one column for scores and one for their frequencies. No
// name is taken here, unlike in the builders from arrays.
std::shared_ptr<USTATS> read_frequencies(const std::string& file, int scorecol, int freqcol,
                                         double min, double max, double inc,
                                         const std::string& id)
{
    const char id_c = var_id(id);
    auto s = std::make_shared<USTATS>();
    // Refuses a bad name while the interpreter lock is still held. The pointer leads into file,
    // which lives until the function returns.
    const char* f = c_name(file, "the file name");
    ensure_ending_handler();
    // Reading a file can take long, so other Python threads may run meanwhile. Nothing below may
    // touch a Python object; the lock comes back on return or exception, before pybind11 converts
    // either one.
    py::gil_scoped_release release;
    ReadFdGet_USTATS(f, scorecol, freqcol, min, max, inc, id_c, s.get());
    return s;
}

// Like read_frequencies, but the file holds raw scores, so one column number is enough and the
// library does the counting.
std::shared_ptr<USTATS> read_scores(const std::string& file, int col, double min, double max,
                                    double inc, const std::string& id)
{
    const char id_c = var_id(id);
    auto s = std::make_shared<USTATS>();
    const char* f = c_name(file, "the file name");
    ensure_ending_handler();
    py::gil_scoped_release release;
    ReadRawGet_USTATS(f, col, min, max, inc, id_c, s.get());
    return s;
}

// Reads both variables from one file, so a line supplies the two scores of a person and no check
// for equal lengths is needed.
std::shared_ptr<BSTATS> read_bivariate(const std::string& file, int rowcol, int colcol, double rmin,
                                       double rmax, double rinc, double cmin, double cmax,
                                       double cinc, const std::string& rowid,
                                       const std::string& colid)
{
    // The identifiers are checked before the file is opened, so a wrong one costs no reading.
    const char r_id = var_id(rowid), c_id = var_id(colid);
    auto b = std::make_shared<BSTATS>();
    const char* f = c_name(file, "the file name");
    ensure_ending_handler();
    py::gil_scoped_release release;
    ReadRawGet_BSTATS(f, rowcol, colcol, rmin, rmax, rinc, cmin, cmax,
                      cinc, r_id, c_id, b.get());
    return b;
}

// Changes the order as well as the type: the Python tuple is (first, last, real), the library's
// struct wants the type flag first. (3, 5, True) becomes {1, 3, 5}.
std::vector<FIXED_FIELD> fixed_fields(const std::vector<std::tuple<int, int, bool>>& fields)
{
    std::vector<FIXED_FIELD> out;
    for (const auto& [first, last, real] : fields) out.push_back({real ? 1 : 0, first, last});
    return out;
}

// The fixed-column fields of file as a tab-separated file (the library's
// converter), read by the bivariate reader; the record keeps the name given.
std::shared_ptr<BSTATS> read_fixed_bivariate(const std::string& file,
                                             const std::vector<std::tuple<int, int, bool>>& fields,
                                             int rowfield, int colfield, double rmin, double rmax,
                                             double rinc, double cmin, double cmax, double cinc,
                                             const std::string& rowid, const std::string& colid,
                                             const std::string& name, const std::string& tempdir)
{
    // rowfield and colfield number the entries of this list, not character positions, because the
    // converted file has one column per field. Counting starts at 1: with three fields, 2 and 3
    // pick the second and the third.
    const std::vector<FIXED_FIELD> f = fixed_fields(fields);
    const char r_id = var_id(rowid), c_id = var_id(colid);
    // The file name is fixed, so calls that run at the same time need separate directories.
    // Nothing in this function removes the file; the directory belongs to the caller.
    const std::string temp = tempdir + "/fields.tsv";
    const char* in = c_name(file, "the file name");
    // Checks the joined path, so a NUL in tempdir is caught here.
    const char* out = c_name(temp, "the temporary directory");
    auto b = std::make_shared<BSTATS>();
    ensure_ending_handler();
    {
        // The inner block limits the time without the interpreter lock to the two library calls.
        py::gil_scoped_release release;
        // Has to finish before the reader starts, since the reader opens the file written here. An
        // ending in this step leaves the function as an exception, and the reader is not run.
        convert_fixed_columns(in, static_cast<int>(f.size()), f.data(), out);
        ReadRawGet_BSTATS(temp.c_str(), rowfield, colfield, rmin, rmax, rinc, cmin, cmax, cinc,
                          r_id, c_id, b.get());
    }
    // Set after the reading, so that it replaces whatever name the reader stored for the temporary
    // file.
    b->filename = name;
    return b;
}

// The one-field form of read_fixed_bivariate: convert, read the result, then put the given name on
// the record. It uses the same temporary file name, so the same rule about separate directories
// holds.
std::shared_ptr<USTATS> read_fixed_univariate(const std::string& file, int first, int last,
                                              bool real, double min, double max, double inc,
                                              const std::string& id, const std::string& name,
                                              const std::string& tempdir)
{
    // Lives on the stack until the function returns, so its address can go to the converter as an
    // array of one.
    const FIXED_FIELD f{real ? 1 : 0, first, last};
    const char id_c = var_id(id);
    const std::string temp = tempdir + "/fields.tsv";
    const char* in = c_name(file, "the file name");
    const char* out = c_name(temp, "the temporary directory");
    auto s = std::make_shared<USTATS>();
    ensure_ending_handler();
    {
        py::gil_scoped_release release;
        convert_fixed_columns(in, 1, &f, out);
        // Column 1 is the only one in the converted file, wherever the field stood in the
        // original.
        ReadRawGet_USTATS(temp.c_str(), 1, min, max, inc, id_c, s.get());
    }
    s->filename = name;
    return s;
}

// The records hold mts as a plain array without a length, so the 4 given here must match its size
// in the struct.
py::array_t<double> mts_array(const double* mts) { return to_array(mts, 4); }

// The count comes first in this constructor: one copy of c, which gives Python a one-character
// string.
std::string id_str(char c) { return std::string(1, c); }

}  // namespace

void bind_records(py::module_& m)
{
    // The holder is a shared pointer to match what the builders and readers return. Each array
    // property makes a new copy when it is read, so code that loops over s.fd in Python should
    // fetch it once, and changes to the copy do not reach the record.
    py::class_<USTATS, std::shared_ptr<USTATS>>(m, "UStats",
                                                "Statistics and frequency distribution of one "
                                                "variable (the library's USTATS).")
        .def_property_readonly("filename", [](const USTATS& s) { return s.filename; })
        .def_property_readonly("varid", [](const USTATS& s) { return id_str(s.varid); })
        .def_readonly("n", &USTATS::n)
        .def_readonly("data_min", &USTATS::data_min)
        .def_readonly("data_max", &USTATS::data_max)
        .def_readonly("min", &USTATS::min)
        .def_readonly("max", &USTATS::max)
        .def_readonly("inc", &USTATS::inc)
        .def_readonly("ncat", &USTATS::ncat)
        .def_property_readonly("fd", [](const USTATS& s) { return to_array(s.fd); })
        .def_property_readonly("cumfd", [](const USTATS& s) { return to_array(s.cumfd); })
        .def_property_readonly("rfd", [](const USTATS& s) { return to_array(s.rfd); })
        .def_property_readonly("crfd", [](const USTATS& s) { return to_array(s.crfd); })
        .def_property_readonly("prd", [](const USTATS& s) { return to_array(s.prd); })
        .def_property_readonly("mts", [](const USTATS& s) { return mts_array(s.mts); })
        .def(
            "report",
            [](std::shared_ptr<USTATS> s, const std::string& title) {
                // Checked before the report is begun. The pointer stays valid because title lives
                // through the whole call, as does the record, held by the shared pointer taken by
                // value.
                const char* t = c_name(title, "the title");
                return capture_report([&](std::FILE* fp) { Print_UnivStats(fp, t, s.get()); });
            },
            py::arg("title"));

    // Fields ending in 1 belong to the row variable and those ending in 2 to the column variable.
    // bfd and bp12 come out as two-dimensional arrays in the full size of their matrices, the
    // others as in UStats.
    py::class_<BSTATS, std::shared_ptr<BSTATS>>(m, "BStats",
                                                "Two variables of the same persons (the "
                                                "library's BSTATS).")
        .def_property_readonly("filename", [](const BSTATS& b) { return b.filename; })
        .def_readonly("n", &BSTATS::n)
        .def_property_readonly("varid1", [](const BSTATS& b) { return id_str(b.varid1); })
        .def_readonly("data_min1", &BSTATS::data_min1)
        .def_readonly("data_max1", &BSTATS::data_max1)
        .def_readonly("min1", &BSTATS::min1)
        .def_readonly("max1", &BSTATS::max1)
        .def_readonly("inc1", &BSTATS::inc1)
        .def_readonly("ncat1", &BSTATS::ncat1)
        .def_property_readonly("fd1", [](const BSTATS& b) { return to_array(b.fd1); })
        .def_property_readonly("cumfd1", [](const BSTATS& b) { return to_array(b.cumfd1); })
        .def_property_readonly("rfd1", [](const BSTATS& b) { return to_array(b.rfd1); })
        .def_property_readonly("crfd1", [](const BSTATS& b) { return to_array(b.crfd1); })
        .def_property_readonly("prd1", [](const BSTATS& b) { return to_array(b.prd1); })
        .def_property_readonly("mts1", [](const BSTATS& b) { return mts_array(b.mts1); })
        .def_property_readonly("varid2", [](const BSTATS& b) { return id_str(b.varid2); })
        .def_readonly("data_min2", &BSTATS::data_min2)
        .def_readonly("data_max2", &BSTATS::data_max2)
        .def_readonly("min2", &BSTATS::min2)
        .def_readonly("max2", &BSTATS::max2)
        .def_readonly("inc2", &BSTATS::inc2)
        .def_readonly("ncat2", &BSTATS::ncat2)
        .def_property_readonly("fd2", [](const BSTATS& b) { return to_array(b.fd2); })
        .def_property_readonly("cumfd2", [](const BSTATS& b) { return to_array(b.cumfd2); })
        .def_property_readonly("rfd2", [](const BSTATS& b) { return to_array(b.rfd2); })
        .def_property_readonly("crfd2", [](const BSTATS& b) { return to_array(b.crfd2); })
        .def_property_readonly("prd2", [](const BSTATS& b) { return to_array(b.prd2); })
        .def_property_readonly("mts2", [](const BSTATS& b) { return mts_array(b.mts2); })
        .def_property_readonly("bfd", [](const BSTATS& b) { return to_array(b.bfd); })
        .def_property_readonly("bp12", [](const BSTATS& b) { return to_array(b.bp12); })
        .def_readonly("cov12", &BSTATS::cov12)
        .def_readonly("corr12", &BSTATS::corr12)
        .def(
            "report",
            [](std::shared_ptr<BSTATS> b, const std::string& title, bool tables) {
                // The same steps as the UStats report, with a flag on top: tables is true unless
                // the caller says otherwise, and reaches the library as 1 or 0.
                const char* t = c_name(title, "the title");
                return capture_report(
                    [&](std::FILE* fp) { Print_BivStats(fp, t, b.get(), tables ? 1 : 0); });
            },
            py::arg("title"), py::arg("tables") = true);

    // The names here become the Python keywords and attach by position. They must follow the C++
    // parameter order, because swapping two doubles such as min and max would compile and pass the
    // wrong values.
    m.def("ustats_from_frequencies", &ustats_from_frequencies, py::arg("fd"), py::arg("min"),
          py::arg("max"), py::arg("inc"), py::arg("id"), py::arg("name"));
    m.def("ustats_from_scores", &ustats_from_scores, py::arg("scores"), py::arg("min"),
          py::arg("max"), py::arg("inc"), py::arg("id"), py::arg("name"));
    m.def("bstats_from_scores", &bstats_from_scores, py::arg("rows"), py::arg("cols"),
          py::arg("rmin"), py::arg("rmax"), py::arg("rinc"), py::arg("cmin"), py::arg("cmax"),
          py::arg("cinc"), py::arg("rowid"), py::arg("colid"), py::arg("name"));
    m.def("bstats_from_frequencies", &bstats_from_frequencies, py::arg("table"), py::arg("rmin"),
          py::arg("rmax"), py::arg("rinc"), py::arg("cmin"), py::arg("cmax"), py::arg("cinc"),
          py::arg("rowid"), py::arg("colid"), py::arg("name"));
    m.def("read_frequencies", &read_frequencies, py::arg("file"), py::arg("scorecol"),
          py::arg("freqcol"), py::arg("min"), py::arg("max"), py::arg("inc"), py::arg("id"));
    m.def("read_scores", &read_scores, py::arg("file"), py::arg("col"), py::arg("min"),
          py::arg("max"), py::arg("inc"), py::arg("id"));
    m.def("read_bivariate", &read_bivariate, py::arg("file"), py::arg("rowcol"), py::arg("colcol"),
          py::arg("rmin"), py::arg("rmax"), py::arg("rinc"), py::arg("cmin"), py::arg("cmax"),
          py::arg("cinc"), py::arg("rowid"), py::arg("colid"));
    // pybind11 converts fields from a Python sequence of (first, last, real) tuples; an entry of
    // another shape is refused as a type error before the function runs.
    m.def("read_fixed_bivariate", &read_fixed_bivariate, py::arg("file"), py::arg("fields"),
          py::arg("rowfield"), py::arg("colfield"), py::arg("rmin"), py::arg("rmax"),
          py::arg("rinc"), py::arg("cmin"), py::arg("cmax"), py::arg("cinc"), py::arg("rowid"),
          py::arg("colid"), py::arg("name"), py::arg("tempdir"));
    m.def("read_fixed_univariate", &read_fixed_univariate, py::arg("file"), py::arg("first"),
          py::arg("last"), py::arg("real"), py::arg("min"), py::arg("max"), py::arg("inc"),
          py::arg("id"), py::arg("name"), py::arg("tempdir"));

    // Works on three numbers and no file, so the interpreter lock is simply kept.
    m.def(
        "reliability_kr21",
        [](int nitems, double mean, double sd) {
            ensure_ending_handler();
            return reliability_kr21(nitems, mean, sd);
        },
        py::arg("nitems"), py::arg("mean"), py::arg("sd"));
    // Takes the character position of each item in the file and returns the coefficient directly,
    // without building a record.
    m.def(
        "reliability_kr20",
        [](const std::string& file, const std::vector<int>& items) {
            std::vector<FIXED_FIELD> f;
            // An item takes up one character, so its field starts and ends at the same position,
            // with the flag for real numbers off: position 5 becomes {0, 5, 5}.
            for (int pos : items) f.push_back({0, pos, pos});
            const char* name = c_name(file, "the file name");
            ensure_ending_handler();
            // Placed after the list and the name are ready, so only the library's pass over the
            // file runs without the lock. f and file both outlive that call.
            py::gil_scoped_release release;
            return reliability_kr20(name, static_cast<int>(f.size()), f.data());
        },
        py::arg("file"), py::arg("items"));
}

}  // namespace scorelink::python
