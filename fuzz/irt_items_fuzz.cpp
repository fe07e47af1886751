// ItemInfoRead on arbitrary bytes, read as the new form.
#include <cmath>
#include <vector>

#include "fuzz_support.hpp"
#include "scorelink/irt.hpp"

namespace fz = scorelink::fuzz;
namespace sl = scorelink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Declared before the stream, so it is destroyed after it: the stream's own descriptor is
    // closed by the time the open ones are compared.
    const fz::FilesClosed files_closed;
    const std::string path = fz::write_input(data, size);
    const fz::Stream in(path);
    sl::IRT_FORMS st;
    std::vector<sl::IRT_ITEM> items;
    if (!fz::finished([&] { items = sl::ItemInfoRead(in.get(), "new", &st, path.c_str()); }))
        return 0;
    FUZZ_CHECK(st.n_new_items >= 0 && st.n_old_items == 0);
    // Items count from 1, so three items make a vector of four elements.
    FUZZ_CHECK(items.size() == static_cast<std::size_t>(st.n_new_items) + 1);
    for (int i = 1; i <= st.n_new_items; i++) {
        const sl::IRT_ITEM& it = items[i];
        FUZZ_CHECK(it.model >= sl::IRT_MODEL_L3 && it.model <= sl::IRT_MODEL_NR);
        FUZZ_CHECK(it.ncat >= 2 && (it.model != sl::IRT_MODEL_L3 || it.ncat == 2));
        // The parameter vectors also count from 1: an item of 4 categories has 5 entries in each,
        // and entry 0 must be finite too.
        const std::size_t len = static_cast<std::size_t>(it.ncat) + 1;
        for (const std::vector<double>* v : {&it.scoring, &it.a, &it.b, &it.c, &it.d}) {
            FUZZ_CHECK(v->size() == len);
            for (double x : *v) FUZZ_CHECK(std::isfinite(x));
        }
        FUZZ_CHECK(std::isfinite(it.D) && (it.model != sl::IRT_MODEL_NR || it.D == 1.0));
        // Entry 0 of b is the base of the others: b[0] = 0.30 and d[2] = 0.60 give b[2] = -0.30.
        // The comparison is exact, without a tolerance.
        if (it.model == sl::IRT_MODEL_PC)
            for (int k = 1; k <= it.ncat; k++) FUZZ_CHECK(it.b[k] == it.b[0] - it.d[k]);
    }
    sl::ItemInfoFree(&items, "new", &st);
    return 0;
}
