// The names under which the continuized log-linear room uses the library's
// fast exponential (numeric/fast_exp.hpp) and its vector types.
#pragma once

#include "numeric/fast_exp.hpp"

namespace scorelink::detail {

#if defined(SCORELINK_VECTORS)
using CllVec2 = VecD2;
using CllBits2 = VecU2;
using CllVec4 = VecD4;
using CllBits4 = VecU4;
#define SCORELINK_CLL_VECTORS 1
#endif

template <class T, class B>
[[gnu::always_inline]] inline void cll_exp_inplace(T& x)
{
    fast_exp_inplace<T, B>(x);
}

[[gnu::always_inline]] inline double cll_exp(double x)
{
    return fast_exp(x);
}

}  // namespace scorelink::detail
