#pragma once
#include <cstdint>
#include <memory>

#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace vantolux {

// What the screen saver does with the scene. The rest of the program reaches
// the one theme only through this interface, in this slot order.
class Theme {
public:
    virtual void initialise() = 0;
    virtual void finalise() = 0;
    virtual void update() = 0;
    virtual void frame() = 0;
    // Messages of the theme's configuration dialog, with the Windows numeric
    // message values as plain data.
    virtual int dialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual uint16_t dialogTemplate() = 0;
    virtual int32_t previewHeight() = 0;
    virtual int32_t previewWidth() = 0;
    virtual int32_t previewLeft() = 0;
    virtual int32_t previewTop() = 0;
    virtual void writeSelector(OutputStream& stream) = 0;
    virtual void readData(InputStream& stream) = 0;

    // Owned through the current-theme pointer; the interface itself has no
    // virtual destructor, so deletion goes through the concrete type's deleter.
protected:
    ~Theme() = default;
};

enum ThemeSelector : uint32_t { kThemeDynamics = 0, kThemeMovie = 1, kThemeLogo = 2 };

// The current theme, or null.
Theme* currentTheme();

// Reads the selector, releases any current theme (without finalising it),
// constructs the selected one (which writes its setting defaults) and lets it
// read its own data. An unknown selector leaves no current theme.
void readTheme(uint32_t selector, InputStream& stream);
void readThemeSelector(InputStream& stream);

// Releases the current theme (end of process, tests).
void releaseTheme();

} // namespace vantolux
