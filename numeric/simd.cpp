// The run-time choice of instruction set.
#include "numeric/simd.hpp"

namespace scorelink::detail {

#if defined(SCORELINK_AVX2_DISPATCH)

bool cpu_has_avx2()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}

#else

bool cpu_has_avx2()
{
    return false;
}

#endif

}  // namespace scorelink::detail
