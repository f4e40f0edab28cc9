#include "shell/BareRuntime.h"

#include "base/Log.h"
#include "seams/MessageBoxSeam.h"
#include "seams/RegistryStore.h"

namespace vantolux {

namespace {

constexpr const char* kCaption = "Vantolux";

bool toldBefore(RegistryStore& registry) {
    const RegistryStore::Key key = registry.openKey(RegistryStore::kCurrentUser, kProgramKey);
    if (key == 0) return false;
    RegistryValue value;
    const bool told = registry.queryValue(key, kBareRuntimeToldValue, value) && value.type == kRegDword &&
                      value.data.size() == 4 && value.data != std::string(4, '\0');
    registry.closeKey(key);
    return told;
}

void noteTold(RegistryStore& registry) {
    const RegistryStore::Key key = registry.createKey(RegistryStore::kCurrentUser, kProgramKey, "NONE");
    if (key == 0) {
        Log::message("Could not note in the settings that the user was told about the bare runtime");
        return;
    }
    registry.setValue(key, kBareRuntimeToldValue, {kRegDword, std::string("\x01\0\0\0", 4)});
    registry.closeKey(key);
}

} // namespace

std::string bareRuntimeMessage() {
    return "This is the Vantolux runtime, not a screen saver: it has no scene of its own to show.\n\n"
           "To make a screen saver, right-click a 3D model (.glb or .gltf) and choose \"Make a screen saver\", "
           "or drop the model onto vantolux-pack. Then pick the new screen saver in Screen Saver Settings.\n\n"
           "This message is shown once. If the runtime stays chosen as the screen saver, it will simply close "
           "each time.";
}

void tellBareRuntime(RegistryStore& registry, MessageBoxSeam& messageBox, bool whenToldBefore) {
    if (!whenToldBefore && toldBefore(registry)) {
        Log::message("The bare runtime was started as a screen saver; it has no scene, so it ends at once");
        return;
    }
    Log::message("The bare runtime was started as a screen saver; telling the user how to make one");
    noteTold(registry);
    messageBox.show(bareRuntimeMessage().c_str(), kCaption);
}

} // namespace vantolux
