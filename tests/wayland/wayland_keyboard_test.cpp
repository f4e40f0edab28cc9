// The seat's keyboard: evdev key codes through the keymap the compositor
// sends become the virtual-key codes the tools answer, as the layout says.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string>

#include "platforms/wayland/WaylandKeyboard.h"

namespace vantolux {
namespace {

// The keymap of a layout as a compositor sends it: its text in a file.
std::string keymapText(const char* layout) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string text;
    if (keymap) {
        char* chars = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        text = chars;
        std::free(chars);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}

int fileWith(const std::string& text) {
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text.c_str(), text.size() + 1) != ssize_t(text.size() + 1)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool load(WaylandKeyboard& keyboard, const std::string& text) {
    const int fd = fileWith(text);
    return fd >= 0 && keyboard.loadKeymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(text.size() + 1));
}

struct KeyCase {
    const char* layout;
    uint32_t evdevKey;
    uint32_t virtualKey;
};

TEST(WaylandKeyboardTest, KeysBecomeTheVirtualKeysOfTheirSymbolsInTheLayout) {
    const KeyCase cases[] = {
        {"us", KEY_SPACE, 0x20}, {"us", KEY_LEFT, 0x25}, {"us", KEY_RIGHT, 0x27}, {"us", KEY_ESC, 0x1B},
        {"us", KEY_C, 'C'},      {"us", KEY_F, 'F'},     {"us", KEY_T, 'T'},      {"us", KEY_S, 'S'},
        {"us", KEY_R, 'R'},      {"us", KEY_Q, 'Q'},     {"us", KEY_LEFTCTRL, 0},
        // On a French keyboard the key where the US one has Q says A.
        {"fr", KEY_Q, 'A'},      {"fr", KEY_A, 'Q'},
    };
    for (const KeyCase& c : cases) {
        WaylandKeyboard keyboard;
        ASSERT_TRUE(load(keyboard, keymapText(c.layout))) << c.layout;
        EXPECT_EQ(keyboard.virtualKey(c.evdevKey), c.virtualKey) << c.layout << " key " << c.evdevKey;
    }
}

TEST(WaylandKeyboardTest, ShiftedLettersAreTheSameKeys) {
    WaylandKeyboard keyboard;
    ASSERT_TRUE(load(keyboard, keymapText("us")));
    keyboard.setModifiers(1, 0, 0, 0);  // Shift, the keymap's first modifier
    EXPECT_EQ(keyboard.virtualKey(KEY_Q), uint32_t('Q'));
}

TEST(WaylandKeyboardTest, AKeymapThatIsNoneLeavesKeysWithoutCodes) {
    WaylandKeyboard keyboard;
    EXPECT_EQ(keyboard.virtualKey(KEY_Q), 0u) << "before any keymap";
    EXPECT_FALSE(load(keyboard, "xkb_keymap { this is not a keymap"));
    EXPECT_EQ(keyboard.virtualKey(KEY_Q), 0u);
    // A format this does not read, and an empty one.
    EXPECT_FALSE(keyboard.loadKeymap(WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, fileWith("x"), 2));
    EXPECT_FALSE(keyboard.loadKeymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fileWith(""), 0));
    // A good keymap after a bad one works.
    EXPECT_TRUE(load(keyboard, keymapText("us")));
    EXPECT_EQ(keyboard.virtualKey(KEY_Q), uint32_t('Q'));
}

TEST(WaylandKeyboardTest, ASizeLargerThanTheFileIsRefusedWithoutReadingPastIt) {
    // Reading the mapped pages past a file's end raises SIGBUS; sizes that
    // reach the next page and beyond must not be read at all.
    const std::string text = keymapText("us");
    const uint32_t pastEnd[] = {uint32_t(text.size() + 2), uint32_t(text.size() + 1 + 4096),
                                uint32_t(text.size() + 1 + (1u << 20))};
    for (const uint32_t size : pastEnd) {
        WaylandKeyboard keyboard;
        const int fd = fileWith(text);
        ASSERT_GE(fd, 0);
        EXPECT_FALSE(keyboard.loadKeymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size)) << size;
        EXPECT_EQ(keyboard.virtualKey(KEY_Q), 0u);
    }
    // A pipe is no file to map.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    WaylandKeyboard keyboard;
    EXPECT_FALSE(keyboard.loadKeymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, pipeEnds[0], 4096));
    close(pipeEnds[1]);
}

} // namespace
} // namespace vantolux
