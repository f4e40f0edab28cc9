/*
 * Reads a dialog resource out of a program file and walks its extended template into a list of
 * controls with style, place, id, class and text. The records vary in length, so one cursor moves
 * through header, menu, class, caption, font and controls in stored order, and each step starts
 * where the last ended. The raw bytes are kept too, so a caller can create the same dialog from
 * them.
 */
#include "dialog_template.h"

#include <cstring>

namespace {

// A name or an ordinal, as a template stores its menu, classes and texts.
const char* skipText(const char* at, std::wstring* text, WORD* ordinal) {
    const auto* word = reinterpret_cast<const WORD*>(at);
    if (word[0] == 0xFFFF) {
        if (ordinal) *ordinal = word[1];
        return at + 4;
    }
    while (*word) {
        if (text) text->push_back(wchar_t(*word));
        ++word;
    }
    return reinterpret_cast<const char*>(word + 1);
}

const char* alignDword(const char* base, const char* at) {
    // Rounds the offset from base, not the address, up to a multiple of 4: 30 becomes 32, 32
    // stays.
    return base + ((at - base + 3) & ~3);
}

} // namespace

bool readDialogTemplate(const std::string& path, int id, DialogTemplate& dialog) {
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return false;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    const char* data = found ? static_cast<const char*>(LockResource(LoadResource(module, found))) : nullptr;
    // Copied before FreeLibrary, which unmaps the resource data.
    if (data) dialog.bytes.assign(data, data + SizeofResource(module, found));
    FreeLibrary(module);
    const size_t size = dialog.bytes.size();
    if (size < 26) return false;
    // Zeros after the end stop a text cut short; the walk checks the end itself.
    dialog.bytes.resize(size + 8, 0);
    const char* base = dialog.bytes.data();
    const auto* head = reinterpret_cast<const WORD*>(base);
    if (head[0] != 1 || head[1] != 0xFFFF) return false;  // DIALOGEX only
    DWORD style = 0;
    std::memcpy(&style, base + 12, 4);
    const WORD count = head[8];
    const char* at = base + 26;
    at = skipText(at, nullptr, nullptr);  // menu
    at = skipText(at, nullptr, nullptr);  // class
    at = skipText(at, nullptr, nullptr);  // caption
    // Point size, weight, italic and charset take 6 bytes before the typeface name; they exist
    // only with this style bit.
    if (style & DS_SETFONT) at = skipText(at + 6, nullptr, nullptr);
    for (WORD i = 0; i < count; ++i) {
        at = alignDword(base, at);
        if (at + 24 > base + size) return false;
        TemplateItem item;
        std::memcpy(&item.style, at + 8, 4);
        short place[4];
        std::memcpy(place, at + 12, sizeof place);
        // Right and bottom hold width and height in dialog units, not edges.
        item.units = {place[0], place[1], place[2], place[3]};
        std::memcpy(&item.id, at + 20, 4);
        at = skipText(at + 24, &item.className, &item.classOrdinal);
        at = skipText(at, &item.text, nullptr);
        WORD extra = 0;
        std::memcpy(&extra, at, 2);
        // Creation data follows its own length word; skipping it reaches the next control.
        at += 2 + extra;
        if (at > base + size) return false;
        dialog.items.push_back(item);
    }
    return true;
}

