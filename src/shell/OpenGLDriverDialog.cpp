#include "shell/OpenGLDriverDialog.h"

#include <array>
#include <string>

#include "seams/DialogSeam.h"
#include "render/GLExtensions.h"
#include "render/GLHeaders.h"
#include "settings/SettingsNode.h"
#include "shell/DialogCommands.h"
#include "base/WindowsMessages.h"

namespace vantolux {
namespace {

// Paired with glExtensions() by position; the dialog's OK walks the
// extensions in this order.
constexpr std::array<int, 16> kCheckBoxes = {1003, 1014, 1004, 1005, 1007, 1011, 1013, 1008,
                                             1018, 1010, 1006, 1012, 1020, 1017, 1016, 1019};

constexpr const char* kTextureColourDepth = "OpenGL/Driver/TextureColourDepth";

struct DepthChoice {
    int radio;
    int32_t bits;
};
constexpr DepthChoice kDepthChoices[] = {
    {driver_dialog::kDriverDefaultDepth, 0},
    {driver_dialog::k32BitDepth, 32},
    {driver_dialog::k16BitDepth, 16},
};

std::string glText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

void initialise(DialogSeam& controls, uintptr_t dialog) {
    controls.setItemText(dialog, driver_dialog::kExtensionsBox, glText(GL_EXTENSIONS));
    controls.setItemText(dialog, driver_dialog::kRenderer, glText(GL_RENDERER));
    controls.setItemText(dialog, driver_dialog::kVersion, glText(GL_VERSION));
    controls.setItemText(dialog, driver_dialog::kVendor, glText(GL_VENDOR));

    const auto extensions = glExtensions();
    const GLCapabilities& supported = OpenGL::supported();
    const GLCapabilities& enabled = OpenGL::enabled();
    for (size_t i = 0; i < extensions.size(); ++i) {
        controls.enableItem(dialog, kCheckBoxes[i], supported.*extensions[i].flag);
        controls.setCheck(dialog, kCheckBoxes[i], enabled.*extensions[i].flag);
    }

    // A depth the dialog does not offer (24, say) selects no radio button,
    // and OK then leaves the setting alone.
    const int32_t depth = readSetting(settingsRoot(), kTextureColourDepth);
    for (const DepthChoice& choice : kDepthChoices)
        controls.setCheck(dialog, choice.radio, choice.bits == depth);
}

void accept(DialogSeam& controls, uintptr_t dialog) {
    SettingsNode& root = settingsRoot();
    const auto extensions = glExtensions();
    GLCapabilities& enabled = OpenGL::enabled();
    for (size_t i = 0; i < extensions.size(); ++i) {
        const bool ticked = (controls.buttonState(dialog, kCheckBoxes[i]) & kBstChecked) != 0;
        enabled.*extensions[i].flag = ticked;
        writeSetting(root, std::string("OpenGL/Extensions/") + extensions[i].name, ticked ? 1 : 0);
    }
    for (const DepthChoice& choice : kDepthChoices) {
        if (controls.buttonState(dialog, choice.radio) & kBstChecked) {
            writeSetting(root, kTextureColourDepth, choice.bits);
            break;
        }
    }
    controls.endDialog(dialog, kDialogOk);
}

} // namespace

int driverDialogCheckBox(size_t extensionIndex) {
    return extensionIndex < kCheckBoxes.size() ? kCheckBoxes[extensionIndex] : 0;
}

intptr_t openGLDriverDialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message != kWmInitDialog && message != kWmCommand) return 0;
    DialogSeam* controls = installedDialogSeam();
    if (!controls) return 1;
    const int control = int(commandControl(wParam));
    if (message == kWmInitDialog) {
        initialise(*controls, dialog);
    } else if (control == kDialogOk) {
        accept(*controls, dialog);
    } else if (control == kDialogCancel) {
        controls->endDialog(dialog, 0);
    }
    return 1;
}

} // namespace vantolux
