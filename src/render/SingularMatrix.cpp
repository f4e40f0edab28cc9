/*
 * Keeps one list, shared by all callers, of the object addresses already reported in the current
 * frame, and answers by searching it.
 */
#include "render/SingularMatrix.h"

#include <algorithm>
#include <vector>

namespace vantolux {

namespace {

struct SingularReports {
    uint32_t frame = 0xFFFFFFFFu;
    std::vector<const void*> objects;  // storage kept from frame to frame
};

} // namespace

bool firstSingularInFrame(const void* object, uint32_t frame) {
    static SingularReports reports;
    // Any different number, even a lower one, starts the list afresh, so an object reported before
    // counts as new again.
    if (frame != reports.frame) {
        reports.frame = frame;
        reports.objects.clear();
    }
    if (std::find(reports.objects.begin(), reports.objects.end(), object) != reports.objects.end()) return false;
    reports.objects.push_back(object);
    return true;
}

} // namespace vantolux
