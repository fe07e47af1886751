// An exponential written for loops over arrays: branch-free straight-line
// arithmetic that GCC turns into vector code, accurate to about one ulp.
#pragma once

#include <bit>
#include <cstdint>

namespace scorelink::detail {

// exp(x) for every double x: 0 below about -745.1, +inf above about
// 709.78, NaN for NaN; subnormal results are rounded once.
//
// x = k ln 2 + r with k = nearest integer of x/ln 2 and |r| <= ln 2 / 2
// (+ rounding); ln 2 is split so that k ln2_hi is exact for |k| < 2^11.
// exp(r) is its Taylor polynomial of degree 13 (truncation below 4e-18
// relative), and 2^k is put in as two powers of two built from exponent
// bits so that k from -1077 to 1077 stays in the normal range of each
// factor. Rounding to an integer uses the 1.5 * 2^52 shift, which also
// leaves k in the low bits of the sum; no conversion from double to
// integer is needed (none is defined for NaN).
[[gnu::always_inline]] inline double cll_exp(double x)
{
    constexpr double kLog2e = 0x1.71547652b82fep+0;
    constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
    constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
    constexpr double kShift = 0x1.8p52;
    // |x| above kLimit is brought to kLimit: exp(-kLimit) rounds to 0 and
    // exp(kLimit) overflows to +inf in the last multiplication, and k stays
    // within -1077..1077. One choice on the input only, with the arithmetic
    // after it unconditional, so that loops over this function vectorise.
    // A comparison with NaN is false, so NaN passes through.
    constexpr double kLimit = 746.0;
    x = __builtin_fabs(x) > kLimit ? __builtin_copysign(kLimit, x) : x;
    const double t = x * kLog2e + kShift;
    const double k = t - kShift;
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;

    constexpr double c2 = 1.0 / 2.0, c3 = 1.0 / 6.0, c4 = 1.0 / 24.0, c5 = 1.0 / 120.0,
                     c6 = 1.0 / 720.0, c7 = 1.0 / 5040.0, c8 = 1.0 / 40320.0,
                     c9 = 1.0 / 362880.0, c10 = 1.0 / 3628800.0, c11 = 1.0 / 39916800.0,
                     c12 = 1.0 / 479001600.0, c13 = 1.0 / 6227020800.0;
    // exp(r) - 1 - r = r^2 (c2 + c3 r + ... + c13 r^11), evaluated in two
    // halves (Estrin) to shorten the chain of dependent operations.
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double lo = ((c2 + c3 * r) + r2 * (c4 + c5 * r)) + r4 * (c6 + c7 * r);
    const double hi = ((c8 + c9 * r) + r2 * (c10 + c11 * r)) + r4 * (c12 + c13 * r);
    const double p = 1.0 + (r + r2 * (lo + (r4 * r2) * hi));

    // k = k1 + k2 with k1 the nearest integer of k/2 (again by the shift).
    const double t1 = k * 0.5 + kShift;
    const double k1 = t1 - kShift;
    const double t2 = (k - k1) + kShift;
    const std::uint64_t shift_bits = std::bit_cast<std::uint64_t>(kShift);
    const std::uint64_t e1 = std::bit_cast<std::uint64_t>(t1) - shift_bits + 1023u;
    const std::uint64_t e2 = std::bit_cast<std::uint64_t>(t2) - shift_bits + 1023u;
    const double s1 = std::bit_cast<double>(e1 << 52);
    const double s2 = std::bit_cast<double>(e2 << 52);
    return (p * s1) * s2;
}

}  // namespace scorelink::detail
