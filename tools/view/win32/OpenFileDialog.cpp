/*
 * Shows the system's Open dialog and returns the chosen path as UTF-8; any false result from the
 * dialog, not just a cancel, gives nothing.
 */
#include "view/win32/OpenFileDialog.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "base/Utf16.h"

namespace vantolux::view {

std::optional<std::string> askForFileToView() {
    // Room for a long path (the manifest declares long-path awareness).
    std::vector<wchar_t> file(32768, L'\0');
    // Pairs of label and pattern, each ended by a null; the literal's own final null closes the
    // list.
    static const wchar_t kFilter[] =
        L"Scenes, models and screen savers (*.json;*.gltf;*.glb;*.vtx;*.scr)\0*.json;*.gltf;*.glb;*.vtx;*.scr\0"
        L"All files (*.*)\0*.*\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = file.data();
    // Counted in characters, not bytes, with the terminator included.
    dialog.nMaxFile = DWORD(file.size());
    dialog.lpstrTitle = L"Vantolux View: open a scene, model or screen saver";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog)) return std::nullopt;
    return utf8(file.data());
}

} // namespace vantolux::view
