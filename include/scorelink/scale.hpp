// Raw-to-scale conversion and equated scale scores.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {
}  // namespace scorelink
