/*
 * Builds one generator per thread on first use, so drawing numbers takes no lock.
 */
#include "themes/Random.h"

namespace vantolux {

RandomGenerator& threadRandom() {
    thread_local RandomGenerator generator;
    return generator;
}

} // namespace vantolux
