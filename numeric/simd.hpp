// Vectors of doubles for the hot loops of the library (GCC vector
// extensions) and the choice of instruction set at run time. A loop is
// written once as a template over the vector type; the baseline version
// uses two lanes (one SSE2 register), the AVX2 version is the same source
// in a function compiled with [[gnu::target("avx2")]] on four lanes, and
// cpu_has_avx2() tells which one the processor can run. Without fused
// multiply-adds (no "fma" target, and -ffp-contract=off for such files)
// both give the same bits.
#pragma once

#include <cstdint>
#include <type_traits>

namespace scorelink::detail {

// Clang defines __GNUC__ too but has no __builtin_shuffle: it takes the
// plain loops.
#if defined(__GNUC__) && !defined(__clang__)
// Two doubles and four, with the 64-bit integers of the same size.
typedef double VecD2 __attribute__((vector_size(16)));
typedef std::uint64_t VecU2 __attribute__((vector_size(16)));
typedef double VecD4 __attribute__((vector_size(32)));
typedef std::uint64_t VecU4 __attribute__((vector_size(32)));
#define SCORELINK_VECTORS 1
#if defined(__x86_64__) || defined(__i386__)
#define SCORELINK_AVX2_DISPATCH 1
#endif
#endif

// Whether the processor runs AVX2 instructions (checked once).
bool cpu_has_avx2();

// Number of doubles in V (1 for a plain double).
template <class V>
inline constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));

// Unaligned loads and stores of a vector.
template <class V>
[[gnu::always_inline]] inline void vec_load(V& v, const double* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void vec_store(double* p, const V& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Whether every lane of a comparison holds.
template <class M>
[[gnu::always_inline]] inline bool all_lanes(const M& m)
{
    if constexpr (std::is_arithmetic_v<M>) {
        return m != 0;
    } else {
        constexpr int L = sizeof(M) / sizeof(m[0]);
        auto all = m[0];
        for (int l = 1; l < L; l++) all &= m[l];
        return all != 0;
    }
}

}  // namespace scorelink::detail
