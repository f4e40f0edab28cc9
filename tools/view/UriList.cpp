/*
 * Picks the first usable local path out of a dropped URI list, going line by line and undoing
 * percent escapes; lines that give no path are passed over.
 */
#include "view/UriList.h"

#include <cctype>

namespace vantolux::view {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
} // namespace

std::string firstFileOfUriList(const std::string& list) {
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(at, end - at);
        // May land one past the end after a last line without a newline, which ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines starting with # are comments; only local files can be read.
        const std::string scheme = "file://";
        if (line.compare(0, scheme.size(), scheme) != 0) continue;
        // file://HOST/path: the path starts at the first slash after the host.
        const size_t path = line.find('/', scheme.size());
        if (path == std::string::npos) continue;
        std::string file;
        for (size_t i = path; i < line.size(); ++i) {
            // %20 becomes 2 * 16 + 0 = 32, a space. An incomplete or non-hex escape is kept as it
            // stands.
            if (line[i] == '%' && i + 2 < line.size() && hexDigit(line[i + 1]) >= 0 && hexDigit(line[i + 2]) >= 0) {
                file.push_back(char(hexDigit(line[i + 1]) * 16 + hexDigit(line[i + 2])));
                i += 2;
            } else {
                file.push_back(line[i]);
            }
        }
        // A decoded %00 would cut the path short in C calls, so the next line is tried.
        if (file.find('\0') == std::string::npos) return file;
    }
    return {};
}

} // namespace vantolux::view
