// KR-20 and KR-21 reliability estimates.
#include <cstdio>
#include <string>
#include <vector>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {

namespace {

// Estimates reliability either from summary values alone (KR-21) or from a file of 0/1 item
// responses (KR-20). The file is read once, tallying correct answers per item and a total per
// person; the variances follow from these tallies. Both estimates first require two items, because
// k / (k - 1) divides by zero for one.
void check_item_count(const char* who, int nitems)
{
    if (nitems < 2)
        detail::fatal_format("%s: %d item%s given; the estimate needs at least 2 items", who,
                             nitems, nitems == 1 ? "" : "s");
}

}  // namespace

double reliability_kr21(int nitems, double mean, double sd)
{
    check_item_count("reliability_kr21", nitems);
    const double k = nitems;
    const double var = sd * sd;
    // With k = 10, mean 5 and sd 2.5: 1 - 25/62.5 = 0.6, times 10/9 gives about 0.667.
    return k / (k - 1.0) * (1.0 - mean * (k - mean) / (k * var));
}

double reliability_kr20(const char* fname, int nitems, const FIXED_FIELD* items)
{
    check_item_count("reliability_kr20", nitems);
    detail::check_fixed_fields(nitems, items, "reliability_kr20");
    detail::File f = detail::open_or_die(fname, "r");

    std::vector<double> correct(static_cast<std::size_t>(nitems), 0.0);
    std::vector<int> totals;
    std::string line;
    int lineno = 0;
    while (detail::read_line(f.get(), line)) {
        lineno++;
        // A blank line adds no person to n, yet it is counted in lineno so that messages name the
        // true line.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        int total = 0;
        for (int k = 0; k < nitems; k++) {
            const std::string text = detail::fixed_field_text(line, items[k], fname, lineno);
            if (text != "0" && text != "1")
                detail::fatal_format(
                    "In file %s, line %d: item %d (positions %d-%d) holds \"%.40s\", which is "
                    "not 0 or 1",
                    fname, lineno, k + 1, items[k].first_col, items[k].last_col, text.c_str());
            if (text == "1") {
                correct[k] += 1.0;
                total++;
            }
        }
        totals.push_back(total);
    }
    f.close();
    if (totals.empty())
        detail::fatal_format("In file %s: no item responses to estimate KR-20 from", fname);

    const double n = static_cast<double>(totals.size());
    double mean = 0.0;
    for (int t : totals) mean += t;
    mean /= n;
    double var = 0.0;
    // The divisor is n, not n - 1, to match the item variances below, which are also population
    // variances.
    for (int t : totals) var += (t - mean) * (t - mean);
    var /= n;
    double pq = 0.0;
    // The variance of a 0/1 item: 3 right out of 4 persons adds 0.75 * 0.25 = 0.1875.
    for (double c : correct) pq += (c / n) * (1.0 - c / n);
    const double k = nitems;
    return k / (k - 1.0) * (1.0 - pq / var);
}

}  // namespace scorelink
