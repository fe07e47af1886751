// scorelink: test equating and linking. One header for the whole library.
#pragma once

#include "scorelink/core.hpp"
#include "scorelink/numeric.hpp"
#include "scorelink/equate.hpp"
#include "scorelink/scale.hpp"
#include "scorelink/smooth.hpp"
#include "scorelink/boot.hpp"
#include "scorelink/cll.hpp"
#include "scorelink/kernel.hpp"
#include "scorelink/irt.hpp"
