#include <stdexcept>

#include "pack/install/InstallFiles.h"
#include "pack/install/InstallRecords.h"
#include "pack/install/SaverInstaller.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

size_t uninstallAll(SaverInstaller& installer, std::ostream& out, std::ostream& err) {
    const fs::path folder = installer.recordsFolder();
    // Listed first: each uninstall removes its own record (and at the end the
    // folder), and may rewrite the records of the others.
    const std::vector<std::string> names = recordedNames(folder);
    if (names.empty()) {
        out << "no saver installed with --install (no install records in " << pathText(folder) << ")\n";
        return 0;
    }
    size_t failed = 0;
    for (const std::string& name : names) {
        const fs::path record = installRecordOf(folder, name);
        out << "uninstalling '" << name << "'\n";
        try {
            installer.uninstall(name, out);
        } catch (const std::exception& e) {
            err << "vantolux-pack: could not undo the install '" << name << "': " << e.what() << "\n";
            ++failed;
            continue;
        }
        // An uninstall that keeps its record (a saver still in use, a file
        // that could not be removed) said why on `out`.
        std::error_code error;
        if (fs::exists(record, error)) {
            err << "vantolux-pack: the install '" << name << "' is not wholly undone (see above); its record "
                << pathText(record) << " is kept\n";
            ++failed;
        }
    }
    return failed;
}

} // namespace vantolux::pack
