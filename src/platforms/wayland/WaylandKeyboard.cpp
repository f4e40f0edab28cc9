#include "platforms/wayland/WaylandKeyboard.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include "platforms/linux-desktop/KeyNames.h"

namespace vantolux {

namespace {
// Keymaps are a few tens of kilobytes; anything far bigger is not one.
constexpr uint32_t kLargestKeymap = 16u << 20;
// evdev codes are XKB key codes less 8.
constexpr uint32_t kEvdevOffset = 8;
} // namespace

WaylandKeyboard::WaylandKeyboard() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

WaylandKeyboard::~WaylandKeyboard() {
    dropKeymap();
    if (context_) xkb_context_unref(context_);
}

void WaylandKeyboard::dropKeymap() {
    if (state_) xkb_state_unref(state_);
    state_ = nullptr;
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = nullptr;
}

bool WaylandKeyboard::loadKeymap(uint32_t format, int fd, uint32_t size) {
    dropKeymap();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !context_ || size == 0 || size > kLargestKeymap) {
        close(fd);
        return false;
    }
    // A size past the file's end would map pages that raise SIGBUS when
    // read: the file must hold what the compositor says it sent. (A file
    // larger than the size is read only as far as the size.)
    struct stat file {};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || uint64_t(file.st_size) < size) {
        close(fd);
        return false;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return false;
    // The text may end with its terminating zero or not: the length decides.
    const char* chars = static_cast<const char*>(text);
    size_t length = size;
    while (length > 0 && chars[length - 1] == '\0') --length;
    keymap_ = xkb_keymap_new_from_buffer(context_, chars, length, XKB_KEYMAP_FORMAT_TEXT_V1,
                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap_) state_ = xkb_state_new(keymap_);
    if (!state_) dropKeymap();
    return state_ != nullptr;
}

void WaylandKeyboard::setModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

uint32_t WaylandKeyboard::virtualKey(uint32_t evdevKey) const {
    if (!state_) return 0;
    // XKB's key symbols are X's: one table serves both platforms.
    return virtualKeyOf(xkb_state_key_get_one_sym(state_, evdevKey + kEvdevOffset));
}

} // namespace vantolux
