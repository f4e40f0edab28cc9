// Loading a settings file at the size cap: parsing the export text and
// merging every value into the settings tree. Prints
// "settings load VALUES values BYTES bytes SECONDS s (parse S s, merge S s)" (goal: well under 1 s).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platforms/linux-desktop/RegFileStore.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"

using namespace vantolux;

int main(int argc, char** argv) {
    // The cap is 16 MiB; the default count fills most of it.
    const size_t count = argc > 1 ? size_t(std::strtoull(argv[1], nullptr, 10)) : 400000;
    const std::string key = "Software\\Vantolux\\ScreenSavers\\Bench";
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + key + "]\r\n";
    for (size_t i = 0; i < count; ++i) text += "\"Setting" + std::to_string(i) + "\"=dword:0000002a\r\n";

    const auto start = std::chrono::steady_clock::now();
    MemoryRegistryStore store;
    std::string problem;
    if (!RegFileStore::parse(text, key, store, problem)) {
        std::fprintf(stderr, "settings_load_bench: %s\n", problem.c_str());
        return 1;
    }
    const auto parsed = std::chrono::steady_clock::now();
    SettingsNode tree;
    loadRegistry(store, tree, "Bench");
    const auto end = std::chrono::steady_clock::now();
    std::printf("settings load %zu values %zu bytes %.3f s (parse %.3f s, merge %.3f s)\n", tree.children().size(),
                text.size(), std::chrono::duration<double>(end - start).count(),
                std::chrono::duration<double>(parsed - start).count(), std::chrono::duration<double>(end - parsed).count());
    return tree.children().size() == count ? 0 : 1;
}
