#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "seams/RegistryStore.h"
#include "settings/MemoryRegistryStore.h"

namespace vantolux {

// The folder of the settings files: $XDG_CONFIG_HOME/vantolux, or
// ~/.config/vantolux when that is unset or not absolute.
std::string settingsFolder();
// The file of one saver in `folder`: its key below ScreenSavers, with every
// byte that could leave the folder or hide the file written as %XX.
std::string settingsFilePath(const std::string& folder, std::string_view title);
// The same for a saver key below ScreenSavers (the part after its backslash).
std::string settingsFileForKey(const std::string& folder, std::string_view saverKey);

// A registry store kept in one text file in the registry's export format,
// holding one saver's key. The file is read when the store is made; after a
// change it is written again, atomically, once the last open key is closed:
// under a lock on its folder, over what is on disk by then, so that two
// processes storing at once both keep their changes. A file that cannot be
// parsed is reported once on standard error and the store starts empty;
// the first write keeps it as NAME.reg.damaged and writes a fresh one.
class RegFileStore : public RegistryStore {
public:
    RegFileStore(std::string path, std::string saverKey);

    const std::string& path() const { return path_; }
    // The file existed but was damaged (and has not been replaced yet).
    bool damaged() const { return damaged_; }
    // Why the file was damaged or could not be written; empty otherwise.
    const std::string& problem() const { return problem_; }

    Key createKey(Key parent, const std::string& path, const std::string& keyClass) override;
    Key openKey(Key parent, const std::string& path) override;
    void closeKey(Key key) override;
    bool queryValue(Key key, const std::string& name, RegistryValue& value) override;
    bool setValue(Key key, const std::string& name, const RegistryValue& value) override;
    Enumerated enumValue(Key key, uint32_t index, std::string& name, RegistryValue& value) override;
    Enumerated enumSubkey(Key key, uint32_t index, std::string& name) override;
    bool deleteKey(Key parent, const std::string& path) override;
    bool deleteValue(Key key, const std::string& name) override;

    // The export text of everything held.
    std::string text() const;
    // Parses export text into `store`; false with `problem` set when it is damaged.
    static bool parse(const std::string& text, const std::string& saverKey, MemoryRegistryStore& store,
                      std::string& problem);

private:
    // One change made through this store, replayed over the file as it is
    // on disk when writing.
    struct Change {
        enum Kind { kCreateKey, kSetValue, kDeleteValue, kDeleteKey } kind;
        std::string key;  // below the root
        std::string keyClass;
        std::string name;
        RegistryValue value;
    };

    void read();
    bool readInto(MemoryRegistryStore& store, bool& damaged, std::string& problem) const;
    std::string textOf(const MemoryRegistryStore& store) const;
    void replay(MemoryRegistryStore& store) const;
    std::string pathOf(Key parent, const std::string& path) const;
    void writeIfDone();
    bool writeFile();
    bool writeLocked(const std::string& target, int folderFd);
    bool fail(const std::string& what, int error);

    std::string path_;
    std::string saverKey_;
    MemoryRegistryStore memory_;
    std::map<Key, std::string> keyPaths_;
    std::vector<Change> changes_;
    bool dirty_ = false;
    bool damaged_ = false;
    std::string problem_;
};

// The settings files of a folder as one store: the first key opened from the
// root names the saver (its key path, as settings persistence builds it), and
// that saver's file serves everything after. One process serves one saver.
class SettingsFolderStore : public RegistryStore {
public:
    explicit SettingsFolderStore(std::string folder) : folder_(std::move(folder)) {}

    // The file in use; null before the first key was opened.
    RegFileStore* file() { return file_.get(); }

    Key createKey(Key parent, const std::string& path, const std::string& keyClass) override;
    Key openKey(Key parent, const std::string& path) override;
    void closeKey(Key key) override;
    bool queryValue(Key key, const std::string& name, RegistryValue& value) override;
    bool setValue(Key key, const std::string& name, const RegistryValue& value) override;
    Enumerated enumValue(Key key, uint32_t index, std::string& name, RegistryValue& value) override;
    Enumerated enumSubkey(Key key, uint32_t index, std::string& name) override;
    bool deleteKey(Key parent, const std::string& path) override;
    bool deleteValue(Key key, const std::string& name) override;

private:
    RegFileStore* storeFor(Key parent, const std::string& path);

    std::string folder_;
    std::unique_ptr<RegFileStore> file_;
};

} // namespace vantolux
