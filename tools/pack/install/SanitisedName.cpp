#include "pack/install/SaverInstaller.h"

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

} // namespace vantolux::pack
