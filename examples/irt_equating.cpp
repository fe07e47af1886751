// IRT true-score and observed-score equating of the mixed-format new form X
// (irt_items_x.dat) to the old form Y (irt_items_y.dat). The new form's
// items and its group's ability distribution are first put on the old
// form's scale by Stocking-Lord linking through the 15 common items
// (irt_common_xy.dat), which writes irt_items_x.dat.ST and
// irt_theta_x.dat.ST; the equating reads those with the old form's files.
// The synthetic population weights the two groups equally. The equated raw
// scores become scale scores through Y's conversion table (yctirt.dat),
// rounded to units within 100..150, and the moments of the scale scores
// under the IRT fitted distributions close the report. Reads and writes in
// the current directory; the report is irt_equating.out.
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

int main()
{
    using namespace scorelink;

    std::FILE* report = examples::open_report("irt_equating.out");
    Wrapper_IrtLink(report, "IRT linking of X to the scale of Y", "irt_items_x.dat",
                    "irt_items_y.dat", "irt_common_xy.dat", "irt_theta_x.dat", "irt_theta_y.dat", 0,
                    2, 1, 1.0, 0.0, 1, 2, 1, 1.0, 0.0, "SL", 0);

    IRT_FITDIST NewForm, OldForm;
    IRT_EQRESULT result;
    IRT_FORMS StInfo;
    IRT_SETUP setup;
    INALL inall;
    RAWEQ_RESULTS r;
    Wrapper_IrtEquate('C', 'A', 0.5, "irt_items_x.dat.ST", "irt_items_y.dat", "irt_theta_x.dat.ST",
                      "irt_theta_y.dat", &NewForm, &OldForm, &result, &StInfo, nullptr, &setup,
                      &inall, &r);
    Print_IrtEquate(report, "IRT true-score and observed-score equating of X to Y", &inall, &r, 0);

    SSEQ_RESULTS s;
    Wrapper_ESS(&inall, &r, 0, 50, 1, "yctirt.dat", 1, 100, 150, &s);
    Print_EquatedSS(report, "IRT equated scale scores of X", &inall, &s);
    Print_IrtScaleMoments(report, &inall, &s, &NewForm, &OldForm);
    std::fclose(report);
    return 0;
}
