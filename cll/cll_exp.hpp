// An exponential for loops over arrays: branch-free straight-line
// arithmetic, accurate to about one ulp, written once for a double and for
// a vector of doubles (GCC vector extension) with the same operations in
// the same order, so both give the same bits.
#pragma once

#include <bit>
#include <cstdint>

namespace scorelink::detail {

#if defined(__GNUC__)
// Two doubles (one SSE2 register) and four (one AVX register), with the
// 64-bit integers of the same size.
typedef double CllVec2 __attribute__((vector_size(16)));
typedef std::uint64_t CllBits2 __attribute__((vector_size(16)));
typedef double CllVec4 __attribute__((vector_size(32)));
typedef std::uint64_t CllBits4 __attribute__((vector_size(32)));
#define SCORELINK_CLL_VECTORS 1
#endif

// x := exp(x) for T = double (B = std::uint64_t) or a vector T of doubles
// with B its vector of 64-bit integers, for every x: 0 below about -745.13, +inf above about
// 709.78, NaN for NaN; subnormal results are rounded once.
//
// x = k ln 2 + r with k = nearest integer of x/ln 2 and |r| <= ln 2 / 2
// (+ rounding); ln 2 is split so that k ln2_hi is exact for |k| < 2^11.
// exp(r) is its Taylor polynomial of degree 13 (truncation below 4e-18
// relative), and 2^k is put in as two powers of two built from exponent
// bits, so that k from -1077 to 1077 stays in the normal range of each
// factor. Rounding to an integer uses the 1.5 * 2^52 shift, which also
// leaves k in the low bits of the sum; no conversion from double to
// integer is needed (none is defined for NaN). __builtin_bit_cast rather
// than std::bit_cast: no function returns a vector (whose passing would
// depend on the instruction set).
template <class T, class B>
[[gnu::always_inline]] inline void cll_exp_inplace(T& x)
{
    constexpr double kLog2e = 0x1.71547652b82fep+0;
    constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
    constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
    constexpr double kShift = 0x1.8p52;
    constexpr std::uint64_t kShiftBits = 0x4338000000000000u;
    constexpr std::uint64_t kSignBit = 0x8000000000000000u;
    // |x| above kLimit is brought to kLimit: exp(-kLimit) rounds to 0, and
    // exp(kLimit) overflows to +inf in the last multiplication. This is the
    // only choice, made on the input, so that the arithmetic after it runs
    // unconditionally. A comparison with NaN is false: NaN passes through.
    constexpr double kLimit = 746.0;
    constexpr std::uint64_t kLimitBits = 0x4087500000000000u;
    static_assert(std::bit_cast<std::uint64_t>(kLimit) == kLimitBits);
    static_assert(std::bit_cast<std::uint64_t>(kShift) == kShiftBits);
    const B xb = __builtin_bit_cast(B, x);
    const T ax = __builtin_bit_cast(T, xb & ~kSignBit);
    const T limited = __builtin_bit_cast(T, (xb & kSignBit) | kLimitBits);
    x = ax > kLimit ? limited : x;

    const T t = x * kLog2e + kShift;
    const T k = t - kShift;
    const T r = (x - k * kLn2Hi) - k * kLn2Lo;

    constexpr double c2 = 1.0 / 2.0, c3 = 1.0 / 6.0, c4 = 1.0 / 24.0, c5 = 1.0 / 120.0,
                     c6 = 1.0 / 720.0, c7 = 1.0 / 5040.0, c8 = 1.0 / 40320.0,
                     c9 = 1.0 / 362880.0, c10 = 1.0 / 3628800.0, c11 = 1.0 / 39916800.0,
                     c12 = 1.0 / 479001600.0, c13 = 1.0 / 6227020800.0;
    // exp(r) - 1 - r = r^2 (c2 + c3 r + ... + c13 r^11), evaluated in two
    // halves (Estrin) to shorten the chain of dependent operations.
    const T r2 = r * r;
    const T r4 = r2 * r2;
    const T lo = ((c2 + c3 * r) + r2 * (c4 + c5 * r)) + r4 * (c6 + c7 * r);
    const T hi = ((c8 + c9 * r) + r2 * (c10 + c11 * r)) + r4 * (c12 + c13 * r);
    const T p = 1.0 + (r + r2 * (lo + (r4 * r2) * hi));

    // k = k1 + k2 with k1 the nearest integer of k/2 (again by the shift).
    const T t1 = k * 0.5 + kShift;
    const T k1 = t1 - kShift;
    const T t2 = (k - k1) + kShift;
    const B e1 = __builtin_bit_cast(B, t1) - (kShiftBits - 1023u);
    const B e2 = __builtin_bit_cast(B, t2) - (kShiftBits - 1023u);
    x = (p * __builtin_bit_cast(T, e1 << 52)) * __builtin_bit_cast(T, e2 << 52);
}

[[gnu::always_inline]] inline double cll_exp(double x)
{
    cll_exp_inplace<double, std::uint64_t>(x);
    return x;
}

}  // namespace scorelink::detail
