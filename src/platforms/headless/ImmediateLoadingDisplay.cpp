/*
 * Runs a load synchronously, handing it this object to report progress to.
 */
#include "platforms/headless/ImmediateLoadingDisplay.h"

namespace vantolux {

void ImmediateLoadingDisplay::run(const std::function<void(LoadingProgress& progress)>& load) {
    ++runs_;
    load(*this);
}

} // namespace vantolux
