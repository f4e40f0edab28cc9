#pragma once

namespace vantolux {

// A generic function pointer: loaders hand out entry points in this type and
// callers cast them to the prototype they need.
using GLProc = void (*)();

// Where the context logic learns what the current context offers: the
// extension string and the addresses of extension entry points.
class GLLoader {
public:
    virtual ~GLLoader() = default;
    // The current context's extension string; null without a current context.
    virtual const char* extensionString() = 0;
    // The address of an entry point; null when the driver has none by that name.
    virtual GLProc getProcAddress(const char* name) = 0;
};

} // namespace vantolux
