#pragma once
// A runtime may come Authenticode-signed. A package appended after the
// signature would leave a saver whose signature no longer matches its bytes
// (Windows reports such a file as tampered with), so the certificate table is
// dropped first and the saver is a plain unsigned program.
#include <cstdint>
#include <vector>

namespace vantolux::pack {

// The runtime without its certificate table: the table's bytes (and the
// zeros a signer pads before it) removed from the end of the file and the
// security directory entry zeroed. A file that
// is not a PE program (a Linux runtime) or carries no table comes back as it
// is. Throws std::runtime_error, saying why, for a PE program whose headers
// are damaged or whose table is not where a signer puts it (inside the
// file, at its end, after the sections), rather than write a broken saver.
std::vector<uint8_t> withoutSignature(const std::vector<uint8_t>& runtime);

// Sets a finished saver's PE checksum for its whole file, when the runtime
// carried one (a checksum of 0 means none and stays 0).
void refreshPeChecksum(std::vector<uint8_t>& saver);

} // namespace vantolux::pack
