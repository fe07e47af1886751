// ReadRawToSSConvTable on arbitrary bytes: raw scores 0 to 40 by 1, so 43 rows.
#include <cmath>

#include "fuzz_support.hpp"
#include "scorelink/scale.hpp"

namespace fz = scorelink::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fz::FilesClosed files_closed;
    const std::string path = fz::write_input(data, size);
    scorelink::Matrix<double> yct;
    if (!fz::finished([&] { scorelink::ReadRawToSSConvTable(path.c_str(), 0, 40, 1, yct); }))
        return 0;
    FUZZ_CHECK(yct.rows() == 2 && yct.cols() == 43);
    for (int i = 0; i < 43; i++) {
        FUZZ_CHECK(std::isfinite(yct[0][i]) && std::isfinite(yct[1][i]));
        if (i > 0) FUZZ_CHECK(yct[0][i] >= yct[0][i - 1]);
        // Columns 1 to 41 must hold the raw scores 0 to 40 within 0.001: column 1 is 0 and column
        // 41 is 40. The end columns 0 and 42 need only be finite and keep the ascending order.
        if (i >= 1 && i <= 41) FUZZ_CHECK(std::fabs(yct[0][i] - (i - 1)) <= 1e-3);
    }
    return 0;
}
