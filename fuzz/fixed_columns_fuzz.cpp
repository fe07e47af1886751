// convert_fixed_columns on arbitrary bytes: a real field at positions 1-10
// and integer fields at 37-38 and 39-40.
#include <string>

#include "fuzz_support.hpp"

namespace fz = scorelink::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fz::FilesClosed files_closed;
    const std::string in = fz::write_input(data, size);
    static const std::string out = fz::work_dir().file("output");
    scorelink::FIXED_FIELD fields[3];
    fields[0] = {1, 1, 10};
    fields[1] = {0, 37, 38};
    fields[2] = {0, 39, 40};
    if (!fz::finished(
            [&] { scorelink::convert_fixed_columns(in.c_str(), 3, fields, out.c_str()); }))
        return 0;
    // Every line written holds the three fields, each after a tab.
    std::FILE* f = std::fopen(out.c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    int c, tabs = 0;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\t') tabs++;
        if (c == '\n') {
            FUZZ_CHECK(tabs == 3);
            tabs = 0;
        }
    }
    std::fclose(f);
    FUZZ_CHECK(tabs == 0);
    return 0;
}
