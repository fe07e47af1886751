// IRT scale transformation of the mixed-format new form X (irt_items_x.dat:
// L3, GR, PC and NR items) to the scale of the old form Y (irt_items_y.dat)
// through their 15 common items (irt_common_xy.dat) and the two groups'
// ability distributions (irt_theta_x.dat, irt_theta_y.dat): mean/sigma,
// mean/mean, Haebara and Stocking-Lord. The first run uses the symmetric,
// standardized criteria and writes the new form's items and ability
// distribution transformed by Stocking-Lord to irt_items_x.dat.ST and
// irt_theta_x.dat.ST; the second uses the old-scale criteria without
// standardization and writes no files. Reads and writes in the current
// directory; the report is irt_linking.out.
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("irt_linking.out");
    Wrapper_IrtLink(report, "IRT linking: symmetric, standardized criteria", "irt_items_x.dat",
                    "irt_items_y.dat", "irt_common_xy.dat", "irt_theta_x.dat", "irt_theta_y.dat", 1,
                    2, 1, 1.0, 0.0, 1, 2, 1, 1.0, 0.0, "SL", 0);
    Wrapper_IrtLink(report, "IRT linking: old-scale criteria", "irt_items_x.dat", "irt_items_y.dat",
                    "irt_common_xy.dat", "irt_theta_x.dat", "irt_theta_y.dat", 1, 0, 0, 1.0, 0.0, 1,
                    0, 0, 1.0, 0.0, "NL", 0);
    std::fclose(report);
    return 0;
}
