// Beta-binomial presmoothing.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {
}  // namespace scorelink
