// ThetaInfoRead on arbitrary bytes, read as the old group.
#include <cmath>

#include "fuzz_support.hpp"
#include "scorelink/irt.hpp"

namespace fz = scorelink::fuzz;
namespace sl = scorelink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fz::FilesClosed files_closed;
    const std::string path = fz::write_input(data, size);
    const fz::Stream in(path);
    sl::IRT_FORMS st;
    if (!fz::finished([&] { sl::ThetaInfoRead(in.get(), "old", &st, path.c_str()); })) return 0;
    const int n = st.n_old_theta;
    FUZZ_CHECK(n > 0 && st.n_new_theta == 0);
    FUZZ_CHECK(st.old_theta.size() == static_cast<std::size_t>(n) + 1);
    FUZZ_CHECK(st.old_weight.size() == static_cast<std::size_t>(n) + 1);
    // The weights are divided by their total: it must be a positive number.
    double total = 0.0;
    for (int i = 1; i <= n; i++) {
        FUZZ_CHECK(std::isfinite(st.old_theta[i]));
        FUZZ_CHECK(std::isfinite(st.old_weight[i]) && st.old_weight[i] >= 0.0);
        total += st.old_weight[i];
    }
    FUZZ_CHECK(total > 0.0 && std::isfinite(total));
    sl::ThetaInfoFree(&st);
    return 0;
}
