// Common-item non-equivalent groups equating and its reports.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {
}  // namespace scorelink
