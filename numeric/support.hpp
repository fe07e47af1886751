// The numerical toolkit's internal API for the other rooms of the library.
// Include it as "numeric/support.hpp".
#pragma once

#include "scorelink/numeric.hpp"

namespace scorelink::detail {

// The one ending of the toolkit: the first line, the printf-style middle
// part given by the caller, the last line, exit status 1.
[[noreturn]] void mv_error_exit(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace scorelink::detail
