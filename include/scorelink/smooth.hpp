// Presmoothing, equating with presmoothed distributions and cubic-spline
// postsmoothing.
#pragma once

#include "scorelink/smooth/betabin.hpp"
#include "scorelink/smooth/cubspl.hpp"
#include "scorelink/smooth/loglinear.hpp"
#include "scorelink/smooth/presmoothed.hpp"
