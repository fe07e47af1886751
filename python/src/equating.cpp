// Equatings (one wrapper call each), postsmoothing, scale scores and
// bootstrap standard errors, with their fields and reports.
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "binding.hpp"
#include "bindings/equate.hpp"

namespace scorelink::python {

namespace {

using RunPtr = std::shared_ptr<Run>;

using bindings::family_name;
using bindings::method_labels;
using bindings::x_locations;

// Runs the wrapper call fill(run) without the GIL.
template <class Fill>
RunPtr make_run(Family family, Fill&& fill)
{
    // The equate functions and postsmooth create their result here: a new Run gets its family, is
    // filled by the caller's lambda and goes to Python. If fill throws, this pointer is the sole
    // owner, so the partly filled Run is destroyed and never reaches Python.
    auto run = std::make_shared<Run>();
    run->family = family;
    // This has to come before fill: the handler turns a library ending into an exception, which
    // can then travel back to Python.
    ensure_ending_handler();
    // The lock stays released until this scope ends, by return or by exception. fill must
    // therefore not touch Python objects; callers convert such arguments beforehand.
    py::gil_scoped_release release;
    fill(*run);
    return run;
}

RunPtr equate_rg(std::shared_ptr<const USTATS> x, std::shared_ptr<const USTATS> y, char method)
{
    // The lambda captures the parameters by reference and moves them on. That works because
    // make_run calls it exactly once, before this function returns; a second call would find empty
    // pointers.
    return make_run(Family::rg,
                    [&](Run& r) { bindings::run_rg(r, std::move(x), std::move(y), method); });
}

RunPtr equate_sg(std::shared_ptr<const BSTATS> xy, char method)
{
    return make_run(Family::sg, [&](Run& r) { bindings::run_sg(r, std::move(xy), method); });
}

RunPtr equate_cg(std::shared_ptr<const BSTATS> xv, std::shared_ptr<const BSTATS> yv, char method,
                 double w1, int anchor, double rv1, double rv2)
{
    // The method code and the numeric settings are handed to the wrapper unchanged, so whatever it
    // rejects shows up as an exception out of make_run.
    return make_run(Family::cg, [&](Run& r) {
        bindings::run_cg(r, std::move(xv), std::move(yv), method, w1, anchor, rv1, rv2);
    });
}

RunPtr equate_rg_betabin(std::shared_ptr<const BetaBinFit> fx, std::shared_ptr<const BetaBinFit> fy)
{
    return make_run(Family::rg_betabin,
                    [&](Run& r) { bindings::run_rg_betabin(r, std::move(fx), std::move(fy)); });
}

RunPtr equate_rg_loglin(std::shared_ptr<const UniLLFit> fx, std::shared_ptr<const UniLLFit> fy)
{
    return make_run(Family::rg_loglin,
                    [&](Run& r) { bindings::run_rg_loglin(r, std::move(fx), std::move(fy)); });
}

RunPtr equate_sg_loglin(std::shared_ptr<const BivLLFit> fxy)
{
    return make_run(Family::sg_loglin, [&](Run& r) { bindings::run_sg_loglin(r, std::move(fxy)); });
}

RunPtr equate_cg_loglin(std::shared_ptr<const BivLLFit> fxv, std::shared_ptr<const BivLLFit> fyv,
                        char method, double w1, int anchor, double rv1, double rv2)
{
    return make_run(Family::cg_loglin, [&](Run& r) {
        bindings::run_cg_loglin(r, std::move(fxv), std::move(fyv), method, w1, anchor, rv1, rv2);
    });
}

// ---------------------------------------------------------------------------
// Kernel and continuized log-linear equating, through the fits' wrappers
// ---------------------------------------------------------------------------

RunPtr equate_rg_continuized(std::shared_ptr<const UniLLFit> fx, std::shared_ptr<const UniLLFit> fy,
                             bool kernel)
{
    // kernel is used twice, to label the Run and to steer the calculation. Both uses must agree,
    // because report later decides by the family; the other continuized equatings follow the same
    // pattern.
    return make_run(kernel ? Family::rg_kernel : Family::rg_cll, [&](Run& r) {
        bindings::run_rg_continuized(r, std::move(fx), std::move(fy), kernel);
    });
}

RunPtr equate_sg_continuized(std::shared_ptr<const BivLLFit> fxy, bool kernel)
{
    return make_run(kernel ? Family::sg_kernel : Family::sg_cll,
                    [&](Run& r) { bindings::run_sg_continuized(r, std::move(fxy), kernel); });
}

RunPtr equate_cb_continuized(std::shared_ptr<const BivLLFit> f1, std::shared_ptr<const BivLLFit> f2,
                             double wx, double wy, bool kernel)
{
    // Both families chosen here are the ones report turns away, so such a Run is read through its
    // properties.
    return make_run(kernel ? Family::cb_kernel : Family::cb_cll, [&](Run& r) {
        bindings::run_cb_continuized(r, std::move(f1), std::move(f2), wx, wy, kernel);
    });
}

RunPtr equate_cg_continuized(std::shared_ptr<const BivLLFit> fxv, std::shared_ptr<const BivLLFit> fyv,
                             char method, double w1, int anchor, double rv1, double rv2, bool kernel)
{
    return make_run(kernel ? Family::cg_kernel : Family::cg_cll, [&](Run& r) {
        bindings::run_cg_continuized(r, std::move(fxv), std::move(fyv), method, w1, anchor, rv1,
                                     rv2, kernel);
    });
}

// The delta-method standard errors of a kernel equating, one row per method
// (rows of methods without them, MFE, are not numbers).
py::array_t<double> kernel_standard_errors(std::shared_ptr<const Run> run)
{
    // se is declared outside the inner block so that it outlives the stretch without the lock and
    // can be converted afterwards.
    Matrix<double> se;
    {
        ensure_ending_handler();
        py::gil_scoped_release release;
        // A false return means that this equating has no such standard errors. The matrix then
        // becomes NaN throughout, with nmeth rows and one column per X location, so Python gets an
        // array instead of an exception.
        if (!bindings::kernel_standard_errors(*run, se))
            se.assign(run->inall.nmeth, x_locations(run->inall),
                      std::numeric_limits<double>::quiet_NaN());
    }
    // Creating a numpy array needs the lock, which the end of the block above has taken back.
    return to_array(se);
}

RunPtr postsmooth(std::shared_ptr<const Run> xy, std::shared_ptr<const Run> yx,
                  const py::handle& se_xy, const py::handle& se_yx, double prlow, double prhigh,
                  double s)
{
    // The array-likes are copied into vectors while the lock is still held, since the lambda below
    // runs without it.
    std::vector<double> exy = doubles_1d(se_xy, "se_xy");
    std::vector<double> eyx = doubles_1d(se_yx, "se_yx");
    return make_run(Family::postsmooth, [&](Run& r) {
        // The new Run keeps a share of both source equatings, because the wrapper is given
        // pointers to their results. After these moves xy and yx are empty, so the lines below
        // must go through from_xy and from_yx.
        r.from_xy = std::move(xy);
        r.from_yx = std::move(yx);
        // The settings are copied and the wrapper gets pointers to the copies; the source Runs are
        // shared with Python and arrive here as const.
        r.inall_xy = r.from_xy->inall;
        r.inall_yx = r.from_yx->inall;
        // The vectors must be in the Run before the spans below are formed, as the spans view the
        // Run's own storage and not the locals.
        r.se_xy = std::move(exy);
        r.se_yx = std::move(eyx);
        // cub_xy and cub_yx, passed here, are the records that the cubspl_xy and cubspl_yx
        // properties read later.
        Wrapper_Smooth_CubSpl(r.inall_xy.design, &r.inall_xy, &r.from_xy->r,
                              std::span<const double>(r.se_xy), &r.cub_xy, &r.inall_yx,
                              &r.from_yx->r, std::span<const double>(r.se_yx), &r.cub_yx, prlow,
                              prhigh, s, 0, &r.inall, &r.r);
    });
}

py::str report(std::shared_ptr<const Run> run, const std::string& title, int level,
               bool print_files)
{
    // A title holding a NUL character is refused at this point, before a stream is opened. The
    // pointer is used inside the lambda, which finishes while title is still alive.
    const char* t = c_name(title, "the title");
    const Run& r = *run;
    // Counterbalanced runs fail here with a ValueError, before print_run is reached.
    if (r.family == Family::cb_kernel || r.family == Family::cb_cll)
        throw py::value_error("the library writes no report of counterbalanced equating");
    // The lambda runs without the lock, so it works on C++ data only; the Python string is made
    // from the captured bytes once printing is over.
    return capture_report(
        [&](std::FILE* fp) { bindings::print_run(fp, r, t, level, print_files); });
}

// ---------------------------------------------------------------------------
// Scale scores and bootstrap
// ---------------------------------------------------------------------------

template <class Convert>
std::shared_ptr<ScaleRun> make_scale(std::shared_ptr<const Run> run, Convert&& convert)
{
    // scale_file and scale_table share this path: they differ in the convert lambda, which runs
    // once without the lock and must not use Python objects.
    auto s = std::make_shared<ScaleRun>();
    s->run = std::move(run);
    // The conversion gets a writable pointer to this copy, so the equating's own settings stay as
    // they were and one Run can serve several scale conversions. The copy reads through s->run,
    // because run was emptied by the move above.
    s->inall = s->run->inall;
    ensure_ending_handler();
    py::gil_scoped_release release;
    convert(*s);
    return s;
}

std::shared_ptr<ScaleRun> scale_file(std::shared_ptr<const Run> run, double minp, double maxp,
                                     double incp, const std::string& file, int digit, int low,
                                     int high)
{
    // The name is checked before any record is made. file belongs to the caller's frame, so the
    // pointer stays valid for the whole conversion.
    const char* name = c_name(file, "the conversion table's file name");
    return make_scale(std::move(run), [&](ScaleRun& s) {
        Wrapper_ESS(&s.inall, &s.run->r, minp, maxp, incp, name, digit, low, high, &s.s);
    });
}

std::shared_ptr<ScaleRun> scale_table(std::shared_ptr<const Run> run, double minp, double maxp,
                                      double incp, const py::handle& raw, const py::handle& ss,
                                      const std::string& table_name, int digit, int low, int high)
{
    // Both columns are copied here because reading Python input needs the lock, which make_scale
    // gives up before it converts.
    const std::vector<double> r = doubles_1d(raw, "the raw scores of the conversion table");
    const std::vector<double> v = doubles_1d(ss, "the scale scores of the conversion table");
    // The wrapper gets two pointers but a single count, so a shorter second column would be read
    // past its end.
    if (r.size() != v.size())
        throw py::value_error("the conversion table needs one scale score per raw score");
    const char* name = c_name(table_name, "the conversion table's name");
    return make_scale(std::move(run), [&](ScaleRun& s) {
        // This overload takes the table from memory as two columns with a count; name is a label
        // passed along, where scale_file passes a file to read.
        Wrapper_ESS(&s.inall, &s.run->r, minp, maxp, incp, r.data(), v.data(),
                    static_cast<int>(r.size()), name, digit, low, high, &s.s);
    });
}

py::str scale_report(std::shared_ptr<const ScaleRun> s, const std::string& title, bool irt_moments)
{
    const char* t = c_name(title, "the title");
    return capture_report([&](std::FILE* fp) {
        // Both parts go to the same stream, so the optional moments follow the scale scores in one
        // string. They are taken from the NewForm and OldForm records of the equating that was
        // scaled.
        Print_EquatedSS(fp, t, &s->inall, &s->s);
        if (irt_moments)
            Print_IrtScaleMoments(fp, &s->inall, &s->s, &s->run->NewForm, &s->run->OldForm);
    });
}

std::shared_ptr<BootRun> bootstrap(std::shared_ptr<const Run> run,
                                   std::shared_ptr<const ScaleRun> scale, int nboot, int seed,
                                   int threads)
{
    auto b = std::make_shared<BootRun>();
    b->run = std::move(run);
    b->scale = std::move(scale);
    // The test compares object identity, not contents: scale scores made from a second Run with
    // identical settings are refused too. Without it, raw and scale results in one BootRun could
    // describe different equatings.
    if (b->scale && b->scale->run != b->run)
        throw py::value_error("the scale scores belong to another equating");
    // With scale scores present their copy of the settings is used, since it also went through the
    // conversion. Another copy is made because the loop gets a writable pointer to it.
    b->inall = b->scale ? b->scale->inall : b->run->inall;
    b->seed = seed;
    b->threads = threads;
    ensure_ending_handler();
    py::gil_scoped_release release;
    // The loop receives a pointer to this local, so b->seed keeps the starting value while
    // next_seed records what the loop left behind; passing next_seed to another call carries on
    // from there.
    int s = seed;
    // A null pointer tells the loop that there are no scale scores to resample; b->bss then stays
    // as constructed.
    BOOT_SS_SE* bss = b->scale ? &b->bss : nullptr;
    // Only exactly 1 takes the serial loop. Other values, 0 and negative ones included, are passed
    // on to the threaded wrapper.
    if (threads == 1)
        Wrapper_BootLoop(&b->inall, nboot, &s, &b->braw, bss);
    else
        Wrapper_BootLoopThreads(&b->inall, nboot, &s, &b->braw, bss, threads);
    b->next_seed = s;
    return b;
}

py::str boot_report(std::shared_ptr<const BootRun> b, const std::string& title, bool bias)
{
    const char* t = c_name(title, "the title");
    return capture_report([&](std::FILE* fp) {
        Print_BootRawSE(fp, t, &b->inall, &b->run->r, &b->braw, bias ? 1 : 0);
        // This mirrors the choice made in bootstrap: the scale score part is printed only if bss
        // was handed to the loop. It follows the raw score part in the same string.
        if (b->scale) Print_BootSSSE(fp, t, &b->inall, &b->scale->s, &b->bss, bias ? 1 : 0);
    });
}

// The rows of m for the methods of inall over the X locations.
py::array_t<double> method_rows(const Matrix<double>& m, const INALL& inall)
{
    // The matrix may be larger than the part in use; the copy stops at nmeth rows and the number
    // of X locations given by the settings.
    return to_array(m, inall.nmeth, x_locations(inall));
}

py::object optional_xfd(const INALL& inall)
{
    // A null xfd becomes None, so Python can tell missing frequencies from an array of zeros.
    if (!inall.xfd) return py::none();
    // x_locations gives the number of elements behind the bare pointer. The values are copied, so
    // the array does not depend on the Run staying alive.
    return to_array(std::vector<int>(inall.xfd, inall.xfd + x_locations(inall)));
}

py::array_t<double> cubspl_coefficients(const CUBSPL_FIT& c)
{
    // cmat holds four rows of k = nparm - 1 values, one row after another. With nparm 5, k is 4
    // and entry j = 2, i = 1 is cmat[2*4 + 1] = cmat[9].
    const int k = c.nparm - 1;
    // With nparm at 1 or below the result has four rows and no columns, and the copying loop reads
    // nothing from cmat.
    Matrix<double> m(4, k > 0 ? k : 0);
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < k; i++) m[j][i] = c.cmat[static_cast<std::size_t>(j) * k + i];
    return to_array(m);
}

py::dict cubspl_fields(const CUBSPL_FIT& c)
{
    // A new dict with new arrays is built on each access, so changes made in Python do not reach
    // the Run; code that needs several fields does better to keep the dict.
    py::dict d;
    d["ns"] = c.ns;
    d["s"] = c.s;
    d["prlow"] = c.prlow;
    d["prhigh"] = c.prhigh;
    d["low"] = c.low;
    d["high"] = c.high;
    d["nparm"] = c.nparm;
    d["coefficients"] = cubspl_coefficients(c);
    d["eeq"] = to_array(c.eeq);
    d["inverse"] = to_array(c.inverse);
    return d;
}

py::dict fitdist_fields(const IRT_FITDIST& f)
{
    py::dict d;
    d["raw"] = to_array(f.raw);
    d["fd_new_group"] = to_array(f.fd_new_group);
    d["fd_old_group"] = to_array(f.fd_old_group);
    d["fd_synthetic"] = to_array(f.fd_synthetic);
    // The fixed 3 by 4 values are copied into a Matrix first, because to_array converts matrices
    // and not built-in two-dimensional arrays.
    Matrix<double> mts(3, 4);
    for (int g = 0; g < 3; g++)
        for (int k = 0; k < 4; k++) mts[g][k] = f.mts[g][k];
    d["mts"] = to_array(mts);
    return d;
}

}  // namespace

void bind_equating(py::module_& m)
{
    // The holder is shared_ptr because the functions take and return Runs that way and ScaleRun
    // and BootRun keep shares of them. Properties that return arrays copy on each access, so later
    // writes to such an array leave the Run unchanged.
    py::class_<Run, std::shared_ptr<Run>>(m, "Run",
                                          "The settings (INALL) and results (RAWEQ_RESULTS) of "
                                          "one equating wrapper call.")
        .def_property_readonly("family", [](const Run& r) { return family_name(r.family); })
        .def_property_readonly("design", [](const Run& r) { return std::string(1, r.inall.design); })
        .def_property_readonly("method", [](const Run& r) { return std::string(1, r.inall.method); })
        .def_property_readonly("smooth", [](const Run& r) { return std::string(1, r.inall.smooth); })
        .def_property_readonly("nmeth", [](const Run& r) { return r.inall.nmeth; })
        .def_property_readonly("names", [](const Run& r) { return method_labels(r.inall); })
        .def_property_readonly("xfile", [](const Run& r) { return r.inall.xfile; })
        .def_property_readonly("yfile", [](const Run& r) { return r.inall.yfile; })
        .def_property_readonly("xyfile", [](const Run& r) { return r.inall.xyfile; })
        .def_property_readonly("w1", [](const Run& r) { return r.inall.w1; })
        .def_property_readonly("anchor", [](const Run& r) { return r.inall.anchor; })
        .def_property_readonly("rv1", [](const Run& r) { return r.inall.rv1; })
        .def_property_readonly("rv2", [](const Run& r) { return r.inall.rv2; })
        .def_property_readonly("min", [](const Run& r) { return r.inall.min; })
        .def_property_readonly("max", [](const Run& r) { return r.inall.max; })
        .def_property_readonly("inc", [](const Run& r) { return r.inall.inc; })
        .def_property_readonly("n", [](const Run& r) { return r.inall.n; })
        .def_property_readonly("xfd", [](const Run& r) { return optional_xfd(r.inall); })
        .def_property_readonly("eraw", [](const Run& r) { return method_rows(r.r.eraw, r.inall); })
        .def_property_readonly("mts",
                               [](const Run& r) { return to_array(r.r.mts, r.inall.nmeth, 4); })
        .def_property_readonly("a", [](const Run& r) { return to_array(r.r.a, 4); })
        .def_property_readonly("b", [](const Run& r) { return to_array(r.r.b, 4); })
        .def_property_readonly("msx", [](const Run& r) { return to_array(r.r.msx, 4); })
        .def_property_readonly("msy", [](const Run& r) { return to_array(r.r.msy, 4); })
        .def_property_readonly("ssx", [](const Run& r) { return to_array(r.r.ssx, 4); })
        .def_property_readonly("ssy", [](const Run& r) { return to_array(r.r.ssy, 4); })
        .def_property_readonly("gamma1", [](const Run& r) { return to_array(r.r.gamma1, 4); })
        .def_property_readonly("gamma2", [](const Run& r) { return to_array(r.r.gamma2, 4); })
        .def_property_readonly("fxs", [](const Run& r) { return to_array(r.r.fxs); })
        .def_property_readonly("gys", [](const Run& r) { return to_array(r.r.gys); })
        .def_property_readonly("cubspl_xy", [](const Run& r) { return cubspl_fields(r.cub_xy); })
        .def_property_readonly("cubspl_yx", [](const Run& r) { return cubspl_fields(r.cub_yx); })
        .def_property_readonly("irt_method", [](const Run& r) { return std::string(1, r.setup.method); })
        .def_property_readonly("theta", [](const Run& r) { return to_array(r.result.theta); })
        .def_property_readonly("tse", [](const Run& r) { return to_array(r.result.tse); })
        .def_property_readonly("ose", [](const Run& r) { return to_array(r.result.ose); })
        .def_property_readonly("low_new", [](const Run& r) { return r.result.low_new; })
        .def_property_readonly("low_old", [](const Run& r) { return r.result.low_old; })
        .def_property_readonly("mts_tse", [](const Run& r) { return to_array(r.result.mts_tse, 4); })
        .def_property_readonly("mts_ose", [](const Run& r) { return to_array(r.result.mts_ose, 4); })
        .def_property_readonly("new_form", [](const Run& r) { return fitdist_fields(r.NewForm); })
        .def_property_readonly("old_form", [](const Run& r) { return fitdist_fields(r.OldForm); })
        .def(
            "tcc",
            [](std::shared_ptr<const Run> r, const py::handle& theta) {
                // The curves are computed from the item records in setup and the counts in StInfo,
                // so a Run of another family is refused before either is read.
                if (r->family != Family::irt)
                    throw py::value_error("test characteristic curves belong to IRT equatings");
                // theta is converted while the lock is held, and the result vectors are declared
                // outside the block so that they are still there when the tuple is built.
                const std::vector<double> t = doubles_1d(theta, "theta");
                std::vector<double> tn(t.size()), to(t.size());
                {
                    ensure_ending_handler();
                    py::gil_scoped_release release;
                    for (std::size_t i = 0; i < t.size(); i++) {
                        // Position i of both results belongs to theta[i], so three abilities give
                        // two arrays of three values and an empty theta gives two empty arrays.
                        tn[i] = tcc_value(r->setup.NewItems.data(), r->StInfo.n_new_items, t[i]);
                        to[i] = tcc_value(r->setup.OldItems.data(), r->StInfo.n_old_items, t[i]);
                    }
                }
                return py::make_tuple(to_array(tn), to_array(to));
            },
            py::arg("theta"))
        .def("report", &report, py::arg("title"), py::arg("level") = 2,
             py::arg("print_files") = false)
        .def(
            "densities_report",
            [](std::shared_ptr<const Run> r, const std::string& title) {
                // As in report, the title is checked first and the captured lambda prints without
                // the lock; r is held by value for the duration.
                const char* t = c_name(title, "the title");
                return capture_report(
                    [&](std::FILE* fp) { Print_SynthDensities(fp, t, &r->inall, &r->r); });
            },
            py::arg("title"));

    // run returns the very Run that was converted, which is what bootstrap's identity test relies
    // on. The score matrices are cut to size with the ScaleRun's own copy of the settings.
    py::class_<ScaleRun, std::shared_ptr<ScaleRun>>(m, "ScaleRun",
                                                    "Scale scores (SSEQ_RESULTS) of one "
                                                    "equating, with the settings of Wrapper_ESS.")
        .def_property_readonly("run", [](const ScaleRun& s) { return s.run; })
        .def_property_readonly("essu", [](const ScaleRun& s) { return method_rows(s.s.essu, s.inall); })
        .def_property_readonly("essr", [](const ScaleRun& s) { return method_rows(s.s.essr, s.inall); })
        .def_property_readonly("umts", [](const ScaleRun& s) { return to_array(s.s.umts, s.inall.nmeth, 4); })
        .def_property_readonly("rmts", [](const ScaleRun& s) { return to_array(s.s.rmts, s.inall.nmeth, 4); })
        .def_property_readonly("yct", [](const ScaleRun& s) { return to_array(s.inall.yct); })
        .def_property_readonly("yct_file", [](const ScaleRun& s) { return s.inall.yct_file; })
        .def_property_readonly("minp", [](const ScaleRun& s) { return s.inall.minp; })
        .def_property_readonly("maxp", [](const ScaleRun& s) { return s.inall.maxp; })
        .def_property_readonly("incp", [](const ScaleRun& s) { return s.inall.incp; })
        .def_property_readonly("ss_digit", [](const ScaleRun& s) { return s.inall.ss_digit; })
        .def_property_readonly("ss_low", [](const ScaleRun& s) { return s.inall.ss_low; })
        .def_property_readonly("ss_high", [](const ScaleRun& s) { return s.inall.ss_high; })
        .def("report", &scale_report, py::arg("title"), py::arg("irt_moments") = false);

    // run and scale hand back shared objects, with scale None when the bootstrap had raw scores
    // only. The seeds and the thread count are plain read-only fields.
    py::class_<BootRun, std::shared_ptr<BootRun>>(m, "BootRun",
                                                  "Bootstrap standard errors (BOOT_RAW_SE, "
                                                  "BOOT_SS_SE) of one equating.")
        .def_property_readonly("run", [](const BootRun& b) { return b.run; })
        .def_property_readonly("scale", [](const BootRun& b) { return b.scale; })
        .def_readonly("seed", &BootRun::seed)
        .def_readonly("next_seed", &BootRun::next_seed)
        .def_readonly("threads", &BootRun::threads)
        .def_property_readonly("nboot", [](const BootRun& b) { return b.inall.nboot; })
        .def_property_readonly("mean", [](const BootRun& b) { return method_rows(b.braw.mean, b.inall); })
        .def_property_readonly("bse", [](const BootRun& b) { return method_rows(b.braw.bse, b.inall); })
        .def_property_readonly("ave_bse", [](const BootRun& b) { return to_array(b.braw.ave_bse); })
        .def_property_readonly("meanu", [](const BootRun& b) { return method_rows(b.bss.meanu, b.inall); })
        .def_property_readonly("bseu", [](const BootRun& b) { return method_rows(b.bss.bseu, b.inall); })
        .def_property_readonly("ave_bseu", [](const BootRun& b) { return to_array(b.bss.ave_bseu); })
        .def_property_readonly("meanr", [](const BootRun& b) { return method_rows(b.bss.meanr, b.inall); })
        .def_property_readonly("bser", [](const BootRun& b) { return method_rows(b.bss.bser, b.inall); })
        .def_property_readonly("ave_bser", [](const BootRun& b) { return to_array(b.bss.ave_bser); })
        .def("report", &boot_report, py::arg("title"), py::arg("bias") = false);

    // Names given with py::arg are matched to the C++ parameters by position, so their order must
    // follow each function's signature. No defaults are given in these calls, so Python has to
    // supply every argument.
    m.def("equate_rg", &equate_rg, py::arg("x"), py::arg("y"), py::arg("method"));
    m.def("equate_sg", &equate_sg, py::arg("xy"), py::arg("method"));
    m.def("equate_cg", &equate_cg, py::arg("xv"), py::arg("yv"), py::arg("method"), py::arg("w1"),
          py::arg("anchor"), py::arg("rv1"), py::arg("rv2"));
    m.def("equate_rg_betabin", &equate_rg_betabin, py::arg("fx"), py::arg("fy"));
    m.def("equate_rg_loglin", &equate_rg_loglin, py::arg("fx"), py::arg("fy"));
    m.def("equate_sg_loglin", &equate_sg_loglin, py::arg("fxy"));
    m.def("equate_cg_loglin", &equate_cg_loglin, py::arg("fxv"), py::arg("fyv"),
          py::arg("method"), py::arg("w1"), py::arg("anchor"), py::arg("rv1"), py::arg("rv2"));
    m.def("equate_rg_continuized", &equate_rg_continuized, py::arg("fx"), py::arg("fy"),
          py::arg("kernel"));
    m.def("equate_sg_continuized", &equate_sg_continuized, py::arg("fxy"), py::arg("kernel"));
    // The keywords fit1 and fit2 stand for the parameters f1 and f2; renaming a keyword here
    // breaks Python callers that use it, whereas renaming the C++ parameter does not.
    m.def("equate_cb_continuized", &equate_cb_continuized, py::arg("fit1"), py::arg("fit2"),
          py::arg("wx"), py::arg("wy"), py::arg("kernel"));
    m.def("equate_cg_continuized", &equate_cg_continuized, py::arg("fxv"), py::arg("fyv"),
          py::arg("method"), py::arg("w1"), py::arg("anchor"), py::arg("rv1"), py::arg("rv2"),
          py::arg("kernel"));
    m.def("kernel_standard_errors", &kernel_standard_errors, py::arg("run"));
    m.def("postsmooth", &postsmooth, py::arg("xy"), py::arg("yx"), py::arg("se_xy"),
          py::arg("se_yx"), py::arg("prlow"), py::arg("prhigh"), py::arg("s"));
    m.def("scale_file", &scale_file, py::arg("run"), py::arg("minp"), py::arg("maxp"),
          py::arg("incp"), py::arg("file"), py::arg("digit"), py::arg("low"), py::arg("high"));
    // The keyword name is bound to table_name. raw and ss are taken as generic handles, so any
    // array-like reaches doubles_1d for conversion.
    m.def("scale_table", &scale_table, py::arg("run"), py::arg("minp"), py::arg("maxp"),
          py::arg("incp"), py::arg("raw"), py::arg("ss"), py::arg("name"), py::arg("digit"),
          py::arg("low"), py::arg("high"));
    // scale must be given but may be None, which pybind11 turns into an empty pointer; bootstrap
    // then handles raw scores only.
    m.def("bootstrap", &bootstrap, py::arg("run"), py::arg("scale"), py::arg("nboot"),
          py::arg("seed"), py::arg("threads"));
}

}  // namespace scorelink::python
