// Index-range allocators. A block holds the elements nl..nh and, when nl is
// above 0, nl unused elements in front, so that the pointer returned (the
// address of element 0) always lies inside the block: no pointer arithmetic
// outside an allocation is needed for any bounds.
#include <cstdlib>

#include "core/support.hpp"
#include "scorelink/core.hpp"

namespace scorelink {
namespace {

// Elements before index 0 that a lower bound above 0 leaves unused; keeping
// them at the front of the block makes the returned pointer point into it.
long pad_of(long nl) { return nl > 0 ? nl : 0; }
long count_of(long nl, long nh) { return nh >= nl ? nh - nl + 1 : 1; }

// Bounds asking for more than the library's largest array, or so far apart
// that their distance overflows, are a failed allocation.
constexpr unsigned long kMaxBytes = detail::kMaxArrayBytes;

// True when a block of pad + (nh - nl + 1) elements of size bytes, times
// rows, would exceed kMaxBytes. The distance is taken in unsigned arithmetic,
// where it cannot overflow.
bool too_large(long nl, long nh, long pad, unsigned long rows, unsigned long size)
{
    const unsigned long limit = kMaxBytes / size;
    const unsigned long distance =
        nh >= nl ? static_cast<unsigned long>(nh) - static_cast<unsigned long>(nl) : 0;
    if (distance >= limit) return true;
    const unsigned long count = distance + 1;
    if (count > limit / rows) return true;
    return static_cast<unsigned long>(pad) > limit - count * rows;
}

template <class T>
T* range_vector(long nl, long nh, const char* message)
{
    if (too_large(nl, nh, pad_of(nl), 1, sizeof(T))) alloc_error(message);
    const long total = pad_of(nl) + count_of(nl, nh);
    T* block = static_cast<T*>(std::malloc(static_cast<std::size_t>(total) * sizeof(T)));
    if (!block) alloc_error(message);
    return block + pad_of(nl) - nl;
}

template <class T>
void release_vector(T* v, long nl)
{
    if (v) std::free(v + nl - pad_of(nl));
}

// Rows of exactly nch - ncl + 1 elements, one after the other in one block.
template <class T>
T** range_matrix(long nrl, long nrh, long ncl, long nch)
{
    if (too_large(nrl, nrh, pad_of(nrl), 1, sizeof(T*)))
        alloc_error("allocation failure 1 in matrix()");
    const long nrow = count_of(nrl, nrh), ncol = count_of(ncl, nch);
    if (too_large(ncl, nch, pad_of(ncl), static_cast<unsigned long>(nrow), sizeof(T)))
        alloc_error("allocation failure 2 in matrix()");
    T** rows = static_cast<T**>(
        std::malloc(static_cast<std::size_t>(pad_of(nrl) + nrow) * sizeof(T*)));
    if (!rows) alloc_error("allocation failure 1 in matrix()");
    T* block = static_cast<T*>(std::malloc(
        static_cast<std::size_t>(pad_of(ncl) + nrow * ncol) * sizeof(T)));
    if (!block) alloc_error("allocation failure 2 in matrix()");
    T** m = rows + pad_of(nrl) - nrl;
    T* first = block + pad_of(ncl);  // element [nrl][ncl]
    for (long r = 0; r < nrow; r++) m[nrl + r] = first + r * ncol - ncl;
    return m;
}

template <class T>
void release_matrix(T** m, long nrl, long ncl)
{
    if (!m) return;
    std::free(m[nrl] + ncl - pad_of(ncl));
    std::free(m + nrl - pad_of(nrl));
}

}  // namespace

char* cvector(long nl, long nh) { return range_vector<char>(nl, nh, "allocation failure in cvector()"); }
float* vector(long nl, long nh) { return range_vector<float>(nl, nh, "allocation failure in vector()"); }
int* ivector(long nl, long nh) { return range_vector<int>(nl, nh, "allocation failure in ivector()"); }
double* dvector(long nl, long nh) { return range_vector<double>(nl, nh, "allocation failure in dvector()"); }

float** matrix(long nrl, long nrh, long ncl, long nch) { return range_matrix<float>(nrl, nrh, ncl, nch); }
double** double_matrix(long nrl, long nrh, long ncl, long nch) { return range_matrix<double>(nrl, nrh, ncl, nch); }
int** int_matrix(long nrl, long nrh, long ncl, long nch) { return range_matrix<int>(nrl, nrh, ncl, nch); }
char** char_matrix(long nrl, long nrh, long ncl, long nch) { return range_matrix<char>(nrl, nrh, ncl, nch); }

void drop_cvector(char* v, long nl, long) { release_vector(v, nl); }
void drop_vector(float* v, long nl, long) { release_vector(v, nl); }
void drop_ivector(int* v, long nl, long) { release_vector(v, nl); }
void drop_dvector(double* v, long nl, long) { release_vector(v, nl); }
void drop_matrix(float** m, long nrl, long, long ncl, long) { release_matrix(m, nrl, ncl); }
void drop_double_matrix(double** m, long nrl, long, long ncl, long) { release_matrix(m, nrl, ncl); }
void drop_int_matrix(int** m, long nrl, long, long ncl, long) { release_matrix(m, nrl, ncl); }
void drop_char_matrix(char** m, long nrl, long, long ncl, long) { release_matrix(m, nrl, ncl); }

}  // namespace scorelink
