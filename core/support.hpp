// The foundations' internal API for the other rooms of the library: helpers
// that every subsystem shares but that are not part of the calling
// programs' API. Include it as "core/support.hpp"; it brings the readers'
// line splitter of core/line_fields.hpp with it.
#pragma once

#include <cstdio>
#include <vector>

#include "core/line_fields.hpp"
#include "scorelink/core.hpp"

namespace scorelink::detail {

// ---------------------------------------------------------------------------
// Endings and report helpers
// ---------------------------------------------------------------------------

// fatal_exit with a printf-style message.
[[noreturn]] void fatal_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes count copies of c (a rule of dashes or asterisks, blanks for indentation).
void print_chars(std::FILE* fp, char c, int count);

// ---------------------------------------------------------------------------
// Frequency records
// ---------------------------------------------------------------------------

// Sizes the arrays of one frequency margin to ncat locations.
void size_margin(int ncat, std::vector<int>& fd, std::vector<double>& dfd,
                 std::vector<int>& cumfd, std::vector<double>& rfd, std::vector<double>& crfd,
                 std::vector<double>& prd);

// Completes a frequency margin from fd and the divisor total: cumulative
// frequencies, relative and cumulative relative frequencies, percentile ranks,
// frequencies as doubles and moments. Returns the total freq_moments counted.
int complete_margin(double min, double max, double inc, const std::vector<int>& fd,
                    double total, std::vector<double>& dfd, std::vector<int>& cumfd,
                    std::vector<double>& rfd, std::vector<double>& crfd,
                    std::vector<double>& prd, double* mts);

// The scores of the lowest and highest locations with a non-zero frequency;
// 10000 and -10000 when every frequency is 0.
void occupied_range(const std::vector<int>& fd, double min, double inc, double* lo, double* hi);

}  // namespace scorelink::detail
