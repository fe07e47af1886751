// Beta-binomial presmoothing of the two 40-item forms of the random-groups
// sample: the two-parameter beta with binomial error and the four-parameter
// beta with compound binomial error. All four fits go into one report,
// "BetaBinomial.out".
#include <cstdio>

#include <scorelink/scorelink.hpp>

#include "sample_data.hpp"

namespace {

// The frequency files hold no item responses, so KR-20 cannot be computed
// from them. KR-21 from the mean and s.d. is no substitute here: with it
// Lord's k is exactly 0 (KR-21 is KR-20 for items of equal difficulty), which
// is plain binomial error. The example states a KR-20 for each form instead,
// a little above its KR-21 (0.8953 for X, 0.8889 for Y) as KR-20 always is.
constexpr double kKr20X = 0.91;
constexpr double kKr20Y = 0.90;

void smooth_both_models(std::FILE* out, const char* fname, char id, const char* form,
                        double rel)
{
    using namespace scorelink;
    USTATS x;
    ReadFdGet_USTATS(fname, 1, 2, 0, 40, 1, id, &x);

    char title[120];
    BB_FIT two;
    Wrapper_Smooth_BetaBin(&x, 2, 0.0, &two);
    std::snprintf(title, sizeof title, "Form %s: two-parameter beta, binomial error", form);
    Print_Smooth_BetaBin(out, title, &x, &two);

    BB_FIT four;
    Wrapper_Smooth_BetaBin(&x, 4, rel, &four);
    std::snprintf(title, sizeof title, "Form %s: four-parameter beta, compound binomial error",
                  form);
    Print_Smooth_BetaBin(out, title, &x, &four);
}

}  // namespace

int main()
{
    std::FILE* out = examples::open_report("BetaBinomial.out");
    smooth_both_models(out, "vetramathfreq.dat", 'X', "X", kKr20X);
    smooth_both_models(out, "vetramathyfreq.dat", 'Y', "Y", kKr20Y);
    std::fclose(out);
    return 0;
}
