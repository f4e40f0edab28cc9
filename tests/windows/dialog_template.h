// The controls of a DIALOGEX resource as a program's file holds them: read
// so a check can compare a live dialog with what its resource says.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// One control: its place and size in dialog units.
struct TemplateItem {
    DWORD id = 0;
    DWORD style = 0;
    RECT units{};            // left, top, width, height
    std::wstring className;  // empty for the predefined classes
    WORD classOrdinal = 0;   // 0x80 Button ... 0x85 ComboBox
    std::wstring text;
};

struct DialogTemplate {
    std::vector<char> bytes;  // the resource as stored, to make the dialog from
    std::vector<TemplateItem> items;
};

// Reads dialog `id` from the resources of the program at `path` (a packed
// saver is the runtime with its package after it, still loadable as data).
// False when there is no such DIALOGEX or it is cut short.
bool readDialogTemplate(const std::string& path, int id, DialogTemplate& dialog);
