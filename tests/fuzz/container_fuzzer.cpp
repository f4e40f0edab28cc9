// Writes arbitrary bytes to a file and opens it as a screen saver opens its
// own file: the container trailer, then the whole inflate chain to the end of
// the inflated size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "base/PackageError.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"

namespace {

const std::string& scratchPath() {
    static const std::string path = "/tmp/vantolux-container-fuzz-" + std::to_string(getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantolux;
    std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        PackageLocation location = openPackage(scratchPath());
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize,
                                   location.inflatedSize, nullptr);
        uint8_t buffer[4096];
        for (uint32_t left = stream.total(); left > 0;) {
            const uint32_t chunk = left < sizeof buffer ? left : uint32_t(sizeof buffer);
            stream.read(buffer, chunk);
            left -= chunk;
        }
    } catch (const PackageError&) {
        // Damage is reported, never looped on.
    }
    return 0;
}
