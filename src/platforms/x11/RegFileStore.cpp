/*
 * Keeps one saver's settings as a registry tree in memory, backed by a .reg text file. The
 * constructor parses the file into memory_, and reads and changes then go to memory_ alone.
 * Changes set dirty_, and when the last open key is closed the whole tree is written to a
 * temporary file that replaces the old one. A file that cannot be parsed sets damaged_, after
 * which nothing is written. SettingsFolderStore learns which file to use from the first saver key
 * it is asked for and forwards to it.
 */
#include "platforms/x11/RegFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "settings/RegistryPersistence.h"
#include "settings/StableShortName.h"

namespace vantolux {

namespace {

// The parser compares the header with this text exactly, so changing it would make existing files
// count as damaged.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kRootName = "HKEY_CURRENT_USER";
// A settings file is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxFileSize = 16u << 20;

using Node = MemoryRegistryStore::Node;

// Backslashes and quotes get a backslash in front, which readQuoted takes off again: C:\a is
// written as "C:\\a".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hexBytes(const std::string& data) {
    std::string out;
    char byte[4];
    for (size_t i = 0; i < data.size(); ++i) {
        // Through uint8_t, because a negative char would print as ffffffff instead of ff and be
        // cut off by the small buffer.
        std::snprintf(byte, sizeof byte, "%02x", unsigned(uint8_t(data[i])));
        if (i) out += ',';
        out += byte;
    }
    return out;
}

std::string valueText(const RegistryValue& value) {
    // The bytes are little-endian and the text puts the highest digit first: 10 00 00 00 becomes
    // dword:00000010. A value of this type with another length falls through to the hex form at
    // the end, which keeps its bytes as they are.
    if (value.type == kRegDword && value.data.size() == 4) {
        const auto* b = reinterpret_cast<const uint8_t*>(value.data.data());
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x",
                      unsigned(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24));
        return text;
    }
    // A string with exactly one terminator and no other zero reads back as it was.
    if (value.type == kRegSz && !value.data.empty() && value.data.find('\0') == value.data.size() - 1)
        return quoted(value.data.substr(0, value.data.size() - 1));
    if (value.type == kRegBinary) return "hex:" + hexBytes(value.data);
    char type[24];
    // The type number goes into the brackets, so types without a form of their own keep both type
    // and data.
    std::snprintf(type, sizeof type, "hex(%x):", unsigned(value.type));
    return type + hexBytes(value.data);
}

// Writes a key's values before its subkeys, since in this format a value belongs to the last key
// line above it. A value without a name is written as @.
void writeKey(std::string& out, const std::string& path, const Node& node) {
    out += "\r\n[" + path + "]\r\n";
    for (const auto& [name, value] : node.values)
        out += (name.empty() ? std::string("@") : quoted(name)) + "=" + valueText(value) + "\r\n";
    for (const auto& [name, sub] : node.subkeys) writeKey(out, path + "\\" + name, *sub);
}

// Reads a quoted string starting at text[i] == '"'; i ends after the closing quote.
bool readQuoted(const std::string& text, size_t& i, std::string& out) {
    out.clear();
    for (++i; i < text.size(); ++i) {
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the string.
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] == '"') {
            ++i;
            return true;
        } else {
            out += text[i];
        }
    }
    return false;
}

// Reads what hexBytes writes: "01,ff" gives two bytes, and an empty text gives empty data.
bool readHex(const std::string& text, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        // A single digit left at the end is refused, as each byte takes two.
        if (i + 2 > text.size()) return false;
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long byte = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) return false;
        out += char(byte);
        i += 2;
        if (i < text.size() && text[i++] != ',') return false;
    }
    return true;
}

bool readValue(const std::string& text, RegistryValue& value) {
    if (!text.empty() && text[0] == '"') {
        size_t i = 0;
        std::string s;
        // Text after the closing quote makes the value unreadable instead of being dropped.
        if (!readQuoted(text, i, s) || i != text.size()) return false;
        // Puts back the terminator that valueText left out.
        value = {kRegSz, s + std::string(1, '\0')};
        return true;
    }
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = text.substr(6);
        if (digits.size() != 8) return false;
        char* end = nullptr;
        const unsigned long v = std::strtoul(digits.c_str(), &end, 16);
        if (end != digits.c_str() + 8) return false;
        const auto u = uint32_t(v);
        // Lowest byte first, the reverse of valueText, whatever the byte order of the machine.
        value = {kRegDword, std::string{char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)}};
        return true;
    }
    if (text.rfind("hex:", 0) == 0) {
        value.type = kRegBinary;
        return readHex(text.substr(4), value.data);
    }
    if (text.rfind("hex(", 0) == 0) {
        // In "hex(2):" the bracket is at 5, so the type is the one character from 4 to 5. A
        // bracket at 4 means the type is empty.
        const size_t close = text.find("):");
        if (close == std::string::npos || close == 4) return false;
        char* end = nullptr;
        const std::string type = text.substr(4, close - 4);
        value.type = uint32_t(std::strtoul(type.c_str(), &end, 16));
        if (end != type.c_str() + type.size()) return false;
        return readHex(text.substr(close + 2), value.data);
    }
    return false;
}

} // namespace

std::string settingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; a relative or empty one falls back to .config in the home
    // folder, and without HOME to the current folder.
    if (config && config[0] == '/') return std::string(config) + "/vantolux";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config/vantolux";
}

std::string settingsFilePath(const std::string& folder, std::string_view title) {
    // Goes by way of the key path, so that a title leads to the same file SettingsFolderStore
    // finds from the key. The temporary string behind the view lives until the call has returned.
    return settingsFileForKey(folder, std::string_view(saverKeyPath(title)).substr(std::strlen(kScreenSaversKey)));
}

std::string settingsFileForKey(const std::string& folder, std::string_view key) {
    std::string name;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        // A dot in front is escaped, so no name is hidden or means a parent folder. The percent
        // sign is not plain either, so an escape cannot be confused with a title that contains
        // one: "A/B" becomes A%2FB and "A%2FB" becomes A%252FB.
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
    return folder + "/" + name + ".reg";
}

// Keys and values enter the store line by line, so after a failure it holds those read so far;
// read() therefore tries a separate store first. An empty text succeeds and adds nothing.
bool RegFileStore::parse(const std::string& text, const std::string& saverKey, MemoryRegistryStore& store,
                         std::string& problem) {
    std::istringstream lines(text);
    std::string line;
    uint32_t number = 0;
    Key key = 0;
    bool header = false;
    const std::string prefix = std::string(kRootName) + "\\";
    auto fail = [&](const std::string& why) {
        problem = "line " + std::to_string(number) + ": " + why;
        // A key left open would keep openHandles above zero, and writeIfDone would then never
        // write.
        if (key) store.closeKey(key);
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A byte order mark may stand before the header, which would otherwise not compare equal.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.empty() || line[0] == ';') continue;
        if (!header) {
            if (line != kHeader) return fail("not a registry export (the first line is not \"" + std::string(kHeader) + "\")");
            header = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') return fail("a key line without its closing bracket");
            const std::string path = line.substr(1, line.size() - 2);
            if (path.rfind(prefix, 0) != 0) return fail("a key outside " + std::string(kRootName));
            // The test for subkeys includes the backslash, so that a saver key ending in "Foo"
            // does not let in one ending in "Foo2".
            const std::string relative = path.substr(prefix.size());
            // The file holds one saver: nothing outside its key.
            if (relative != saverKey && relative.rfind(saverKey + "\\", 0) != 0)
                return fail("a key outside this saver's key");
            // One key is open at a time; the values that follow go to the newest.
            if (key) store.closeKey(key);
            key = store.createKey(kCurrentUser, relative, kRegistryKeyClass);
            if (!key) return fail("a key with an empty name");
            continue;
        }
        if (!key) return fail("a value before any key");
        std::string name;
        size_t i = 0;
        if (line[0] == '@') {
            i = 1;
        } else if (line[0] == '"') {
            if (!readQuoted(line, i, name)) return fail("a value name without its closing quote");
        } else {
            return fail("neither a key nor a value");
        }
        if (i >= line.size() || line[i] != '=') return fail("a value without '='");
        RegistryValue value;
        if (!readValue(line.substr(i + 1), value)) return fail("a value that cannot be read");
        store.setValue(key, name, value);
    }
    if (key) store.closeKey(key);
    // A text of nothing but blank lines and comments gets here without a header and is refused,
    // unlike an empty one.
    if (!header && !text.empty()) {
        problem = "not a registry export";
        return false;
    }
    return true;
}

RegFileStore::RegFileStore(std::string path, std::string saverKey)
    : path_(std::move(path)), saverKey_(std::move(saverKey)) {
    read();
}

void RegFileStore::read() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;  // no file yet: nothing saved
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size < 0 || size_t(size) > kMaxFileSize) {
        problem_ = "the file is too large to be a settings file";
    } else {
        std::string text(size_t(size), '\0');
        in.read(text.data(), size);
        // The trial run goes to a store that is thrown away, so a damaged file leaves memory_
        // empty and the defaults apply. The second run fills memory_ directly, past this class's
        // own setters, so loading does not mark anything as changed.
        MemoryRegistryStore parsed;
        if (parse(text, saverKey_, parsed, problem_)) {
            parse(text, saverKey_, memory_, problem_);
            return;
        }
    }
    // Stays set for the life of the object: later changes are kept in memory but not saved.
    damaged_ = true;
    std::fprintf(stderr, "vantolux: the settings file %s is damaged (%s); using the defaults and leaving it as it is\n",
                 path_.c_str(), problem_.c_str());
}

std::string RegFileStore::text() const {
    std::string out = std::string(kHeader) + "\r\n";
    const Node* saver = memory_.find(saverKey_);
    if (saver) writeKey(out, std::string(kRootName) + "\\" + saverKey_, *saver);
    return out;
}

void RegFileStore::writeIfDone() {
    // While a key is open more changes may follow, so a group of them is saved in one write.
    if (!dirty_ || memory_.openHandles() != 0) return;
    // Cleared before the attempt, so a failed save is tried again after the next change and not at
    // each close.
    dirty_ = false;
    if (damaged_) return;
    const size_t slash = path_.rfind('/');
    if (slash != std::string::npos) {
        // Make the folder chain; ones that exist are fine.
        const std::string folder = path_.substr(0, slash);
        // For "/a/b" this makes "/a" and then "/a/b". Starting at 1 skips the slash in front.
        for (size_t at = 1; at <= folder.size(); ++at)
            if (at == folder.size() || folder[at] == '/') mkdir(folder.substr(0, at).c_str(), 0700);
    }
    // In the same folder, so that the rename stays within one file system and replaces the old
    // file in one step. The process number keeps two savers from writing to the same temporary
    // file.
    const std::string temporary = path_ + ".tmp" + std::to_string(getpid());
    const std::string content = text();
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool written = fd >= 0;
    // write may take fewer bytes than it was given, so the loop goes on from where it stopped.
    for (size_t done = 0; written && done < content.size();) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        written = n > 0;
        done += written ? size_t(n) : 0;
    }
    // The data must reach the disk before the rename, or a power failure could leave the final
    // name on an incomplete file.
    written = written && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (written && std::rename(temporary.c_str(), path_.c_str()) == 0) return;
    unlink(temporary.c_str());
    problem_ = std::string("cannot write the file: ") + std::strerror(errno);
    std::fprintf(stderr, "vantolux: the settings could not be saved to %s: %s\n", path_.c_str(),
                 std::strerror(errno));
}

RegistryStore::Key RegFileStore::createKey(Key parent, const std::string& path, const std::string& keyClass) {
    const Key key = memory_.createKey(parent, path, keyClass);
    // Marks a change even if the key was there before; the write waits until the key is closed.
    dirty_ = dirty_ || key != 0;
    return key;
}

RegistryStore::Key RegFileStore::openKey(Key parent, const std::string& path) { return memory_.openKey(parent, path); }

void RegFileStore::closeKey(Key key) {
    memory_.closeKey(key);
    writeIfDone();
}

bool RegFileStore::queryValue(Key key, const std::string& name, RegistryValue& value) {
    return memory_.queryValue(key, name, value);
}

bool RegFileStore::setValue(Key key, const std::string& name, const RegistryValue& value) {
    const bool set = memory_.setValue(key, name, value);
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
    const bool deleted = memory_.deleteKey(parent, path);
    dirty_ = dirty_ || deleted;
    // The parent can be the root, which has no handle to close, so the save is tried here.
    // deleteValue leaves it to closeKey.
    writeIfDone();
    return deleted;
}

bool RegFileStore::deleteValue(Key key, const std::string& name) {
    const bool deleted = memory_.deleteValue(key, name);
    dirty_ = dirty_ || deleted;
    return deleted;
}

// The first path below the screen savers key fixes the file for good, and that whole path becomes
// the saver key, so the saver's own key has to be asked for before any of its subkeys. Until then
// the result is null and callers answer as an empty store would.
RegFileStore* SettingsFolderStore::storeFor(Key parent, const std::string& path) {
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
    RegFileStore* file = storeFor(parent, path);
    return file ? file->openKey(parent, path) : 0;
}

void SettingsFolderStore::closeKey(Key key) {
    // Goes through the file's closeKey, as that is where pending changes are saved.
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
    return file_ ? file_->enumValue(key, index, name, value) : Enumerated::kEnd;
}

RegistryStore::Enumerated SettingsFolderStore::enumSubkey(Key key, uint32_t index, std::string& name) {
    return file_ ? file_->enumSubkey(key, index, name) : Enumerated::kEnd;
}

bool SettingsFolderStore::deleteKey(Key parent, const std::string& path) {
    // Does not pick a file itself: before a key has been created or opened, nothing is deleted and
    // the answer is false.
    return file_ && file_->deleteKey(parent, path);
}

bool SettingsFolderStore::deleteValue(Key key, const std::string& name) {
    return file_ && file_->deleteValue(key, name);
}

} // namespace vantolux
