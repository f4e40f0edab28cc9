/*
 * Keeps one saver's registry settings in a text file. RegFileStore loads the file into memory_
 * when constructed, answers queries from there, and notes each real change in changes_ as well.
 * Once no handle is open, it locks the folder, reads the file again, replays changes_ over it and
 * swaps the result in by rename, so that processes saving at the same time keep each other's
 * changes. Nothing is saved while a handle is open, so callers must close theirs.
 * SettingsFolderStore picks the file from the first saver key it is asked for and passes calls on
 * to it.
 */
#include "platforms/linux-desktop/RegFileStore.h"

#include "platforms/linux-desktop/RegFileCodec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "settings/RegistryPersistence.h"
#include "settings/StableShortName.h"

namespace vantolux {

namespace {

// A settings file is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxFileSize = 16u << 20;

} // namespace

std::string settingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask. Without HOME the folder is
    // relative to the current directory.
    if (config && config[0] == '/') return std::string(config) + "/vantolux";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config/vantolux";
}

std::string settingsFilePath(const std::string& folder, std::string_view title) {
    // Cutting off the common prefix leaves the same key part that storeFor uses, so both ways lead
    // to one file name.
    return settingsFileForKey(folder, std::string_view(saverKeyPath(title)).substr(std::strlen(kScreenSaversKey)));
}

std::string settingsFileForKey(const std::string& folder, std::string_view key) {
    std::string name;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        // Explicit ranges do not depend on the locale. Slashes are escaped, so a title cannot
        // leave the folder ("a/b" becomes a%2Fb), and a leading dot is escaped, so the file is not
        // hidden. The percent sign is escaped too, which keeps different keys apart.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == ' ' || c == '_' || c == '-' || (c == '.' && i != 0);
        if (plain) {
            name += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(c));
            name += escaped;
        }
    }
    // File names stop at 255 bytes; a longer title keeps its start and a hash.
    if (name.size() > 200) name = shortenWithStableHash(name, 180, key);
    // A name that was not shortened has at most 200 bytes, which leaves room for .reg and for the
    // .tmp and .damaged endings writeLocked adds.
    return folder + "/" + name + ".reg";
}

bool RegFileStore::parse(const std::string& text, const std::string& saverKey, MemoryRegistryStore& store,
                         std::string& problem) {
    return parseRegFile(text, saverKey, store, problem);
}

RegFileStore::RegFileStore(std::string path, std::string saverKey)
    : path_(std::move(path)), saverKey_(std::move(saverKey)) {
    // A damaged file is left in place here; it is moved aside when something is first saved.
    read();
    if (damaged_)
        std::fprintf(stderr, "vantolux: the settings file %s is damaged (%s); using the saver's own settings\n",
                     path_.c_str(), problem_.c_str());
}

namespace {

// Where a write must land: through a settings file that is a symbolic link
// (to keep it in a dotfiles folder, say) to the file it names.
std::string writeTarget(const std::string& path) {
    // rename() onto a link would replace the link itself, so the path is followed by hand first. A
    // link to a file that does not exist yet still gives that file's path.
    std::string target = path;
    // The limit ends a loop of links that point at each other.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        std::vector<char> buffer(4096);
        const ssize_t length = readlink(target.c_str(), buffer.data(), buffer.size() - 1);
        if (length <= 0) break;
        // readlink adds no terminator, so the length it returns sets the end.
        const std::string link(buffer.data(), size_t(length));
        const size_t slash = target.rfind('/');
        // A relative link counts from the folder of the link: /a/x.reg pointing to ../b/x.reg
        // gives /a/../b/x.reg.
        target = link[0] == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
    }
    return target;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "x.reg" gives ".", "/x.reg" gives "/", and "/a/x.reg" gives "/a".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// Reads the file into `store`; false when absent or damaged (`damaged` tells which).
bool RegFileStore::readInto(MemoryRegistryStore& store, bool& damaged, std::string& problem) const {
    damaged = false;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return false;  // no file yet: nothing saved
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size < 0 || size_t(size) > kMaxFileSize) {
        problem = "the file is too large to be a settings file";
    } else {
        std::string text(size_t(size), '\0');
        in.read(text.data(), size);
        // Parsed into a store of its own, so a file that fails halfway leaves the caller's store
        // untouched.
        MemoryRegistryStore parsed;
        if (parse(text, saverKey_, parsed, problem)) {
            store = std::move(parsed);
            return true;
        }
    }
    damaged = true;
    return false;
}

void RegFileStore::read() { readInto(memory_, damaged_, problem_); }

std::string RegFileStore::text() const { return textOf(memory_); }

std::string RegFileStore::textOf(const MemoryRegistryStore& store) const { return regFileText(store, saverKey_); }

void RegFileStore::replay(MemoryRegistryStore& store) const {
    // The order matters: a key deleted and then created again must end up present.
    for (const Change& change : changes_) {
        if (change.kind == Change::kDeleteKey) {
            store.deleteKey(kCurrentUser, change.key);
            continue;
        }
        // createKey also serves the value changes, so a key that another process deleted meanwhile
        // exists again before its value is set.
        const Key key = store.createKey(kCurrentUser, change.key, change.keyClass);
        if (!key) continue;
        if (change.kind == Change::kSetValue) store.setValue(key, change.name, change.value);
        if (change.kind == Change::kDeleteValue) store.deleteValue(key, change.name);
        store.closeKey(key);
    }
}

bool RegFileStore::fail(const std::string& what, int error) {
    // The error number is passed in because close() or unlink() may change errno before the
    // message is built.
    problem_ = what + ": " + std::strerror(error);
    std::fprintf(stderr, "vantolux: the settings could not be saved to %s: %s\n", path_.c_str(), problem_.c_str());
    return false;
}

bool RegFileStore::writeFile() {
    const std::string target = writeTarget(path_);
    // Taken from the resolved target, so the temporary file, the lock and the final file share one
    // folder. For /a/b the loop below makes /a, then /a/b.
    const std::string folder = folderOf(target);
    // Make the folder chain; ones that exist are fine.
    for (size_t at = 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/') mkdir(folder.substr(0, at).c_str(), 0700);
    // A folder that mkdir could not make shows up here. The lock is on the folder because each
    // save replaces the file, and a lock on the old file would not hold back a process opening the
    // new one.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return fail("cannot open the folder " + folder, errno);
    // Another saver storing settings at the same time waits here, and its
    // changes are on disk when this one re-reads the file below.
    if (flock(folderFd, LOCK_EX) != 0) {
        const int error = errno;
        close(folderFd);
        return fail("cannot lock the folder " + folder, error);
    }
    // Closing the descriptor here releases the lock whichever way writeLocked returns.
    const bool written = writeLocked(target, folderFd);
    close(folderFd);  // also releases the lock
    return written;
}

bool RegFileStore::writeLocked(const std::string& target, int folderFd) {
    // What is on disk now, with this process's changes over it.
    MemoryRegistryStore current;
    bool damagedNow = false;
    std::string problemNow;
    // If the file is absent or damaged, memory_ stays as it is, with this process's changes
    // already in it.
    if (readInto(current, damagedNow, problemNow)) {
        replay(current);
        // This replaces the whole store and its handles, so no handle may be open; writeIfDone
        // checks that first.
        memory_ = std::move(current);
    }
    if (damagedNow) {
        const std::string kept = target + ".damaged";
        // If the damaged file cannot be kept, saving stops before anything could overwrite it.
        if (std::rename(target.c_str(), kept.c_str()) != 0) return fail("cannot keep the damaged file as " + kept, errno);
        std::fprintf(stderr, "vantolux: kept the damaged settings file as %s and wrote a fresh one\n", kept.c_str());
    }
    damaged_ = false;

    const std::string content = text();
    // Everything written must read back the same, or the next run would call
    // the file damaged.
    MemoryRegistryStore check;
    std::string why;
    // Parsing alone would miss a value that reads back as something else, so the text made from
    // the parsed copy is compared too.
    if (!parse(content, saverKey_, check, why) || textOf(check) != content) {
        problem_ = "the settings do not read back as written (" + why + ")";
        std::fprintf(stderr, "vantolux: the settings were not saved to %s: %s\n", path_.c_str(), problem_.c_str());
        return false;
    }

    // In the target's own folder, because rename() swaps files in one step only within a file
    // system. A reader then sees the old file or the new one, not half of one.
    const std::string temporary = target + ".tmp" + std::to_string(getpid());
    unlink(temporary.c_str());  // a leftover of a crashed run with this id
    // O_EXCL makes this fail if the name has reappeared since the unlink; mode 0600 keeps the
    // settings to the user.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + temporary, errno);
    int error = 0;
    for (size_t done = 0; error == 0 && done < content.size();) {
        // write() may take fewer bytes than offered, so the loop goes on from done. An EINTR
        // matches no branch below and is simply tried again.
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
        else if (n == 0)
            error = EIO;
    }
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // an empty or partial file.
    if (error == 0 && fsync(fd) != 0) error = errno;
    // Closed even after an error, and the first error is the one reported.
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return fail("cannot write " + target, error);
    }
    // The rename itself is only durable once the folder is.
    if (fsync(folderFd) != 0) return fail("cannot flush the folder", errno);
    // Cleared only after the folder is flushed. After a failure the changes stay and are replayed
    // with the next save.
    changes_.clear();
    problem_.clear();
    return true;
}

void RegFileStore::writeIfDone() {
    // Waiting for the last handle makes one file write of many setValue calls.
    if (!dirty_ || memory_.openHandles() != 0) return;
    // Cleared before writing, so a failed save is not repeated at each later close; the next
    // change sets it again.
    dirty_ = false;
    writeFile();
}

std::string RegFileStore::pathOf(Key parent, const std::string& path) const {
    if (parent == kCurrentUser) return path;
    // An unknown handle gives an empty path. An empty `path` means the handle's own key, which is
    // how setValue and deleteValue ask for it.
    auto it = keyPaths_.find(parent);
    if (it == keyPaths_.end()) return std::string();
    return path.empty() ? it->second : it->second + "\\" + path;
}

RegistryStore::Key RegFileStore::createKey(Key parent, const std::string& path, const std::string& keyClass) {
    const std::string full = pathOf(parent, path);
    // Must be asked before createKey, after which the key would be found either way.
    const bool existed = memory_.find(full) != nullptr;
    const Key key = memory_.createKey(parent, path, keyClass);
    if (key) {
        keyPaths_[key] = full;
        if (!existed) {
            changes_.push_back({Change::kCreateKey, full, keyClass, "", {}});
            dirty_ = true;
        }
    }
    return key;
}

RegistryStore::Key RegFileStore::openKey(Key parent, const std::string& path) {
    const Key key = memory_.openKey(parent, path);
    if (key) keyPaths_[key] = pathOf(parent, path);
    return key;
}

void RegFileStore::closeKey(Key key) {
    // The handle has to be gone from memory_ before writeIfDone counts the open ones.
    memory_.closeKey(key);
    keyPaths_.erase(key);
    writeIfDone();
}

bool RegFileStore::queryValue(Key key, const std::string& name, RegistryValue& value) {
    return memory_.queryValue(key, name, value);
}

bool RegFileStore::setValue(Key key, const std::string& name, const RegistryValue& value) {
    RegistryValue before;
    // The type counts as well as the bytes: the same data under another type is a change.
    const bool same = memory_.queryValue(key, name, before) && before.type == value.type && before.data == value.data;
    const bool set = memory_.setValue(key, name, value);
    // Only real changes are merged over what another process stored meanwhile.
    if (set && !same) changes_.push_back({Change::kSetValue, pathOf(key, ""), kRegistryKeyClass, name, value});
    dirty_ = dirty_ || set;
    return set;
}

RegistryStore::Enumerated RegFileStore::enumValue(Key key, uint32_t index, std::string& name, RegistryValue& value) {
    return memory_.enumValue(key, index, name, value);
}

RegistryStore::Enumerated RegFileStore::enumSubkey(Key key, uint32_t index, std::string& name) {
    return memory_.enumSubkey(key, index, name);
}

bool RegFileStore::deleteKey(Key parent, const std::string& path) {
    // The full path is worked out first, while the handle paths are still complete.
    const std::string full = pathOf(parent, path);
    const bool deleted = memory_.deleteKey(parent, path);
    if (deleted) {
        changes_.push_back({Change::kDeleteKey, full, "", "", {}});
        // Handles into the removed subtree were closed with it.
        for (auto it = keyPaths_.begin(); it != keyPaths_.end();)
            it = memory_.find(it->second) ? std::next(it) : keyPaths_.erase(it);
    }
    dirty_ = dirty_ || deleted;
    // Deleting needs no open handle of its own, so no closeKey may follow that would save it.
    writeIfDone();
    return deleted;
}

bool RegFileStore::deleteValue(Key key, const std::string& name) {
    const bool deleted = memory_.deleteValue(key, name);
    // Saved when the key is closed, since this works through an open handle.
    if (deleted) changes_.push_back({Change::kDeleteValue, pathOf(key, ""), kRegistryKeyClass, name, {}});
    dirty_ = dirty_ || deleted;
    return deleted;
}

RegFileStore* SettingsFolderStore::storeFor(Key parent, const std::string& path) {
    // The first matching path fixes the file for this object's lifetime and becomes its saver key
    // whole, so the saver's own key must come before its subkeys. Until then other paths get null.
    if (!file_ && parent == kCurrentUser && path.rfind(kScreenSaversKey, 0) == 0 &&
        path.size() > std::strlen(kScreenSaversKey)) {
        const std::string_view saver = std::string_view(path).substr(std::strlen(kScreenSaversKey));
        file_ = std::make_unique<RegFileStore>(settingsFileForKey(folder_, saver), path);
    }
    return file_.get();
}

RegistryStore::Key SettingsFolderStore::createKey(Key parent, const std::string& path, const std::string& keyClass) {
    RegFileStore* file = storeFor(parent, path);
    return file ? file->createKey(parent, path, keyClass) : 0;
}

RegistryStore::Key SettingsFolderStore::openKey(Key parent, const std::string& path) {
    // Opening may create the RegFileStore, but that only reads; a file is written after a change.
    RegFileStore* file = storeFor(parent, path);
    return file ? file->openKey(parent, path) : 0;
}

void SettingsFolderStore::closeKey(Key key) {
    // Before a saver key has been opened or created there is no file, and the calls from here on
    // do nothing or report failure.
    if (file_) file_->closeKey(key);
}

bool SettingsFolderStore::queryValue(Key key, const std::string& name, RegistryValue& value) {
    return file_ && file_->queryValue(key, name, value);
}

bool SettingsFolderStore::setValue(Key key, const std::string& name, const RegistryValue& value) {
    return file_ && file_->setValue(key, name, value);
}

RegistryStore::Enumerated SettingsFolderStore::enumValue(Key key, uint32_t index, std::string& name,
                                                         RegistryValue& value) {
    // kEnd makes an enumeration over a missing file look like one over an empty key.
    return file_ ? file_->enumValue(key, index, name, value) : Enumerated::kEnd;
}

RegistryStore::Enumerated SettingsFolderStore::enumSubkey(Key key, uint32_t index, std::string& name) {
    return file_ ? file_->enumSubkey(key, index, name) : Enumerated::kEnd;
}

bool SettingsFolderStore::deleteKey(Key parent, const std::string& path) {
    // Does not choose a file itself, so deleting before a first createKey or openKey returns
    // false.
    return file_ && file_->deleteKey(parent, path);
}

bool SettingsFolderStore::deleteValue(Key key, const std::string& name) {
    return file_ && file_->deleteValue(key, name);
}

} // namespace vantolux
