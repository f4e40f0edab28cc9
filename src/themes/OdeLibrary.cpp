#include "themes/OdeLibrary.h"

#include <mutex>

#include <ode/ode.h>

namespace vantolux {

void ensureOdeReady() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { dInitODE2(0); });
    // The theme is constructed on the loader thread but simulated on the
    // window's thread, so each thread that steps a world needs its own data.
    thread_local bool threadReady = false;
    if (!threadReady) threadReady = dAllocateODEDataForThread(dAllocateMaskAll) != 0;
}

} // namespace vantolux
