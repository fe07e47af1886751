// Equipercentile equating with presmoothed distributions.
#pragma once

#include "scorelink/core.hpp"

namespace scorelink {
}  // namespace scorelink
