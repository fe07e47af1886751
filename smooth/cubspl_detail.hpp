// The ending of the spline numerics.
#pragma once

namespace scorelink::detail {

// Writes the printf-style message to standard output and ends the program
// with exit status -1.
[[noreturn]] void spline_exit(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace scorelink::detail
