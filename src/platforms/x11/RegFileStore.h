#pragma once
#include <memory>
#include <string>
#include <string_view>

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
// change it is written again, atomically, once the last open key is closed.
// A file that cannot be parsed is reported on standard error and left as
// it is: the store starts empty and never writes it.
class RegFileStore : public RegistryStore {
public:
    RegFileStore(std::string path, std::string saverKey);

    const std::string& path() const { return path_; }
    // The file existed but was damaged (and is left alone).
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
    void read();
    void writeIfDone();

    std::string path_;
    std::string saverKey_;
    MemoryRegistryStore memory_;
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
