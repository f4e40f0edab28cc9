/*
 * Prints each message to standard error, caption first, and stores copies of both strings.
 */
#include "platforms/headless/RecordingMessageBox.h"

#include <cstdio>

namespace vantolux {

void RecordingMessageBox::show(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    shown_.push_back({text, caption});
}

} // namespace vantolux
