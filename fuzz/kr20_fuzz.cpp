// reliability_kr20 on arbitrary bytes: four items at positions 1, 2, 3 and
// 35-36 (a field of two characters: a blank and the response).
#include <cmath>

#include "fuzz_support.hpp"
#include "scorelink/core/reliability.hpp"

namespace fz = scorelink::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fz::FilesClosed files_closed;
    const std::string path = fz::write_input(data, size);
    scorelink::FIXED_FIELD items[4];
    items[0] = {0, 1, 1};
    items[1] = {0, 2, 2};
    items[2] = {0, 3, 3};
    items[3] = {0, 35, 36};
    double r = 0.0;
    if (!fz::finished([&] { r = scorelink::reliability_kr20(path.c_str(), 4, items); })) return 0;
    // KR-20 never exceeds k/(k - 1); without spread of the totals it is not finite.
    FUZZ_CHECK(!(r > 4.0 / 3.0 + 1e-12));
    return 0;
}
