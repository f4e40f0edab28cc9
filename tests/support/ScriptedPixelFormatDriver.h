#pragma once
// A pixel-format driver and GL loader that play a script instead of a
// graphics driver, for the context logic: which formats exist, which calls
// fail, which extensions the "context" offers. Both record what they were asked.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "seams/GLLoader.h"
#include "seams/PixelFormatDriver.h"
#include "platforms/headless/RecordingMessageBox.h"
#include "settings/SettingsNode.h"
#include "support/TestSupport.h"

namespace vantolux::test {

// A format description; the flags default to a double-buffered window format
// of an installable client driver.
PixelFormatDescriptor pixelFormat(uint8_t colourBits, uint8_t alphaBits, uint8_t depthBits, uint8_t stencilBits,
                                  uint32_t extraFlags = 0);

class ScriptedPixelFormatDriver : public PixelFormatDriver {
public:
    // Format n is formats[n - 1]. Choosing picks the first format with at
    // least the requested colour, alpha, depth and stencil bits.
    std::vector<PixelFormatDescriptor> formats;
    bool windowHasDevice = true;
    bool describeFails = false;
    bool setFails = false;
    bool createContextFails = false;

    // Every call in order, e.g. "choose 32/8/24/8", "describe 1", "makeCurrent".
    std::vector<std::string> calls;
    // The request of every choose call.
    std::vector<PixelFormatDescriptor> requests;

    uintptr_t currentContext() const { return current_; }

    uintptr_t deviceForWindow(uintptr_t window) override;
    int choosePixelFormat(uintptr_t device, const PixelFormatDescriptor& request) override;
    bool describePixelFormat(uintptr_t device, int format, PixelFormatDescriptor& described) override;
    bool setPixelFormat(uintptr_t device, int format, const PixelFormatDescriptor& described) override;
    uintptr_t createContext(uintptr_t device) override;
    bool makeCurrent(uintptr_t device, uintptr_t context) override;
    void makeNoneCurrent() override;
    void deleteContext(uintptr_t context) override;
    void releaseDevice(uintptr_t window, uintptr_t device) override;

private:
    uintptr_t lastContext_ = 0;
    uintptr_t current_ = 0;
};

// Offers the scripted extension string while the driver has a context
// current (none otherwise, as a real context would), and resolves every entry
// point except the missing ones to a function that must never be called.
class ScriptedGLLoader : public GLLoader {
public:
    explicit ScriptedGLLoader(const ScriptedPixelFormatDriver& driver) : driver_(driver) {}

    std::string extensions;
    std::set<std::string> missing;
    // Every entry point asked for, in order.
    std::vector<std::string> requested;

    const char* extensionString() override;
    GLProc getProcAddress(const char* name) override;

private:
    const ScriptedPixelFormatDriver& driver_;
};

// The context logic on the scripted platform, with a settings tree and a log
// capture of its own. Starts from the request of a new process and leaves
// OpenGL finalised, unplugged and back at that request.
struct ScriptedPlatform {
    ScriptedPlatform();
    ~ScriptedPlatform();
    ScriptedPlatform(const ScriptedPlatform&) = delete;
    ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

    static constexpr uintptr_t kWindow = 7;

    LogCapture log;
    ScriptedPixelFormatDriver driver;
    ScriptedGLLoader loader{driver};
    RecordingMessageBox messageBox;
    SettingsNode settings;
};

} // namespace vantolux::test
