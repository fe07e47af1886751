// An exponential for loops over arrays: branch-free straight-line
// arithmetic, accurate to about one ulp, written once for a double and for
// a vector of doubles (numeric/simd.hpp) with the same operations in the
// same order, so both give the same bits.
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/simd.hpp"

namespace scorelink::detail {

// x := exp(x) for T = double (B = std::uint64_t) or a vector T of doubles
// with B its vector of 64-bit integers, for every x: 0 below about
// -745.13, +inf above about 709.78, NaN for NaN; subnormal results are
// rounded once.
//
// x is first brought into [-746, 746] (exp(-746) rounds to 0, exp(746)
// overflows to +inf in the last multiplication; NaN stays NaN). Then
// x = k ln 2 + r with k the nearest integer of x/ln 2 and |r| <= ln 2 / 2
// (+ rounding); ln 2 is split so that k ln2_hi is exact for |k| < 2^11.
// exp(r) = 1 + r + r^2 Q(r), Q a polynomial of degree 9 made by
// tests/numeric/fast_exp_coefficients.py (Chebyshev economisation of the
// Taylor series: error below 0.1 ulp). Rounding to an integer uses the
// 1.5 * 2^52 shift, which also leaves k in the low bits of the sum; no
// conversion from double to integer is needed (none is defined for NaN).
// 2^k is put in as two powers of two built from exponent bits,
// 2^(k1) 2^(k - k1) with k1 = floor((k + 2048)/2) - 1024, so that each
// factor stays in the normal range for |k| <= 1077 and a subnormal result
// is rounded only in the last multiplication.
// __builtin_bit_cast rather than std::bit_cast: no function returns a
// vector (whose passing would depend on the instruction set).
template <class T, class B>
[[gnu::always_inline]] inline void fast_exp_inplace(T& x)
{
    constexpr double kLog2e = 0x1.71547652b82fep+0;
    constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
    constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
    constexpr double kShift = 0x1.8p52;
    constexpr std::uint64_t kShiftBits = 0x4338000000000000u;
    static_assert(std::bit_cast<std::uint64_t>(kShift) == kShiftBits);
    constexpr double kLimit = 746.0;

    // max and min written so that NaN passes (the comparisons are false).
    const T zero{};
    const T lowest = zero - kLimit, highest = zero + kLimit;
    x = lowest > x ? lowest : x;
    x = highest < x ? highest : x;

    const T t = x * kLog2e + kShift;
    const T k = t - kShift;
    const T r = (x - k * kLn2Hi) - k * kLn2Lo;

    constexpr double c2 = 0x1.0000000000001p-1, c3 = 0x1.5555555555557p-3,
                     c4 = 0x1.5555555553d2bp-5, c5 = 0x1.11111111100b6p-7,
                     c6 = 0x1.6c16c178a1c27p-10, c7 = 0x1.a01a01abfcb4fp-13,
                     c8 = 0x1.a019b8b843bafp-16, c9 = 0x1.71de01f008d38p-19,
                     c10 = 0x1.2891ea1f3dfc8p-22, c11 = 0x1.af4e71a5813d4p-26;
    // Q in pairs (Estrin's scheme) for a short chain of dependent operations.
    const T r2 = r * r;
    const T r4 = r2 * r2;
    const T q01 = (c2 + c3 * r) + r2 * (c4 + c5 * r);
    const T q23 = (c6 + c7 * r) + r2 * (c8 + c9 * r);
    const T q = (q01 + r4 * q23) + (r4 * r4) * (c10 + c11 * r);
    const T p = 1.0 + (r + r2 * q);

    // kk = k + 2048 from the low bits of t; k1 + 1023 = floor(kk/2) - 1 and
    // (k - k1) + 1023 = kk - floor(kk/2) - 1.
    const B kk = __builtin_bit_cast(B, t) - (kShiftBits - 2048u);
    const B h = kk >> 1;
    const B e1 = h - 1u;
    const B e2 = kk - h - 1u;
    x = (p * __builtin_bit_cast(T, e1 << 52)) * __builtin_bit_cast(T, e2 << 52);
}

[[gnu::always_inline]] inline double fast_exp(double x)
{
    fast_exp_inplace<double, std::uint64_t>(x);
    return x;
}

}  // namespace scorelink::detail
