#include "support/ScriptedPixelFormatDriver.h"

#include <cstdlib>

#include "render/OpenGL.h"

namespace vantolux::test {
namespace {

constexpr uintptr_t kDevice = 0xDC;
constexpr uintptr_t kFirstContext = 0x100;

std::string bits(const PixelFormatDescriptor& format) {
    return std::to_string(format.colourBits) + "/" + std::to_string(format.alphaBits) + "/" +
           std::to_string(format.depthBits) + "/" + std::to_string(format.stencilBits);
}

bool satisfies(const PixelFormatDescriptor& format, const PixelFormatDescriptor& request) {
    return format.colourBits >= request.colourBits && format.alphaBits >= request.alphaBits &&
           format.depthBits >= request.depthBits && format.stencilBits >= request.stencilBits;
}

// Extension functions are only loaded by the context logic, never called.
void scriptedEntryPoint() { std::abort(); }

} // namespace

PixelFormatDescriptor pixelFormat(uint8_t colourBits, uint8_t alphaBits, uint8_t depthBits, uint8_t stencilBits,
                                  uint32_t extraFlags) {
    PixelFormatDescriptor format;
    format.flags = kPfdDrawToWindow | kPfdSupportOpenGL | kPfdDoubleBuffer | extraFlags;
    format.colourBits = colourBits;
    format.alphaBits = alphaBits;
    format.depthBits = depthBits;
    format.stencilBits = stencilBits;
    return format;
}

uintptr_t ScriptedPixelFormatDriver::deviceForWindow(uintptr_t window) {
    calls.push_back("deviceForWindow " + std::to_string(window));
    return windowHasDevice ? kDevice : 0;
}

int ScriptedPixelFormatDriver::choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) {
    calls.push_back("choose " + bits(request));
    requests.push_back(request);
    if (device != kDevice) return 0;
    for (size_t i = 0; i < formats.size(); ++i)
        if (satisfies(formats[i], request)) return int(i + 1);
    return 0;
}

bool ScriptedPixelFormatDriver::describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) {
    calls.push_back("describe " + std::to_string(format));
    if (describeFails || device != kDevice || format < 1 || size_t(format) > formats.size()) return false;
    described = formats[size_t(format) - 1];
    return true;
}

bool ScriptedPixelFormatDriver::setPixelFormat(uintptr_t, int format, const PixelFormatDescriptor&) {
    calls.push_back("set " + std::to_string(format));
    return !setFails;
}

uintptr_t ScriptedPixelFormatDriver::createContext(uintptr_t) {
    calls.push_back("createContext");
    if (createContextFails) return 0;
    lastContext_ = lastContext_ ? lastContext_ + 1 : kFirstContext;
    return lastContext_;
}

bool ScriptedPixelFormatDriver::makeCurrent(uintptr_t, uintptr_t context) {
    calls.push_back("makeCurrent");
    current_ = context;
    return context != 0;
}

void ScriptedPixelFormatDriver::makeNoneCurrent() {
    calls.push_back("makeNoneCurrent");
    current_ = 0;
}

void ScriptedPixelFormatDriver::deleteContext(uintptr_t context) {
    calls.push_back(context == lastContext_ ? "deleteContext" : "deleteContext of an unknown context");
}

void ScriptedPixelFormatDriver::releaseDevice(uintptr_t window, uintptr_t device) {
    calls.push_back("releaseDevice " + std::to_string(window) + (device == kDevice ? "" : " with a wrong device"));
}

const char* ScriptedGLLoader::extensionString() {
    return driver_.currentContext() ? extensions.c_str() : nullptr;
}

GLProc ScriptedGLLoader::getProcAddress(const char* name) {
    requested.emplace_back(name);
    return missing.count(name) ? nullptr : &scriptedEntryPoint;
}

ScriptedPlatform::ScriptedPlatform() {
    OpenGL::resetRequest();
    OpenGL::setPlatform(&driver, &loader, &messageBox);
    OpenGL::useSettings(&settings);
}

ScriptedPlatform::~ScriptedPlatform() {
    OpenGL::Finalise();
    OpenGL::useSettings(nullptr);
    OpenGL::setPlatform(nullptr, nullptr, nullptr);
    OpenGL::resetRequest();
}

} // namespace vantolux::test
