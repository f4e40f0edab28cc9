// The one theme of the program, made from the package's theme selector.
#include <memory>

#include "io/StreamFields.h"
#include "themes/Theme.h"
#include "themes/Theme_Dynamics.h"
#include "themes/Theme_Logo.h"
#include "themes/Theme_Movie.h"

namespace vantolux {

namespace {

// Theme has no virtual destructor, so each object is deleted as the type it
// was made as.
using OwnedTheme = std::unique_ptr<Theme, void (*)(Theme*)>;

template <class Concrete>
void deleteAs(Theme* theme) {
    delete static_cast<Concrete*>(theme);
}

template <class Concrete>
OwnedTheme makeTheme() {
    return OwnedTheme(new Concrete(), &deleteAs<Concrete>);
}

OwnedTheme& ownedTheme() {
    static OwnedTheme theme(nullptr, nullptr);
    return theme;
}

} // namespace

Theme* currentTheme() { return ownedTheme().get(); }

void releaseTheme() { ownedTheme().reset(); }

void readTheme(uint32_t selector, InputStream& stream) {
    OwnedTheme& theme = ownedTheme();
    // The old theme goes without finalise, before the new one writes its defaults.
    theme.reset();
    switch (selector) {
    case kThemeDynamics:
        theme = makeTheme<Theme_Dynamics>();
        break;
    case kThemeMovie:
        theme = makeTheme<Theme_Movie>();
        break;
    case kThemeLogo:
        theme = makeTheme<Theme_Logo>();
        break;
    default:
        return;  // an unknown selector leaves no theme
    }
    theme->readData(stream);
}

void readThemeSelector(InputStream& stream) {
    const uint32_t selector = readU32(stream);
    readTheme(selector, stream);
}

} // namespace vantolux
