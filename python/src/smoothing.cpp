// Presmoothing fits: beta-binomial, univariate and bivariate log-linear,
// with their fields and reports.
#include <string>
#include <utility>
#include <vector>

#include "binding.hpp"

namespace scorelink::python {

namespace {

// Read-only properties of the fit record inside a holder.
#define FIT_VALUE(Holder, field) \
    .def_property_readonly(#field, [](const Holder& h) { return h.fit.field; })
// Like its neighbours, this macro opens with a dot and has no semicolon, so it fits anywhere in a
// class_ chain. The Python name is the field's own spelling, so renaming a record field also
// renames the property.
#define FIT_ARRAY(Holder, field) \
    .def_property_readonly(#field, [](const Holder& h) { return to_array(h.fit.field); })
// For fields given to to_array with an explicit length: the record must hold at least four
// elements there.
#define FIT_FOUR(Holder, field) \
    .def_property_readonly(#field, [](const Holder& h) { return to_array(h.fit.field, 4); })

// Runs fit(fp): into a captured trace when trace is set, else without a
// stream and without the GIL.
template <class Fit>
void fit_traced(bool trace, std::string& out, Fit&& fit)
{
    if (trace) {
        out = capture_bytes(fit);
    } else {
        // Done first, while the GIL is still held. The release that follows lasts to the end of
        // the block, also when the fit throws, and within it fit must not touch Python objects.
        ensure_ending_handler();
        py::gil_scoped_release release;
        fit(nullptr);
    }
}

// The record is filled in place inside a new holder, which also keeps the statistics: the data
// property and the report need them for as long as Python holds the fit.
std::shared_ptr<BetaBinFit> smooth_betabin(std::shared_ptr<const USTATS> x, int nparm, double rel)
{
    auto f = std::make_shared<BetaBinFit>();
    f->x = std::move(x);
    ensure_ending_handler();
    // The release lasts until the function returns. The result is a plain shared_ptr, and pybind11
    // builds the Python object from it afterwards, with the GIL held again.
    py::gil_scoped_release release;
    Wrapper_Smooth_BetaBin(f->x.get(), nparm, rel, &f->fit);
    return f;
}

std::shared_ptr<UniLLFit> smooth_unill(std::shared_ptr<const USTATS> x, int c, int scale,
                                       int raw_crit, int rel_crit, double crit, bool trace)
{
    auto f = std::make_shared<UniLLFit>();
    f->x = std::move(x);
    // Capturing by reference works because fit_traced runs the callable before it returns. fp is
    // the trace stream or null; the numbers go straight to f->fit either way.
    auto fit = [&](std::FILE* fp) {
        Wrapper_Smooth_UniLL(f->x.get(), c, scale, raw_crit, rel_crit, crit, fp, &f->fit);
    };
    fit_traced(trace, f->trace, fit);
    return f;
}

std::shared_ptr<BivLLFit> smooth_bivll(std::shared_ptr<const BSTATS> xv, int anchor, int cu,
                                       int cv, const std::vector<std::pair<int, int>>& cross,
                                       int scale, int raw_crit, int rel_crit, double crit,
                                       bool trace)
{
    auto f = std::make_shared<BivLLFit>();
    f->xv = std::move(xv);
    std::vector<int> cpm;
    // Flattens the pairs in order: {(1, 1), (1, 2)} becomes cpm = 1, 1, 1, 2. Within a pair, u has
    // to stay before v.
    for (const auto& [u, v] : cross) {
        cpm.push_back(u);
        cpm.push_back(v);
    }
    // Counts pairs, not integers, so it is half of cpm.size(): 2 for the four numbers above.
    const int cuv = static_cast<int>(cross.size());
    auto fit = [&](std::FILE* fp) {
        // data() of an empty vector need not be null, so an empty cross is passed as an explicit
        // null with cuv = 0. cpm is a local that the call reads, so it has to live until
        // fit_traced is done.
        Wrapper_Smooth_BivLL(f->xv.get(), anchor, cu, cv, cuv, cpm.empty() ? nullptr : cpm.data(),
                             scale, raw_crit, rel_crit, crit, fp, &f->fit);
    };
    fit_traced(trace, f->trace, fit);
    return f;
}

// The fields a univariate and a bivariate log-linear fit share.
template <class Holder>
void loglinear_fields(py::class_<Holder, std::shared_ptr<Holder>>& c)
{
    // One chain serves both holders, and it compiles only while both fit records have every field
    // named here. Each macro brings its own dot, so the one semicolon comes last.
    c FIT_ARRAY(Holder, mct)
        FIT_ARRAY(Holder, Beta)
        FIT_VALUE(Holder, ap)
        FIT_ARRAY(Holder, n_mts)
        FIT_ARRAY(Holder, m_mts)
        FIT_ARRAY(Holder, n_mts_raw)
        FIT_ARRAY(Holder, m_mts_raw)
        FIT_VALUE(Holder, nit)
        FIT_VALUE(Holder, max_nit)
        FIT_VALUE(Holder, rel_crit)
        FIT_VALUE(Holder, raw_crit)
        FIT_VALUE(Holder, scale)
        FIT_VALUE(Holder, crit)
        FIT_VALUE(Holder, lrchisq)
        FIT_VALUE(Holder, nzero);
}

}  // namespace

// The classes are registered before the functions that return them, so that pybind11 can put their
// Python names in the functions' signatures.
void bind_smoothing(py::module_& m)
{
    py::class_<BetaBinFit, std::shared_ptr<BetaBinFit>>(m, "BetaBinomialFit",
                                                        "A beta-binomial fit (BB_FIT) and the "
                                                        "statistics it was fitted to.")
        .def_property_readonly("data", [](const BetaBinFit& h) { return h.x; })
        FIT_VALUE(BetaBinFit, nitems)
        FIT_VALUE(BetaBinFit, n)
        FIT_VALUE(BetaBinFit, nparm)
        FIT_VALUE(BetaBinFit, rel)
        FIT_VALUE(BetaBinFit, lordk)
        FIT_FOUR(BetaBinFit, parm)
        FIT_FOUR(BetaBinFit, rmoments)
        FIT_FOUR(BetaBinFit, fmoments)
        FIT_FOUR(BetaBinFit, tmoments)
        FIT_VALUE(BetaBinFit, lrchi2)
        FIT_VALUE(BetaBinFit, pchi2)
        FIT_VALUE(BetaBinFit, nmoments)
        FIT_ARRAY(BetaBinFit, density)
        FIT_ARRAY(BetaBinFit, crfd)
        FIT_ARRAY(BetaBinFit, prd)
        .def(
            "report",
            [](std::shared_ptr<const BetaBinFit> h, const std::string& title) {
                const char* t = c_name(title, "the title");
                // h is taken as a shared_ptr, which keeps the record and its statistics alive
                // while the report is written.
                return capture_report(
                    [&](std::FILE* fp) { Print_Smooth_BetaBin(fp, t, h->x.get(), &h->fit); });
            },
            py::arg("title"));

    // Kept in a variable because loglinear_fields adds to the class by reference before the chain
    // below goes on.
    py::class_<UniLLFit, std::shared_ptr<UniLLFit>> uni(m, "LogLinearFit",
                                                        "A univariate log-linear fit (ULL_FIT) "
                                                        "and the statistics it was fitted to.");
    loglinear_fields(uni);
    uni.def_property_readonly("data", [](const UniLLFit& h) { return h.x; })
        .def_property_readonly("trace", [](const UniLLFit& h) { return report_text(h.trace); })
        FIT_VALUE(UniLLFit, n)
        FIT_VALUE(UniLLFit, ns)
        FIT_VALUE(UniLLFit, min)
        FIT_VALUE(UniLLFit, inc)
        FIT_VALUE(UniLLFit, c)
        FIT_ARRAY(UniLLFit, B_raw)
        FIT_ARRAY(UniLLFit, B)
        .def_property_readonly("nct",
                               [](const UniLLFit& h) {
                                   // nct is the one array of this class passed with an explicit
                                   // length. ns must not be negative, as the cast would turn -1
                                   // into a huge length.
                                   return to_array(h.fit.nct, static_cast<std::size_t>(h.fit.ns));
                               })
        FIT_ARRAY(UniLLFit, density)
        FIT_ARRAY(UniLLFit, crfd)
        FIT_ARRAY(UniLLFit, prd)
        .def(
            "report",
            [](std::shared_ptr<const UniLLFit> h, const std::string& title, int print_B,
               int print_mts) {
                const char* t = c_name(title, "the title");
                return capture_report([&](std::FILE* fp) {
                    Print_Smooth_UniLL(fp, t, h->x.get(), &h->fit, print_B, print_mts);
                });
            },
            py::arg("title"), py::arg("print_B"), py::arg("print_mts"));

    py::class_<BivLLFit, std::shared_ptr<BivLLFit>> biv(m, "BivariateLogLinearFit",
                                                        "A bivariate log-linear fit (BLL_FIT) "
                                                        "and the statistics it was fitted to.");
    loglinear_fields(biv);
    biv.def_property_readonly("data", [](const BivLLFit& h) { return h.xv; })
        .def_property_readonly("trace", [](const BivLLFit& h) { return report_text(h.trace); })
        FIT_VALUE(BivLLFit, anchor)
        FIT_VALUE(BivLLFit, n)
        FIT_VALUE(BivLLFit, nsu)
        FIT_VALUE(BivLLFit, minu)
        FIT_VALUE(BivLLFit, incu)
        FIT_VALUE(BivLLFit, nsv)
        FIT_VALUE(BivLLFit, minv)
        FIT_VALUE(BivLLFit, incv)
        FIT_VALUE(BivLLFit, ns)
        FIT_VALUE(BivLLFit, cu)
        FIT_VALUE(BivLLFit, cv)
        FIT_VALUE(BivLLFit, cuv)
        FIT_ARRAY(BivLLFit, cpm)
        FIT_VALUE(BivLLFit, nc)
        FIT_ARRAY(BivLLFit, B_raw)
        FIT_ARRAY(BivLLFit, B)
        FIT_ARRAY(BivLLFit, nct)
        FIT_VALUE(BivLLFit, nsx)
        FIT_VALUE(BivLLFit, minx)
        FIT_VALUE(BivLLFit, incx)
        FIT_ARRAY(BivLLFit, bfd)
        FIT_ARRAY(BivLLFit, fd_x)
        FIT_ARRAY(BivLLFit, density_x)
        FIT_ARRAY(BivLLFit, crfd_x)
        FIT_ARRAY(BivLLFit, prd_x)
        FIT_ARRAY(BivLLFit, fd_v)
        FIT_ARRAY(BivLLFit, density_v)
        FIT_ARRAY(BivLLFit, crfd_v)
        FIT_ARRAY(BivLLFit, prd_v)
        FIT_ARRAY(BivLLFit, bdensity)
        .def(
            "report",
            [](std::shared_ptr<const BivLLFit> h, const std::string& title, int print_B,
               int print_mts, int print_freq, int print_bfd) {
                const char* t = c_name(title, "the title");
                return capture_report([&](std::FILE* fp) {
                    // The four print settings go to the library as given. They are all ints, so
                    // swapping two of them would compile unnoticed.
                    Print_Smooth_BivLL(fp, t, h->xv.get(), &h->fit, print_B, print_mts, print_freq,
                                       print_bfd);
                });
            },
            py::arg("title"), py::arg("print_B"), py::arg("print_mts"), py::arg("print_freq"),
            py::arg("print_bfd"));

    // No argument of these three functions has a default, and the names must keep the order of the
    // C++ parameters, since pybind11 matches them by position.
    m.def("smooth_betabin", &smooth_betabin, py::arg("x"), py::arg("nparm"), py::arg("rel"));
    m.def("smooth_unill", &smooth_unill, py::arg("x"), py::arg("c"), py::arg("scale"),
          py::arg("raw_crit"), py::arg("rel_crit"), py::arg("crit"), py::arg("trace"));
    m.def("smooth_bivll", &smooth_bivll, py::arg("xv"), py::arg("anchor"), py::arg("cu"),
          py::arg("cv"), py::arg("cross"), py::arg("scale"), py::arg("raw_crit"),
          py::arg("rel_crit"), py::arg("crit"), py::arg("trace"));
}

#undef FIT_VALUE
#undef FIT_ARRAY
#undef FIT_FOUR

}  // namespace scorelink::python
