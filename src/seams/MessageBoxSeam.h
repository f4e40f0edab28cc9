#pragma once

namespace vantolux {

// The one dialog the program shows for an error: a box with an OK button and
// no owner window. It returns once the user has dismissed it.
class MessageBoxSeam {
public:
    virtual ~MessageBoxSeam() = default;
    virtual void show(const char* text, const char* caption) = 0;
};

} // namespace vantolux
