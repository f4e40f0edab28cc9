#include "pack/install/SaverInstaller.h"

#include <cstdint>

namespace vantolux::pack {

std::string sanitisedName(const std::string& text, const std::string& allowed, char replacement) {
    constexpr size_t kMaxLength = 64;
    std::string out;
    for (char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          (c != '\0' && allowed.find(c) != std::string::npos);
        const char next = kept ? c : replacement;
        if (next != replacement || out.empty() || out.back() != replacement) out += next;
    }
    const auto trimmed = [&](char c) { return c == replacement || c == ' ' || c == '.'; };
    while (!out.empty() && trimmed(out.front())) out.erase(out.begin());
    if (out.size() > kMaxLength) out.resize(kMaxLength);
    while (!out.empty() && trimmed(out.back())) out.pop_back();
    return out;
}

std::string distinctNameSuffix(const std::string& title) {
    bool beyondAscii = false;
    for (char c : title) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    if (!beyondAscii) return {};
    // FNV-1a: small, and fixed by its definition rather than by a library.
    uint32_t hash = 2166136261u;
    for (char c : title) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(hash >> shift) & 0xf];
    return out;
}

} // namespace vantolux::pack
