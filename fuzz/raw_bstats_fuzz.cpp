// ReadRawGet_BSTATS on arbitrary bytes: the row variable (0 to 40 by 1) in
// column 2, the column variable (0 to 36 by 1) in column 1, read first.
#include <cmath>

#include "fuzz_support.hpp"

namespace fz = scorelink::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fz::FilesClosed files_closed;
    const std::string path = fz::write_input(data, size);
    scorelink::BSTATS b;
    if (!fz::finished([&] {
            scorelink::ReadRawGet_BSTATS(path.c_str(), 2, 1, 0, 40, 1, 0, 36, 1, 'X', 'V', &b);
        }))
        return 0;
    fz::check_margin(b.n, b.ncat1, 0, 40, 1, b.fd1, b.cumfd1, b.crfd1, b.prd1, b.data_min1,
                     b.data_max1, b.mts1);
    fz::check_margin(b.n, b.ncat2, 0, 36, 1, b.fd2, b.cumfd2, b.crfd2, b.prd2, b.data_min2,
                     b.data_max2, b.mts2);
    FUZZ_CHECK(b.bfd.rows() == b.ncat1 && b.bfd.cols() == b.ncat2);
    long long total = 0;
    for (int i = 0; i < b.ncat1; i++) {
        long long row = 0;
        for (int j = 0; j < b.ncat2; j++) row += b.bfd[i][j];
        FUZZ_CHECK(row == b.fd1[i]);
        total += row;
    }
    FUZZ_CHECK(total == b.n);
    // The correlation is a number when both margins spread. (The products
    // are those of the scores read, the moments those of their locations, so
    // scores between scale points may take it a little beyond 1.)
    FUZZ_CHECK(!(b.mts1[1] > 0.0 && b.mts2[1] > 0.0) || std::isfinite(b.corr12));
    return 0;
}
