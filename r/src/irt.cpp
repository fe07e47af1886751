// IRT linking (the scale transformation wrapper's report and the
// coefficients of each method) and IRT true-score and observed-score
// equating, with the test characteristic curves of both forms.
#include "bindings.h"
#include "bindings/irt_link.hpp"

using namespace Rcpp;
using namespace scorelink;
using namespace scorelink::r;

using bindings::new_form_scores;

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
        const bool dists = dist_new != "NULL" && dist_old != "NULL";
        const bindings::LinkCoefficients c = bindings::link_coefficients(
            item_new, item_old, common, dists ? &dist_new : nullptr, dists ? &dist_old : nullptr,
            ha, ha_sym, ha_std, ha_a0, ha_b0, sl, sl_sym, sl_std, sl_a0, sl_b0);
        const double* rows[] = {c.ms, c.mm, c.has_ha ? c.ha : nullptr, c.has_sl ? c.sl : nullptr};
        for (int m = 0; m < 4; m++) {
            if (!rows[m]) continue;
            coef(m, 0) = rows[m][0];
            coef(m, 1) = rows[m][1];
        }
    }
    return List::create(_["report"] = report, _["coefficients"] = coef);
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
