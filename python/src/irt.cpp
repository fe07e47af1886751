// IRT linking (the scale transformation wrapper, its report and the
// coefficients of each method) and IRT true-score and observed-score
// equating.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "binding.hpp"
#include "bindings/irt_link.hpp"

namespace scorelink::python {

namespace {

// The wrapper's report and the coefficients of each method.
struct IrtLink : bindings::LinkCoefficients {
    // Raw bytes just as the wrapper wrote them; they are decoded to a Python string only when
    // report_text is read.
    std::string report;
};

// Runs the linking twice with the same settings: Wrapper_IrtLink writes the report, then
// link_coefficients returns the numbers. A changed argument has to go to both calls, or the report
// and the coefficients would describe different runs.
std::shared_ptr<IrtLink> irt_link(const std::string& title, const std::string& item_new,
                                  const std::string& item_old, const std::string& common,
                                  const py::object& dist_new, const py::object& dist_old, int ha,
                                  int ha_sym, int ha_std, double ha_a0, double ha_b0, int sl,
                                  int sl_sym, int sl_std, double sl_a0, double sl_b0,
                                  const std::string& st, bool print_files)
{
    // The ability files count only as a pair. If just one is given, both names become the text
    // NULL for the wrapper, and link_coefficients gets two null pointers.
    const bool dists = !dist_new.is_none() && !dist_old.is_none();
    const std::string dn = dists ? dist_new.cast<std::string>() : std::string("NULL");
    const std::string dold = dists ? dist_old.cast<std::string>() : std::string("NULL");
    const char* t = c_name(title, "the title");
    // The wrapper call picks these by position: 0 to 2 are the item files, 3 and 4 the ability
    // files, and 5 is st. The pointers lead into the strings, so dn and dold must live until the
    // wrapper returns.
    const char* files[] = {c_name(item_new, "the new form's item file"),
                           c_name(item_old, "the old form's item file"),
                           c_name(common, "the common-item file"),
                           c_name(dn, "the new group's ability file"),
                           c_name(dold, "the old group's ability file"), c_name(st, "st")};
    auto out = std::make_shared<IrtLink>();
    out->report = capture_bytes([&](std::FILE* fp) {
        Wrapper_IrtLink(fp, t, files[0], files[1], files[2], files[3], files[4], ha, ha_sym,
                        ha_std, ha_a0, ha_b0, sl, sl_sym, sl_std, sl_a0, sl_b0, files[5],
                        print_files ? 1 : 0);
    });
    // The Python arguments have been read by now, so other Python threads may run during this
    // second computation. The destructor takes the lock back on return and on an exception.
    py::gil_scoped_release release;
    // Assigns only the base part of the record, which leaves the report captured above in place.
    static_cast<bindings::LinkCoefficients&>(*out) = bindings::link_coefficients(
        item_new, item_old, common, dists ? &dn : nullptr, dists ? &dold : nullptr, ha, ha_sym,
        ha_std, ha_a0, ha_b0, sl, sl_sym, sl_std, sl_a0, sl_b0);
    return out;
}

using bindings::new_form_scores;

// Fills one Run with the forms, the results and the optional frequencies of X. With xfd None the
// vector stays empty and the wrapper gets a null pointer for it.
std::shared_ptr<Run> irt_equate(char method, double w1, const std::string& item_new,
                                const std::string& item_old, const py::object& dist_new,
                                const py::object& dist_old, const py::object& xfd)
{
    // Unlike in irt_link, each ability file falls back to NULL on its own.
    const std::string dn = dist_new.is_none() ? std::string("NULL") : dist_new.cast<std::string>();
    const std::string dold = dist_old.is_none() ? std::string("NULL") : dist_old.cast<std::string>();
    const char* in = c_name(item_new, "the new form's item file");
    const char* io = c_name(item_old, "the old form's item file");
    const char* fn = c_name(dn, "the new group's ability file");
    const char* fo = c_name(dold, "the old group's ability file");
    auto run = std::make_shared<Run>();
    run->family = Family::irt;
    // Converted before the interpreter lock is given up, because reading a numpy array needs it.
    if (!xfd.is_none()) run->xfd = ints_1d(xfd, "the frequencies of X");
    ensure_ending_handler();
    py::gil_scoped_release release;
    // The wrapper gets the frequencies as a bare pointer without a length, so their count must
    // match the new form's raw scores here. With 41 raw scores, a list of 40 ends the call.
    if (!xfd.is_none()) {
        const int n = new_form_scores(in);
        if (static_cast<int>(run->xfd.size()) != n)
            fatal_exitf("The frequencies of X hold %zu scores, but the new form has %d raw scores",
                        run->xfd.size(), n);
    }
    Run& r = *run;
    // The frequencies passed are the Run's own copy, so the pointer stays valid as long as the
    // record does.
    Wrapper_IrtEquate('C', method, w1, in, io, fn, fo, &r.NewForm, &r.OldForm, &r.result,
                      &r.StInfo, r.xfd.empty() ? nullptr : r.xfd.data(), &r.setup, &r.inall,
                      &r.r);
    return run;
}

py::tuple pair(const double* ab) { return py::make_tuple(ab[0], ab[1]); }

}  // namespace

void bind_irt(py::module_& m)
{
    py::class_<IrtLink, std::shared_ptr<IrtLink>>(m, "IrtLink",
                                                  "The report and coefficients of one IRT scale "
                                                  "transformation (Wrapper_IrtLink).")
        .def_property_readonly("report_text", [](const IrtLink& l) { return report_text(l.report); })
        .def_property_readonly("mean_sigma", [](const IrtLink& l) { return pair(l.ms); })
        .def_property_readonly("mean_mean", [](const IrtLink& l) { return pair(l.mm); })
        .def_property_readonly("haebara",
                               [](const IrtLink& l) -> py::object {
                                   // None tells Python that this method has no coefficients, so
                                   // that l.ha is not read without its flag.
                                   if (!l.has_ha) return py::none();
                                   return pair(l.ha);
                               })
        .def_property_readonly("stocking_lord", [](const IrtLink& l) -> py::object {
            if (!l.has_sl) return py::none();
            return pair(l.sl);
        });

    // Names attach to parameters by position. Many neighbours share a type, so a swapped pair
    // would still compile and send values to the wrong setting.
    m.def("irt_link", &irt_link, py::arg("title"), py::arg("item_new"), py::arg("item_old"),
          py::arg("common"), py::arg("dist_new"), py::arg("dist_old"), py::arg("ha"),
          py::arg("ha_sym"), py::arg("ha_std"), py::arg("ha_a0"), py::arg("ha_b0"), py::arg("sl"),
          py::arg("sl_sym"), py::arg("sl_std"), py::arg("sl_a0"), py::arg("sl_b0"), py::arg("st"),
          py::arg("print_files"));
    m.def("irt_equate", &irt_equate, py::arg("method"), py::arg("w1"), py::arg("item_new"),
          py::arg("item_old"), py::arg("dist_new"), py::arg("dist_old"), py::arg("xfd"));
}

}  // namespace scorelink::python
