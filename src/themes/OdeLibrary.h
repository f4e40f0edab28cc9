#pragma once
#include <ode/common.h>

#include "scene/Types.h"

namespace vantolux {

// Initialises ODE once per process (its initialisation is not safe to run
// twice) and gives the calling thread ODE's per-thread data. Call before any
// other ODE call on a thread; further calls cost a flag test.
void ensureOdeReady();

// An ODE vector (position, velocity) in the program's single precision.
inline Vec3 toVec3(const dReal* v) { return Vec3{float(v[0]), float(v[1]), float(v[2])}; }

} // namespace vantolux
