/*
 * Turns a tree of registry keys into export text and back. Writing walks the nodes depth first
 * from the saver's key; reading goes line by line and keeps one key open, which takes the values
 * until the next key line. The directions mirror each other: keyFromText undoes keyText,
 * readQuoted undoes quoted, and readValue undoes valueText. A change to one needs its counterpart
 * changed too, because RegFileStore refuses to save text that does not read back the same. Parsing
 * stops at the first bad line and leaves the keys read so far in the store.
 */
#include "platforms/linux-desktop/RegFileCodec.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "settings/RegistryPersistence.h"

namespace vantolux {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kRootName = "HKEY_CURRENT_USER";

using Node = MemoryRegistryStore::Node;

// Taken as unsigned, bytes from 0x80 up are not control bytes, so UTF-8 text passes unescaped; as
// negative chars they would fall below 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted name: backslash and quote escaped as the export format does, and
// control bytes as \xHH so that a CR or LF can never break the line.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (isControl(uint8_t(c))) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(uint8_t(c)));
            out += escaped;
            continue;
        }
        // A name holding the four characters \x41 is written as \\x41, so readQuoted gives the
        // text back and not the byte 0x41.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A key line has no escape of its own (backslash separates keys), so control
// bytes and the percent sign itself are written as %XX.
std::string keyText(const std::string& path) {
    std::string out;
    for (char c : path) {
        // Escaping the percent sign keeps a key named "a%41" apart from "aA": it is written as
        // a%2541.
        if (isControl(uint8_t(c)) || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(uint8_t(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// A percent sign not followed by two hex digits stays as it is: files written
// before percent signs were escaped read as they always did.
std::string keyFromText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // "%0A" becomes one line feed, while the percent sign in "5% off" stays because a space is
        // no hex digit.
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string hexBytes(const std::string& data) {
    std::string out;
    char byte[4];
    for (size_t i = 0; i < data.size(); ++i) {
        // The uint8_t step keeps the byte 0xFF at two digits; sign-extended it would print as
        // ffffffff and be cut off by the buffer.
        std::snprintf(byte, sizeof byte, "%02x", unsigned(uint8_t(data[i])));
        if (i) out += ',';
        out += byte;
    }
    return out;
}

std::string valueText(const RegistryValue& value) {
    // The bytes are stored lowest first: 10 27 00 00 is written as dword:00002710. A dword of
    // another length falls through to the hex(type) form, which keeps its bytes as they are.
    if (value.type == kRegDword && value.data.size() == 4) {
        const auto* b = reinterpret_cast<const uint8_t*>(value.data.data());
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x",
                      unsigned(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24));
        return text;
    }
    // A string with exactly one terminator and no other zero reads back as it was.
    // Other strings, those with control bytes among them, take the hex form.
    if (value.type == kRegSz && !value.data.empty() && value.data.find('\0') == value.data.size() - 1 &&
        std::none_of(value.data.begin(), value.data.end() - 1, [](char c) { return isControl(uint8_t(c)); }))
        return quoted(value.data.substr(0, value.data.size() - 1));
    // The bare prefix stands for the binary type; what is left carries its type number in hex, so
    // types unknown here survive a round trip.
    if (value.type == kRegBinary) return "hex:" + hexBytes(value.data);
    char type[24];
    std::snprintf(type, sizeof type, "hex(%x):", unsigned(value.type));
    return type + hexBytes(value.data);
}

void writeKey(std::string& out, const std::string& path, const Node& node) {
    out += "\r\n[" + keyText(path) + "]\r\n";
    // A key's values must come before its subkeys, because the parser gives a value to the latest
    // key line above it.
    for (const auto& [name, value] : node.values)
        out += (name.empty() ? std::string("@") : quoted(name)) + "=" + valueText(value) + "\r\n";
    for (const auto& [name, sub] : node.subkeys) writeKey(out, path + "\\" + name, *sub);
}

// Reads a quoted string starting at text[i] == '"'; i ends after the closing quote.
bool readQuoted(const std::string& text, size_t& i, std::string& out) {
    out.clear();
    for (++i; i < text.size(); ++i) {
        // The \xHH form is tried before the plain escape. With fewer than two hex digits after it,
        // \x is read as an escaped x.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) >= 0 &&
            hexDigit(text[i + 3]) >= 0) {
            out += char(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] == '"') {
            ++i;
            return true;
        } else {
            out += text[i];
        }
    }
    // A backslash before the last quote escapes it, so "C:\" has no closing quote and fails.
    return false;
}

bool readHex(const std::string& text, std::string& out) {
    out.clear();
    size_t i = 0;
    // Each round takes two digits and the comma after them: "0a,ff" gives the bytes 0A and FF.
    // Empty text gives empty data, and a lone digit at the end is refused.
    while (i < text.size()) {
        if (i + 2 > text.size()) return false;
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long byte = std::strtol(pair.c_str(), &end, 16);
        // strtol stops at the first character it cannot use, so "0g" ends one short and is
        // refused.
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
        if (!readQuoted(text, i, s) || i != text.size()) return false;
        // Puts back the terminator that valueText left out: "abc" becomes four bytes.
        value = {kRegSz, s + std::string(1, '\0')};
        return true;
    }
    // rfind with position 0 tests for a prefix without searching the rest of the text.
    if (text.rfind("dword:", 0) == 0) {
        const std::string digits = text.substr(6);
        if (digits.size() != 8) return false;
        char* end = nullptr;
        const unsigned long v = std::strtoul(digits.c_str(), &end, 16);
        if (end != digits.c_str() + 8) return false;
        const auto u = uint32_t(v);
        // Lowest byte first, the reverse of valueText and independent of the machine's own byte
        // order.
        value = {kRegDword, std::string{char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)}};
        return true;
    }
    if (text.rfind("hex:", 0) == 0) {
        value.type = kRegBinary;
        return readHex(text.substr(4), value.data);
    }
    if (text.rfind("hex(", 0) == 0) {
        const size_t close = text.find("):");
        // The type digits start at index 4, so a bracket closing there means "hex():" with no
        // type.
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

bool parseRegFile(const std::string& text, const std::string& saverKey, MemoryRegistryStore& store,
                  std::string& problem) {
    std::istringstream lines(text);
    std::string line;
    uint32_t number = 0;
    RegistryStore::Key key = 0;
    bool header = false;
    const std::string prefix = std::string(kRootName) + "\\";
    auto fail = [&](const std::string& why) {
        problem = "line " + std::to_string(number) + ": " + why;
        // Closing the open key here means that a failed parse leaves no handle open in the store.
        if (key) store.closeKey(key);
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // getline splits at the line feed, so the carriage return of a CRLF ending is still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.empty() || line[0] == ';') continue;
        if (!header) {
            if (line != kHeader) return fail("not a registry export (the first line is not \"" + std::string(kHeader) + "\")");
            header = true;
            continue;
        }
        if (line[0] == '[') {
            // A lone "[" fails here too, so the length taken below cannot wrap under zero.
            if (line.back() != ']') return fail("a key line without its closing bracket");
            // Unescaped before the checks, so they compare the same path that createKey gets.
            const std::string path = keyFromText(line.substr(1, line.size() - 2));
            if (path.rfind(prefix, 0) != 0) return fail("a key outside " + std::string(kRootName));
            const std::string relative = path.substr(prefix.size());
            // The file holds one saver: nothing outside its key.
            if (relative != saverKey && relative.rfind(saverKey + "\\", 0) != 0)
                return fail("a key outside this saver's key");
            // Closed once the new key line has passed the checks; until then fail() still closes
            // it.
            if (key) store.closeKey(key);
            key = store.createKey(RegistryStore::kCurrentUser, relative, kRegistryKeyClass);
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
    // Reached without a header when the text holds nothing but blank and comment lines. Entirely
    // empty text counts as a store without settings, not as damage.
    if (!header && !text.empty()) {
        problem = "not a registry export";
        return false;
    }
    return true;
}

std::string regFileText(const MemoryRegistryStore& store, const std::string& saverKey) {
    std::string out = std::string(kHeader) + "\r\n";
    // Without the saver's key the text is the header alone, which parseRegFile accepts.
    const Node* saver = store.find(saverKey);
    if (saver) writeKey(out, std::string(kRootName) + "\\" + saverKey, *saver);
    return out;
}

} // namespace vantolux
