// The OpenGL driver dialog against the control model and a real (OSMesa)
// context: what it shows of the driver, which switches it offers, and what OK
// and Cancel do to the enabled capabilities and the settings tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/GLExtensions.h"
#include "render/GLHeaders.h"
#include "render/OpenGL.h"
#include "settings/SettingsNode.h"
#include "shell/DialogCommands.h"
#include "shell/OpenGLDriverDialog.h"
#include "base/WindowsMessages.h"
#include "support/DialogModel.h"
#include "support/HeadlessContext.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::DialogModel;

// The tests call openGLDriverDialogProcedure directly with window messages, while DialogModel
// stands in for the controls and a small HeadlessContext supplies a live driver. kWmInitDialog
// fills the model from the driver strings, the supported and enabled flags and the settings tree.
// A test then changes the model as a user would and sends OK or Cancel through press(). The
// outcome is read from the model, OpenGL::enabled() and settingsRoot(). Ticks have to be changed
// after the init message, because that message sets them.
constexpr const char* kDepthSetting = "OpenGL/Driver/TextureColourDepth";

// The table's names carry no GL_ prefix, so "NV_depth_clamp" gives
// "OpenGL/Extensions/NV_depth_clamp".
std::string extensionSetting(const char* name) { return std::string("OpenGL/Extensions/") + name; }

size_t extensionIndex(const char* name) {
    const auto all = glExtensions();
    for (size_t i = 0; i < all.size(); ++i)
        if (std::strcmp(all[i].name, name) == 0) return i;
    // ADD_FAILURE does not stop the test, so the caller carries on with index 0 and the test is
    // still reported as failed.
    ADD_FAILURE() << "no extension " << name;
    return 0;
}

class OpenGLDriverDialog : public ::testing::Test {
protected:
    // Members are built in declaration order, so the capture is already running when the context
    // starts and is still there when the context is destroyed.
    test::LogCapture log;
    test::HeadlessContext context{8, 8};
    DialogModel dialog;

    // A failed assertion here makes gtest skip the test body. The depth goes back to 0 because
    // other tests leave 16, 24 or 32 in settingsRoot(), which the fixture does not create, and
    // CancelChangesNothing expects to find 0.
    void SetUp() override {
        ASSERT_TRUE(context.initialised());
        writeSetting(settingsRoot(), kDepthSetting, 0);
    }

    intptr_t send(uint32_t message, uintptr_t wParam = 0) {
        return openGLDriverDialogProcedure(DialogModel::kHandle, message, wParam, 0);
    }
    // Packs the control id and the click notification into wParam. This does not toggle a tick, so
    // tests set `checked` themselves before pressing OK.
    intptr_t press(int button) { return send(kWmCommand, makeCommandParam(uint32_t(button), kBnClicked)); }
    // Goes from name to table index to control id, so "NV_depth_clamp" ends at control 1019. The
    // reference lets a test change the control in place.
    DialogModel::Control& checkBox(const char* name) {
        return dialog.control(driverDialogCheckBox(extensionIndex(name)));
    }
};

// glGetString can return null, and building a std::string from null is undefined, so null becomes
// an empty string.
std::string glText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

TEST_F(OpenGLDriverDialog, ShowsTheDriverStringsUnchanged) {
    EXPECT_EQ(send(kWmInitDialog), 1);
    EXPECT_EQ(dialog.control(driver_dialog::kVendor).text, glText(GL_VENDOR));
    EXPECT_EQ(dialog.control(driver_dialog::kRenderer).text, glText(GL_RENDERER));
    EXPECT_EQ(dialog.control(driver_dialog::kVersion).text, glText(GL_VERSION));
    EXPECT_EQ(dialog.control(driver_dialog::kExtensionsBox).text, glText(GL_EXTENSIONS));
    // Two empty strings would also compare equal above, so this proves that there was an extension
    // list to show.
    EXPECT_FALSE(dialog.control(driver_dialog::kExtensionsBox).text.empty());
    EXPECT_FALSE(dialog.sawForeignHandle());
}

TEST_F(OpenGLDriverDialog, OffersSupportedExtensionsAndTicksTheEnabledOnes) {
    ASSERT_TRUE(OpenGL::supported().NV_depth_clamp);
    // Makes the supported and enabled flags differ for one extension. A dialog that took its ticks
    // from the supported flags would fail below.
    OpenGL::enabled().NV_depth_clamp = false;  // switched off earlier by the user
    send(kWmInitDialog);
    const auto all = glExtensions();
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        const auto& box = dialog.control(driverDialogCheckBox(i));
        // `flag` is a pointer to a GLCapabilities member, so the same table entry reads both sets:
        // supported decides whether the box can be used, enabled whether it is ticked.
        EXPECT_EQ(box.enabled, OpenGL::supported().*all[i].flag);
        EXPECT_EQ(box.checked, OpenGL::enabled().*all[i].flag);
    }
    EXPECT_TRUE(checkBox("NV_depth_clamp").enabled);
    EXPECT_FALSE(checkBox("NV_depth_clamp").checked);
}

TEST_F(OpenGLDriverDialog, EachExtensionHasItsOwnCheckBox) {
    const auto all = glExtensions();
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(driverDialogCheckBox(i), driverDialogCheckBox(j));
    // Distinct ids alone would not reveal a shifted mapping, so three of them are pinned to their
    // numbers.
    EXPECT_EQ(driverDialogCheckBox(extensionIndex("ARB_multitexture")), 1003);
    EXPECT_EQ(driverDialogCheckBox(extensionIndex("NV_depth_clamp")), 1019);
    EXPECT_EQ(driverDialogCheckBox(extensionIndex("EXT_depth_bounds_test")), 1020);
    // One past the last index gives 0, meaning no check box, and not the next id in the row.
    EXPECT_EQ(driverDialogCheckBox(all.size()), 0);
}

TEST_F(OpenGLDriverDialog, OkStoresEachTickAsTheEnabledFlagAndTheSetting) {
    send(kWmInitDialog);
    checkBox("NV_depth_clamp").checked = false;
    checkBox("ARB_vertex_buffer_object").checked = false;
    EXPECT_EQ(press(kDialogOk), 1);

    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(dialog.endResult(), kDialogOk);
    const auto all = glExtensions();
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        // The tick is read from the model after OK, so a greyed, unticked box is covered too: it
        // must give a false flag and a stored 0.
        const bool ticked = dialog.control(driverDialogCheckBox(i)).checked;
        EXPECT_EQ(OpenGL::enabled().*all[i].flag, ticked);
        EXPECT_EQ(readSetting(settingsRoot(), extensionSetting(all[i].name)), ticked ? 1 : 0);
    }
    // These named checks do not depend on the model. The loop above would still agree if the
    // dialog had reset the ticks itself.
    EXPECT_FALSE(OpenGL::enabled().NV_depth_clamp);
    EXPECT_EQ(readSetting(settingsRoot(), extensionSetting("NV_depth_clamp")), 0);
    EXPECT_EQ(readSetting(settingsRoot(), extensionSetting("ARB_multitexture")), 1);
}

TEST_F(OpenGLDriverDialog, AnUnsupportedExtensionIsGreyedAndStoresZero) {
    // llvmpipe offers no depth-bounds test.
    ASSERT_FALSE(OpenGL::supported().EXT_depth_bounds_test);
    // The stored 1 asks for an extension this driver lacks. The box must still come up unticked,
    // and OK then replaces the 1 with 0.
    writeSetting(settingsRoot(), extensionSetting("EXT_depth_bounds_test"), 1);
    send(kWmInitDialog);
    EXPECT_FALSE(checkBox("EXT_depth_bounds_test").enabled);
    EXPECT_FALSE(checkBox("EXT_depth_bounds_test").checked);
    press(kDialogOk);
    EXPECT_EQ(readSetting(settingsRoot(), extensionSetting("EXT_depth_bounds_test")), 0);
}

TEST_F(OpenGLDriverDialog, CancelChangesNothing) {
    writeSetting(settingsRoot(), extensionSetting("ARB_vertex_buffer_object"), 1);
    const bool wasEnabled = OpenGL::enabled().ARB_vertex_buffer_object;
    send(kWmInitDialog);
    checkBox("ARB_vertex_buffer_object").checked = false;
    dialog.control(driver_dialog::kDriverDefaultDepth).checked = false;
    dialog.control(driver_dialog::k16BitDepth).checked = true;
    EXPECT_EQ(press(kDialogCancel), 1);

    EXPECT_TRUE(dialog.ended());
    // Cancel ends the dialog with 0, whereas OK ends it with kDialogOk. The 1 returned by press()
    // says merely that the message was handled.
    EXPECT_EQ(dialog.endResult(), 0);
    EXPECT_EQ(OpenGL::enabled().ARB_vertex_buffer_object, wasEnabled);
    EXPECT_EQ(readSetting(settingsRoot(), extensionSetting("ARB_vertex_buffer_object")), 1);
    EXPECT_EQ(readSetting(settingsRoot(), kDepthSetting), 0);
}

struct DepthCase {
    int32_t stored;
    int checkedRadio;  // 0: none
};

class TextureColourDepth : public OpenGLDriverDialog, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(TextureColourDepth, SelectsTheStoredDepthAndOkKeepsIt) {
    writeSetting(settingsRoot(), kDepthSetting, GetParam().stored);
    send(kWmInitDialog);
    // With a stored 24, checkedRadio is 0 and equals none of the three ids, so all three buttons
    // are expected to be clear.
    for (int radio : {driver_dialog::kDriverDefaultDepth, driver_dialog::k32BitDepth, driver_dialog::k16BitDepth})
        EXPECT_EQ(dialog.control(radio).checked, radio == GetParam().checkedRadio) << radio;
    // No button was touched, so OK must write back what was stored. For 24 no button is ticked,
    // and the value must stay 24 instead of falling to the driver default.
    press(kDialogOk);
    EXPECT_EQ(readSetting(settingsRoot(), kDepthSetting), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(OpenGLDriverDialog, TextureColourDepth,
                         ::testing::Values(DepthCase{0, driver_dialog::kDriverDefaultDepth},
                                           DepthCase{32, driver_dialog::k32BitDepth},
                                           DepthCase{16, driver_dialog::k16BitDepth},
                                           DepthCase{24, 0}));

struct RadioCase {
    int radio;
    int32_t bits;
};

class ChosenDepth : public OpenGLDriverDialog, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(ChosenDepth, OkWritesTheDepthOfTheSelectedRadioButton) {
    // 24 ticks no radio button, so the one set below is the sole selection. It also differs from
    // the expected 0, 32 and 16, so the test cannot pass unless OK really writes.
    writeSetting(settingsRoot(), kDepthSetting, 24);
    send(kWmInitDialog);
    dialog.control(GetParam().radio).checked = true;
    press(kDialogOk);
    EXPECT_EQ(readSetting(settingsRoot(), kDepthSetting), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(OpenGLDriverDialog, ChosenDepth,
                         ::testing::Values(RadioCase{driver_dialog::kDriverDefaultDepth, 0},
                                           RadioCase{driver_dialog::k32BitDepth, 32},
                                           RadioCase{driver_dialog::k16BitDepth, 16}));

TEST_F(OpenGLDriverDialog, OtherMessagesAndButtonsAreLeftAlone) {
    // 0 tells the caller that the message was not handled.
    EXPECT_EQ(send(kWmMouseMove), 0);
    EXPECT_EQ(send(kWmTimer), 0);
    EXPECT_EQ(press(1003), 1);  // a check box's own click needs no handling
    EXPECT_FALSE(dialog.ended());
}

} // namespace
} // namespace vantolux
