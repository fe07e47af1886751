// IRT pieces the Python and R packages share: the coefficients of every
// linking method Wrapper_IrtLink reported (the wrapper returns none), and the
// number of raw scores of a new form.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <scorelink/scorelink.hpp>

namespace scorelink::bindings {

// Slopes and intercepts (A, B) of the linking methods.
struct LinkCoefficients {
    double ms[2] = {0, 0}, mm[2] = {0, 0}, ha[2] = {0, 0}, sl[2] = {0, 0};
    bool has_ha = false, has_sl = false;
};

namespace irt_detail {

// A file that is closed when the reading of it ends, also by an exception.
struct Closing {
    std::FILE* f;
    ~Closing() { std::fclose(f); }
};

// A file the linking wrapper has just read without complaint.
inline std::FILE* reopen(const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (!f) fatal_exitf("The file %s cannot be opened again", name.c_str());
    return f;
}

}  // namespace irt_detail

// The coefficients of every method Wrapper_IrtLink reported, from the same
// inputs and settings (no ability files when dist_new or dist_old is null).
inline LinkCoefficients link_coefficients(const std::string& item_new, const std::string& item_old,
                                          const std::string& common, const std::string* dist_new,
                                          const std::string* dist_old, int ha, int ha_sym,
                                          int ha_std, double ha_a0, double ha_b0, int sl,
                                          int sl_sym, int sl_std, double sl_a0, double sl_b0)
{
    using irt_detail::Closing;
    using irt_detail::reopen;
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
    LinkCoefficients out;
    StMeanSigma(&StInfo, pairs.data(), &out.ms[0], &out.ms[1]);
    StMeanMean(&StInfo, pairs.data(), &out.mm[0], &out.mm[1]);
    // As in the wrapper: standardization is on for any option but 0.
    if (ha == 1) {
        link_haebara(&StInfo, pairs.data(), ha_sym, ha_std != 0 ? 1 : 0, ha_a0, ha_b0, &out.ha[0],
                     &out.ha[1]);
        out.has_ha = true;
    }
    if (sl == 1) {
        link_stocking_lord(&StInfo, pairs.data(), sl_sym, sl_std != 0 ? 1 : 0, sl_a0, sl_b0,
                           &out.sl[0], &out.sl[1]);
        out.has_sl = true;
    }
    return out;
}

// The number of raw scores of the new form, by the rule of the equating.
inline int new_form_scores(const std::string& item_new)
{
    IRT_FORMS StInfo;
    IRT_FITDIST fit;
    std::FILE* f = std::fopen(item_new.c_str(), "r");
    if (!f) fatal_exit("can't open file for new form items \n");
    std::vector<IRT_ITEM> items;
    {
        irt_detail::Closing c{f};
        items = ItemInfoRead(f, "new", &StInfo, item_new.c_str());
    }
    EqRawFitMem(items.data(), "new", &StInfo, &fit);
    return fit.nRaws;
}

}  // namespace scorelink::bindings
