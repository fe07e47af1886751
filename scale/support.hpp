// The scale room's internal API for the other rooms of the library. Include
// it as "scale/support.hpp".
#pragma once

namespace scorelink::detail {

// A scale score rounded to a multiple of p (the integer part, toward zero,
// of u / p + 0.5, times p), then raised to ss_low or lowered to ss_high when
// it lies outside them.
double round_scale_score(double u, double p, int ss_low, int ss_high);

}  // namespace scorelink::detail
