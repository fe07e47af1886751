// ReadRawGet_USTATS on arbitrary bytes: scores in column 2 on the scale 0 to 40 by 1.
#include "fuzz_support.hpp"

namespace fz = scorelink::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fz::FilesClosed files_closed;
    const std::string path = fz::write_input(data, size);
    scorelink::USTATS s;
    if (fz::finished([&] { scorelink::ReadRawGet_USTATS(path.c_str(), 2, 0, 40, 1, 'X', &s); }))
        fz::check_margin(s.n, s.ncat, 0, 40, 1, s.fd, s.cumfd, s.crfd, s.prd, s.data_min,
                         s.data_max, s.mts);
    return 0;
}
