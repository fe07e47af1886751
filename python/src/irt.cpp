// IRT linking (the scale transformation wrapper, its report and the
// coefficients of each method) and IRT true-score and observed-score
// equating.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "binding.hpp"

namespace scorelink::python {

namespace {

struct IrtLink {
    std::string report;
    double ms[2] = {0, 0}, mm[2] = {0, 0}, ha[2] = {0, 0}, sl[2] = {0, 0};
    bool has_ha = false, has_sl = false;
};

// A file the linking wrapper has just read without complaint.
std::FILE* reopen(const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (!f) fatal_exitf("The file %s cannot be opened again", name.c_str());
    return f;
}

struct Closing {
    std::FILE* f;
    ~Closing() { std::fclose(f); }
};

// The coefficients of every method the wrapper reported, from the same
// inputs and settings.
void link_coefficients(const std::string& item_new, const std::string& item_old,
                       const std::string& common, const std::string* dist_new,
                       const std::string* dist_old, int ha, int ha_sym, int ha_std, double ha_a0,
                       double ha_b0, int sl, int sl_sym, int sl_std, double sl_a0, double sl_b0,
                       IrtLink* out)
{
    IRT_FORMS StInfo;
    std::vector<IRT_ITEM> NewItems, OldItems;
    std::vector<IRT_PAIR> pairs;
    {
        Closing c{reopen(item_new)};
        NewItems = ItemInfoRead(c.f, "new", &StInfo, item_new.c_str());
    }
    {
        Closing c{reopen(item_old)};
        OldItems = ItemInfoRead(c.f, "old", &StInfo, item_old.c_str());
    }
    {
        Closing c{reopen(common)};
        pairs = ItemPairsRead(c.f, NewItems.data(), OldItems.data(), &StInfo, common.c_str());
    }
    if (dist_new && dist_old) {
        Closing n{reopen(*dist_new)};
        ThetaInfoRead(n.f, "new", &StInfo, dist_new->c_str());
        Closing o{reopen(*dist_old)};
        ThetaInfoRead(o.f, "old", &StInfo, dist_old->c_str());
    }
    StMeanSigma(&StInfo, pairs.data(), &out->ms[0], &out->ms[1]);
    StMeanMean(&StInfo, pairs.data(), &out->mm[0], &out->mm[1]);
    // As in the wrapper: standardization is on for any option but 0.
    if (ha == 1) {
        link_haebara(&StInfo, pairs.data(), ha_sym, ha_std != 0 ? 1 : 0, ha_a0, ha_b0, &out->ha[0],
                     &out->ha[1]);
        out->has_ha = true;
    }
    if (sl == 1) {
        link_stocking_lord(&StInfo, pairs.data(), sl_sym, sl_std != 0 ? 1 : 0, sl_a0, sl_b0,
                           &out->sl[0], &out->sl[1]);
        out->has_sl = true;
    }
}

std::shared_ptr<IrtLink> irt_link(const std::string& title, const std::string& item_new,
                                  const std::string& item_old, const std::string& common,
                                  const py::object& dist_new, const py::object& dist_old, int ha,
                                  int ha_sym, int ha_std, double ha_a0, double ha_b0, int sl,
                                  int sl_sym, int sl_std, double sl_a0, double sl_b0,
                                  const std::string& st, bool print_files)
{
    const bool dists = !dist_new.is_none() && !dist_old.is_none();
    const std::string dn = dists ? dist_new.cast<std::string>() : std::string("NULL");
    const std::string dold = dists ? dist_old.cast<std::string>() : std::string("NULL");
    const char* t = c_name(title, "the title");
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
    py::gil_scoped_release release;
    link_coefficients(item_new, item_old, common, dists ? &dn : nullptr, dists ? &dold : nullptr,
                      ha, ha_sym, ha_std, ha_a0, ha_b0, sl, sl_sym, sl_std, sl_a0, sl_b0,
                      out.get());
    return out;
}

// The number of raw scores of the new form, by the rule of the equating.
int new_form_scores(const char* item_new)
{
    IRT_FORMS StInfo;
    IRT_FITDIST fit;
    std::FILE* f = std::fopen(item_new, "r");
    if (!f) fatal_exit("can't open file for new form items \n");
    std::vector<IRT_ITEM> items;
    {
        Closing c{f};
        items = ItemInfoRead(f, "new", &StInfo, item_new);
    }
    EqRawFitMem(items.data(), "new", &StInfo, &fit);
    return fit.nRaws;
}

std::shared_ptr<Run> irt_equate(char method, double w1, const std::string& item_new,
                                const std::string& item_old, const py::object& dist_new,
                                const py::object& dist_old, const py::object& xfd)
{
    const std::string dn = dist_new.is_none() ? std::string("NULL") : dist_new.cast<std::string>();
    const std::string dold = dist_old.is_none() ? std::string("NULL") : dist_old.cast<std::string>();
    const char* in = c_name(item_new, "the new form's item file");
    const char* io = c_name(item_old, "the old form's item file");
    const char* fn = c_name(dn, "the new group's ability file");
    const char* fo = c_name(dold, "the old group's ability file");
    auto run = std::make_shared<Run>();
    run->family = Family::irt;
    if (!xfd.is_none()) run->xfd = ints_1d(xfd, "the frequencies of X");
    ensure_ending_handler();
    py::gil_scoped_release release;
    if (!xfd.is_none()) {
        const int n = new_form_scores(in);
        if (static_cast<int>(run->xfd.size()) != n)
            fatal_exitf("The frequencies of X hold %zu scores, but the new form has %d raw scores",
                        run->xfd.size(), n);
    }
    Run& r = *run;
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
                                   if (!l.has_ha) return py::none();
                                   return pair(l.ha);
                               })
        .def_property_readonly("stocking_lord", [](const IrtLink& l) -> py::object {
            if (!l.has_sl) return py::none();
            return pair(l.sl);
        });

    m.def("irt_link", &irt_link, py::arg("title"), py::arg("item_new"), py::arg("item_old"),
          py::arg("common"), py::arg("dist_new"), py::arg("dist_old"), py::arg("ha"),
          py::arg("ha_sym"), py::arg("ha_std"), py::arg("ha_a0"), py::arg("ha_b0"), py::arg("sl"),
          py::arg("sl_sym"), py::arg("sl_std"), py::arg("sl_a0"), py::arg("sl_b0"), py::arg("st"),
          py::arg("print_files"));
    m.def("irt_equate", &irt_equate, py::arg("method"), py::arg("w1"), py::arg("item_new"),
          py::arg("item_old"), py::arg("dist_new"), py::arg("dist_old"), py::arg("xfd"));
}

}  // namespace scorelink::python
