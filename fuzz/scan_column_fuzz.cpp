// scan_column_range and scan_column_moments on arbitrary bytes, column 2.
#include <cmath>

#include "fuzz_support.hpp"

namespace fz = scorelink::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fz::FilesClosed files_closed;
    const std::string path = fz::write_input(data, size);
    double lo = 0.0, hi = 0.0;
    int count = 0;
    if (!fz::finished([&] { count = scorelink::scan_column_range(path.c_str(), 2, &lo, &hi); }))
        return 0;
    FUZZ_CHECK(count > 0 && lo <= hi);

    double mts[4] = {0, 0, 0, 0}, lo2 = 0.0, hi2 = 0.0;
    int count2 = 0;
    if (!fz::finished(
            [&] { count2 = scorelink::scan_column_moments(path.c_str(), 2, mts, &lo2, &hi2); }))
        return 0;
    FUZZ_CHECK(count2 == count && lo2 == lo && hi2 == hi);
    // The mean lies between the extremes and the s.d. is at most half their
    // distance (up to rounding); values that differ have a positive s.d. and
    // finite skewness and kurtosis, which are not numbers without spread.
    const double slack = 1e-12 * (std::fabs(lo) + std::fabs(hi));
    FUZZ_CHECK(mts[0] >= lo - slack && mts[0] <= hi + slack);
    FUZZ_CHECK(std::isfinite(mts[1]) && mts[1] >= 0.0 && mts[1] <= (hi - lo) / 2 + slack);
    if (lo < hi) FUZZ_CHECK(mts[1] > 0.0 && std::isfinite(mts[2]) && std::isfinite(mts[3]));
    // Pearson's inequality: kurtosis >= skewness^2 + 1.
    if (lo < hi) FUZZ_CHECK(mts[3] >= (mts[2] * mts[2] + 1.0) * (1.0 - 1e-9));
    return 0;
}
