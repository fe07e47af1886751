// IRT linking (the scale transformation wrapper's report and the
// coefficients of each method) and IRT true-score and observed-score
// equating, with the test characteristic curves of both forms.
#include "bindings.h"

using namespace Rcpp;
using namespace scorelink;
using namespace scorelink::r;

namespace {

struct Closing {
    std::FILE* f;
    ~Closing() { std::fclose(f); }
};

// A file the library has just read without complaint.
std::FILE* reopen(const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (!f) fatal_exitf("The file %s cannot be opened again", name.c_str());
    return f;
}

}  // namespace

// The report of Wrapper_IrtLink and, from the same inputs and options, the
// slope and intercept of every method it reported (rows: mean/sigma,
// mean/mean, Haebara, Stocking-Lord; NA for a method not run).
// [[Rcpp::export]]
List cpp_irt_link(std::string title, std::string item_new, std::string item_old,
                  std::string common, std::string dist_new, std::string dist_old, int ha,
                  int ha_sym, int ha_std, double ha_a0, double ha_b0, int sl, int sl_sym,
                  int sl_std, double sl_a0, double sl_b0, std::string st, bool print_files)
{
    const std::string report = capture([&](std::FILE* fp) {
        Wrapper_IrtLink(fp, title.c_str(), item_new.c_str(), item_old.c_str(), common.c_str(),
                        dist_new.c_str(), dist_old.c_str(), ha, ha_sym, ha_std, ha_a0, ha_b0, sl,
                        sl_sym, sl_std, sl_a0, sl_b0, st.c_str(), print_files ? 1 : 0);
    });
    NumericMatrix coef(4, 2);
    std::fill(coef.begin(), coef.end(), NA_REAL);
    {
        Library guard;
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
        if (dist_new != "NULL" && dist_old != "NULL") {
            Closing n{reopen(dist_new)};
            ThetaInfoRead(n.f, "new", &StInfo, dist_new.c_str());
            Closing o{reopen(dist_old)};
            ThetaInfoRead(o.f, "old", &StInfo, dist_old.c_str());
        }
        double A = 0, B = 0;
        StMeanSigma(&StInfo, pairs.data(), &A, &B);
        coef(0, 0) = A;
        coef(0, 1) = B;
        StMeanMean(&StInfo, pairs.data(), &A, &B);
        coef(1, 0) = A;
        coef(1, 1) = B;
        // As in the wrapper: standardization is on for any option but 0.
        if (ha == 1) {
            link_haebara(&StInfo, pairs.data(), ha_sym, ha_std != 0 ? 1 : 0, ha_a0, ha_b0, &A, &B);
            coef(2, 0) = A;
            coef(2, 1) = B;
        }
        if (sl == 1) {
            link_stocking_lord(&StInfo, pairs.data(), sl_sym, sl_std != 0 ? 1 : 0, sl_a0, sl_b0,
                               &A, &B);
            coef(3, 0) = A;
            coef(3, 1) = B;
        }
    }
    return List::create(_["report"] = report, _["coefficients"] = coef);
}

// The number of raw scores of the new form, by the rule of the equating.
int new_form_scores(const std::string& item_new)
{
    IRT_FORMS StInfo;
    IRT_FITDIST fit;
    std::FILE* f = std::fopen(item_new.c_str(), "r");
    if (!f) fatal_exit("can't open file for new form items \n");
    std::vector<IRT_ITEM> items;
    {
        Closing c{f};
        items = ItemInfoRead(f, "new", &StInfo, item_new.c_str());
    }
    EqRawFitMem(items.data(), "new", &StInfo, &fit);
    return fit.nRaws;
}

// [[Rcpp::export]]
List cpp_irt_equate(std::string method, double w1, std::string item_new, std::string item_old,
                    std::string dist_new, std::string dist_old, Nullable<IntegerVector> xfd)
{
    auto run = std::make_shared<Run>();
    run->family = Family::irt;
    if (xfd.isNotNull()) {
        IntegerVector f(xfd.get());
        run->xfd.assign(f.begin(), f.end());
    }
    Library guard;
    if (xfd.isNotNull()) {
        const int n = new_form_scores(item_new);
        if (static_cast<int>(run->xfd.size()) != n)
            fatal_exitf("The frequencies of X hold %zu scores, but the new form has %d raw scores",
                        run->xfd.size(), n);
    }
    Run& r = *run;
    Wrapper_IrtEquate('C', method.at(0), w1, item_new.c_str(), item_old.c_str(), dist_new.c_str(),
                      dist_old.c_str(), &r.NewForm, &r.OldForm, &r.result, &r.StInfo,
                      r.xfd.empty() ? nullptr : r.xfd.data(), &r.setup, &r.inall, &r.r);
    return run_fields(run);
}

// The expected scores of the new and the old form at the abilities theta.
// [[Rcpp::export]]
NumericMatrix cpp_irt_tcc(SEXP run, NumericVector theta)
{
    auto r = get_handle<Run>(run, "the equating");
    if (r->family != Family::irt) stop("test characteristic curves belong to IRT equatings");
    NumericMatrix out(theta.size(), 2);
    Library guard;
    for (R_xlen_t i = 0; i < theta.size(); i++) {
        out(i, 0) = tcc_value(r->setup.NewItems.data(), r->StInfo.n_new_items, theta[i]);
        out(i, 1) = tcc_value(r->setup.OldItems.data(), r->StInfo.n_old_items, theta[i]);
    }
    return out;
}
