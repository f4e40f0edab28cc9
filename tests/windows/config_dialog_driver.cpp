// Drives a saver's configuration dialog from outside, as a person would: it
// starts the saver, finds its dialog, reads and changes controls through
// their own messages, presses buttons, saves screenshots, and checks what
// reached the registry. One check per run; prints "ok" or why not and exits
// with 0 only when everything held.
//
// Usage: config_dialog_driver CHECK SAVER TITLE OUTDIR [ARGS...]
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_template.h"

namespace {

std::string g_fault;

bool expect(bool condition, const std::string& why) {
    if (!condition && g_fault.empty()) g_fault = why;
    return condition;
}

// ---- the saver process -------------------------------------------------------

struct Saver {
    PROCESS_INFORMATION process{};
    bool started = false;

    bool start(const std::string& path, const std::string& arguments) {
        std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process) != 0;
        return started;
    }
    // The exit code, or -1 when the saver is still running after `seconds`.
    long finish(int seconds) {
        if (!started) return -1;
        if (WaitForSingleObject(process.hProcess, DWORD(seconds) * 1000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return long(code);
    }
    ~Saver() {
        if (!started) return;
        if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
};

// ---- finding windows -----------------------------------------------------------

struct Search {
    DWORD processId;
    const char* className;
    std::string caption;  // empty: any
    HWND parent;          // null: top-level windows
    HWND found = nullptr;
};

std::string windowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

std::string classOf(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

BOOL CALLBACK matchWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (classOf(window) != search->className) return TRUE;
    if (!search->caption.empty() && windowText(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

// Polls for a window of the saver's process for up to `seconds`.
HWND waitForWindow(const Saver& saver, const char* className, const std::string& caption, HWND parent,
                   int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        Search search{saver.process.dwProcessId, className, caption, parent};
        if (parent)
            EnumChildWindows(parent, matchWindow, LPARAM(&search));
        else
            EnumWindows(matchWindow, LPARAM(&search));
        if (search.found) return search.found;
        Sleep(100);
    }
    return nullptr;
}

bool waitUntilGone(HWND window, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (!IsWindow(window)) return true;
        Sleep(100);
    }
    return false;
}

// ---- controls ------------------------------------------------------------------

std::string itemText(HWND dialog, int item) {
    char text[4096] = {};
    GetDlgItemTextA(dialog, item, text, sizeof(text));
    return text;
}

void press(HWND dialog, int button) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(dialog, button)));
}

void moveTrackbar(HWND dialog, int item, int position) {
    HWND bar = GetDlgItem(dialog, item);
    SendMessageA(bar, TBM_SETPOS, TRUE, position);
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(bar));
}

void chooseListItem(HWND dialog, int item, int index) {
    SendDlgItemMessageA(dialog, item, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, item)));
}

// Wine does not carry CB_GETLBTEXT's text across processes, so each item is
// selected in turn (which sends no notification) and read as the combo box's
// own text, asked for with WM_GETTEXT (GetWindowText would only read the
// caption stored for a window of another process); the selection is put back
// afterwards.
std::vector<std::string> listItems(HWND dialog, int item) {
    std::vector<std::string> items;
    HWND list = GetDlgItem(dialog, item);
    const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
        char text[512] = {};
        SendMessageA(list, WM_GETTEXT, sizeof(text), LPARAM(text));
        items.push_back(text);
    }
    SendMessageA(list, CB_SETCURSEL, WPARAM(selected), 0);
    return items;
}

// ---- screenshots ---------------------------------------------------------------

// The screen's pixels under the window, as a 24-bit BMP file.
bool screenshot(HWND window, const std::string& path) {
    RECT r{};
    if (window)
        GetWindowRect(window, &r);
    else
        r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const DWORD stride = DWORD((width * 3 + 3) & ~3);
    std::vector<char> pixels(size_t(stride) * size_t(height));
    GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + DWORD(pixels.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    out.write(pixels.data(), std::streamsize(pixels.size()));
    return bool(out);
}

// ---- the registry --------------------------------------------------------------

std::string saverKey(const std::string& title, const std::string& subkey) {
    return "Software\\Vantolux\\ScreenSavers\\" + title + (subkey.empty() ? "" : "\\" + subkey);
}

bool keyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool readDword(const std::string& path, const std::string& name, long& value) {
    DWORD data = 0, size = sizeof(data), type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_ANY, &type, &data, &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    value = long(int32_t(data));
    return true;
}

bool expectDword(const std::string& title, const std::string& subkey, const std::string& name, long expected) {
    long value = 0;
    const std::string where = subkey + "\\" + name;
    if (!expect(readDword(saverKey(title, subkey), name, value), "no DWORD " + where + " in the registry"))
        return false;
    return expect(value == expected,
                  where + " is " + std::to_string(value) + ", expected " + std::to_string(expected));
}


INT_PTR CALLBACK quietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Where `process` loaded comctl32 from.
std::string loadedCommonControls(DWORD process) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE) return "";
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    std::string path;
    for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module))
        if (_stricmp(module.szModule, "comctl32.dll") == 0) path = module.szExePath;
    CloseHandle(snapshot);
    return path;
}

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "x" +
           std::to_string(r.bottom);
}

// The control's place and size in the dialog's client area.
RECT placeIn(HWND dialog, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(dialog, &corner);
    return {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
}

// ---- the checks ----------------------------------------------------------------

struct Run {
    std::string saverPath, title, outDir;
    std::vector<std::string> args;
    Saver saver;
    HWND dialog = nullptr;

    std::string caption() const { return title.empty() ? "Configure Screen Saver" : title; }
    std::string arg(size_t i) const { return i < args.size() ? args[i] : std::string(); }
    long number(size_t i) const { return std::strtol(arg(i).c_str(), nullptr, 0); }

    bool open(const std::string& mode = "/c") {
        if (!expect(saver.start(saverPath, mode), "the saver did not start")) return false;
        dialog = waitForWindow(saver, "#32770", caption(), nullptr, 150);
        return expect(dialog != nullptr, "no dialog captioned \"" + caption() + "\"");
    }
    bool close(int button, long exitCode = 0) {
        press(dialog, button);
        const long code = saver.finish(60);
        return expect(code == exitCode, "the saver ended with " + std::to_string(code));
    }
    void shoot(HWND window, const std::string& name) {
        expect(screenshot(window, outDir + "\\" + name + ".bmp"), "screenshot " + name + " not saved");
    }
};

// ARGS: author web left top width height [saver arguments]
void checkOpens(Run& run) {
    if (!run.open(run.arg(6))) return;
    expect(run.caption() == windowText(run.dialog), "caption is \"" + windowText(run.dialog) + "\"");
    expect(itemText(run.dialog, 1002) == run.arg(0), "credit line is \"" + itemText(run.dialog, 1002) + "\"");
    expect(itemText(run.dialog, 1006) == run.arg(1), "web link is \"" + itemText(run.dialog, 1006) + "\"");
    HWND preview = waitForWindow(run.saver, "Vantolux", "", run.dialog, 60);
    if (expect(preview != nullptr, "no live preview child of class Vantolux")) {
        RECT r{};
        GetWindowRect(preview, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(run.dialog, &corner);
        const long got[] = {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
        for (int i = 0; i < 4; ++i)
            expect(got[i] == run.number(size_t(2 + i)),
                   "preview place " + std::to_string(got[0]) + "," + std::to_string(got[1]) + " " +
                       std::to_string(got[2]) + "x" + std::to_string(got[3]));
    }
    const auto resolutions = listItems(run.dialog, 1014);
    expect(!resolutions.empty() && resolutions.front() == "Desktop",
           "Resolution list starts with \"" + (resolutions.empty() ? "" : resolutions.front()) + "\" of " +
               std::to_string(resolutions.size()));
    Sleep(2000);  // a few preview frames for the picture
    run.shoot(run.dialog, "config-" + run.arg(7));
    run.close(IDCANCEL);
}

// ARGS: trackbar subkey name value
void checkTrackbarOk(Run& run) {
    if (!run.open()) return;
    moveTrackbar(run.dialog, int(run.number(0)), int(run.number(3)));
    if (!run.close(IDOK)) return;
    expectDword(run.title, run.arg(1), run.arg(2), run.number(3));
    // The whole tree is saved, not only what changed.
    expect(keyExists(saverKey(run.title, "Display")), "no Display key: the tree was not saved whole");
    expect(keyExists(saverKey(run.title, "OpenGL\\Extensions")), "no OpenGL\\Extensions key");
}

// ARGS: trackbar
void checkCancel(Run& run) {
    const bool existedBefore = keyExists(saverKey(run.title, ""));
    if (!run.open()) return;
    moveTrackbar(run.dialog, int(run.number(0)), 3);
    chooseListItem(run.dialog, 1014, 0);
    if (!run.close(IDCANCEL)) return;
    expect(existedBefore || !keyExists(saverKey(run.title, "")), "Cancel wrote to the registry");
}

void checkDesktop(Run& run) {
    if (!run.open()) return;
    chooseListItem(run.dialog, 1014, 0);
    if (!run.close(IDOK)) return;
    for (const char* name : {"Width", "Height", "BitDepth", "RefreshRate"}) expectDword(run.title, "Display", name, 0);
}

// The box starts ticked (every monitor, the default); a click unticks it and
// OK stores 0.
void checkAllMonitors(Run& run) {
    if (!run.open()) return;
    HWND box = GetDlgItem(run.dialog, 1045);
    if (!expect(box != nullptr, "no All monitors check box")) return;
    expect(itemText(run.dialog, 1045) == "All monitors", "the box reads \"" + itemText(run.dialog, 1045) + "\"");
    expect(SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED, "All monitors is not ticked at start");
    // What a click does: the box toggles itself, then tells the dialog.
    SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
    press(run.dialog, 1045);
    if (!run.close(IDOK)) return;
    expectDword(run.title, "Display", "Monitors", 0);
}

// Two rounds of Preview; the small preview must come back each time. ARGS
// (optional): a marker file name and a number of seconds. The marker is
// written once the small preview is back, and the dialog stays open that long
// while the script reads the preview's frames (Wine draws a child window's
// OpenGL off screen, where only the X server sees it).
void checkPreview(Run& run) {
    if (!run.open()) return;
    HWND small = waitForWindow(run.saver, "Vantolux", "", run.dialog, 60);
    expect(small != nullptr, "no small preview before Preview");
    for (int round = 1; round <= 2; ++round) {
        const std::string which = round == 1 ? "" : " (second round)";
        press(run.dialog, 3);
        HWND full = waitForWindow(run.saver, "Vantolux", "", nullptr, 60);
        if (!expect(full != nullptr, "no full-screen Vantolux window after Preview" + which)) return;
        expect((GetWindowLongA(full, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, "the full-screen window is not top-most");
        RECT r{};
        GetWindowRect(full, &r);
        expect(r.right - r.left == GetSystemMetrics(SM_CXSCREEN) && r.bottom - r.top == GetSystemMetrics(SM_CYSCREEN),
               "the full-screen window does not cover the screen");
        Sleep(3000);
        if (round == 1) run.shoot(nullptr, "config-preview-fullscreen");
        PostMessageA(full, WM_KEYDOWN, VK_SPACE, 0);
        expect(waitUntilGone(full, 30), "a key did not close the full-screen preview" + which);
        small = waitForWindow(run.saver, "Vantolux", "", run.dialog, 60);
        if (!expect(small != nullptr, "the small preview did not return" + which)) return;
    }
    if (!run.arg(0).empty()) {
        std::ofstream(run.outDir + "\\" + run.arg(0)) << "returned\n";
        Sleep(DWORD(run.number(1)) * 1000);
        expect(IsWindow(small) != 0, "the returned small preview went away by itself");
    }
    run.close(IDCANCEL);
}

// ARGS: items-with-Random(0/1) camera-count selected-index [choose-index expected-setting]
void checkMovieList(Run& run) {
    if (!run.open()) return;
    const auto items = listItems(run.dialog, 1015);
    const bool random = !items.empty() && items.front() == "Random";
    expect(random == (run.number(0) != 0), random ? "\"Random\" is listed" : "\"Random\" is missing");
    expect(long(items.size()) == run.number(1) + (random ? 1 : 0), std::to_string(items.size()) + " list items");
    const long selected = long(SendDlgItemMessageA(run.dialog, 1015, CB_GETCURSEL, 0, 0));
    expect(selected == run.number(2), "item " + std::to_string(selected) + " selected");
    if (run.arg(3).empty()) {
        run.close(IDCANCEL);
        return;
    }
    chooseListItem(run.dialog, 1015, int(run.number(3)));
    if (run.close(IDOK)) expectDword(run.title, "Theme\\Movie", "Camera", run.number(4));
}

// ARGS: ok|cancel
void checkDriver(Run& run) {
    const bool ok = run.arg(0) == "ok";
    if (!run.open()) return;
    press(run.dialog, 4);
    HWND driver = waitForWindow(run.saver, "#32770", "OpenGL Driver", nullptr, 60);
    if (!expect(driver != nullptr, "no OpenGL Driver dialog")) return;
    for (int item : {1050, 1051, 1052})
        expect(!itemText(driver, item).empty(), "driver string " + std::to_string(item) + " is empty");
    expect(itemText(driver, 1009).find("GL_") != std::string::npos, "no extension string");
    expect(IsWindowEnabled(GetDlgItem(driver, 1019)), "NV_depth_clamp is greyed");
    expect(SendDlgItemMessageA(driver, 1019, BM_GETCHECK, 0, 0) == BST_CHECKED, "NV_depth_clamp not ticked");
    if (ok) {
        Sleep(1000);  // let every control paint
        run.shoot(driver, "config-driver");
    }
    SendDlgItemMessageA(driver, 1019, BM_SETCHECK, BST_UNCHECKED, 0);
    press(driver, ok ? IDOK : IDCANCEL);
    expect(waitUntilGone(driver, 30), "the driver dialog did not close");
    if (!run.close(ok ? IDOK : IDCANCEL)) return;
    if (ok)
        expectDword(run.title, "OpenGL\\Extensions", "NV_depth_clamp", 0);
    else
        expect(!keyExists(saverKey(run.title, "")), "Cancel wrote to the registry");
}


// Every control of dialog TEMPLATE where the resource puts it, at the size it
// gives (a drop-down list's closed height is its own), inside the dialog, with
// room for its text; and the saver's process runs on comctl32 version 6, as
// its manifest asks. ARGS: template-id [driver]: with "driver", the OpenGL
// Driver dialog opened from the theme's dialog is the one checked.
void checkLayout(Run& run) {
    DialogTemplate resource;
    if (!expect(readDialogTemplate(run.saverPath, int(run.number(0)), resource),
                "dialog " + run.arg(0) + " is not a DIALOGEX in " + run.saverPath))
        return;
    if (!run.open()) return;
    // Version 6 is the side-by-side assembly, and the dialog's buttons are
    // its classes, registered under a versioned name ("6.0...!Button");
    // without it they are user32's plain "Button".
    const std::string controls = lowered(loadedCommonControls(run.saver.process.dwProcessId));
    expect(controls.find("common-controls") != std::string::npos && controls.find("_6.") != std::string::npos,
           "the saver's comctl32 is not version 6: \"" + controls + "\"");
    char registered[256] = {};
    GetClipboardFormatNameA(GetClassWord(GetDlgItem(run.dialog, IDOK), GCW_ATOM), registered, sizeof registered);
    const std::string buttonClass = registered;
    expect(buttonClass.rfind("6.", 0) == 0 && buttonClass.find("!Button") != std::string::npos,
           "the OK button's class is \"" + buttonClass + "\", not comctl32 6's");
    HWND dialog = run.dialog;
    if (run.arg(1) == "driver") {
        press(run.dialog, 4);
        dialog = waitForWindow(run.saver, "#32770", "OpenGL Driver", nullptr, 60);
        if (!expect(dialog != nullptr, "no OpenGL Driver dialog")) return;
    }
    // The same template made here gives the dialog units in pixels: the
    // font, and so the units, do not depend on the controls' version.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    HWND copy = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                           reinterpret_cast<LPCDLGTEMPLATEA>(resource.bytes.data()), nullptr,
                                           quietDialog, 0);
    if (!expect(copy != nullptr, "the template does not make a dialog here")) return;
    RECT client{};
    GetClientRect(dialog, &client);
    RECT expectedClient{0, 0, 0, 0};
    GetClientRect(copy, &expectedClient);
    expect(client.right == expectedClient.right && client.bottom == expectedClient.bottom,
           "the dialog's client area is " + describe({0, 0, client.right, client.bottom}) + ", the resource gives " +
               describe({0, 0, expectedClient.right, expectedClient.bottom}));
    for (const TemplateItem& item : resource.items) {
        const std::string name = "control " + std::to_string(int(short(item.id)));
        RECT expected = item.units;
        MapDialogRect(copy, &expected);
        HWND control = nullptr;
        if (short(item.id) != -1) {
            control = GetDlgItem(dialog, int(item.id));
        } else {
            // Labels share the id -1: found by their text, each one of a kind.
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                char text[256] = {};
                SendMessageA(child, WM_GETTEXT, sizeof text, LPARAM(text));
                std::wstring wide(text, text + std::strlen(text));
                if (short(GetDlgCtrlID(child)) == -1 && wide == item.text) control = child;
            }
        }
        const std::string label = name + " \"" + std::string(item.text.begin(), item.text.end()) + "\"";
        if (!expect(control != nullptr, label + " is missing")) continue;
        const RECT got = placeIn(dialog, control);
        const bool dropDown = item.classOrdinal == 0x85;
        const bool placed = got.left == expected.left && got.top == expected.top && got.right == expected.right &&
                            (dropDown ? got.bottom <= expected.bottom : got.bottom == expected.bottom);
        expect(placed, label + " is at " + describe(got) + ", the resource gives " + describe(expected));
        expect(got.left >= 0 && got.top >= 0 && got.left + got.right <= client.right &&
                   got.top + got.bottom <= client.bottom,
               label + " at " + describe(got) + " reaches out of the dialog");
        // Room for the text in the dialog's font, measured on the copy; a
        // check box or radio button also draws its box before the text.
        const bool button = item.classOrdinal == 0x80;
        const DWORD kind = item.style & 0x0F;
        const bool boxed = button && (kind == BS_AUTOCHECKBOX || kind == BS_AUTORADIOBUTTON ||
                                      kind == BS_CHECKBOX || kind == BS_RADIOBUTTON);
        const bool labelled = (button && kind != BS_GROUPBOX) || item.classOrdinal == 0x82;
        if (!labelled || item.text.empty()) continue;
        HDC device = GetDC(copy);
        HGDIOBJ old = SelectObject(device, HGDIOBJ(SendMessageA(copy, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32W(device, item.text.c_str(), int(item.text.size()), &extent);
        SelectObject(device, old);
        ReleaseDC(copy, device);
        const LONG needed = extent.cx + (boxed ? GetSystemMetrics(SM_CXMENUCHECK) + 2 : 0);
        expect(needed <= got.right && extent.cy <= got.bottom,
               label + " needs " + std::to_string(needed) + "x" + std::to_string(extent.cy) + ", has " +
                   describe(got));
    }
    DestroyWindow(copy);
    if (dialog != run.dialog) {
        press(dialog, IDCANCEL);
        expect(waitUntilGone(dialog, 30), "the driver dialog did not close");
    }
    run.close(IDCANCEL);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: config_dialog_driver CHECK SAVER TITLE OUTDIR [ARGS...]\n");
        return 2;
    }
    Run run;
    run.saverPath = argv[2];
    run.title = argv[3];
    run.outDir = argv[4];
    for (int i = 5; i < argc; ++i) run.args.push_back(argv[i]);
    const std::string check = argv[1];
    if (check == "opens") checkOpens(run);
    else if (check == "trackbar-ok") checkTrackbarOk(run);
    else if (check == "cancel") checkCancel(run);
    else if (check == "desktop") checkDesktop(run);
    else if (check == "all-monitors") checkAllMonitors(run);
    else if (check == "preview") checkPreview(run);
    else if (check == "movie-list") checkMovieList(run);
    else if (check == "driver") checkDriver(run);
    else if (check == "layout") checkLayout(run);
    else expect(false, "unknown check " + check);
    std::printf("%s\n", g_fault.empty() ? "ok" : g_fault.c_str());
    return g_fault.empty() ? 0 : 1;
}
