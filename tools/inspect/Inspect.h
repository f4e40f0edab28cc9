#pragma once
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "render/ImageDecoder.h"

namespace vantolux::inspect {

struct InspectResult {
    // The report: sizes, counts, record offsets, theme, playback, textures,
    // settings and "problems" (each "offset N: ..."). A damaged package still
    // gets a report of what could be read.
    nlohmann::json report;
    bool complete = false;  // the whole package was read
    bool valid = false;     // ... and breaks none of the format's rules

    int exitStatus() const { return complete && valid ? 0 : 1; }
};

// Reads the package that `path` ends with (a screen saver or a bare
// container), or with `raw` the inflated package the file holds, through the
// runtime's own stream chain and reader, then checks it. Uses the program-wide
// scene tables and leaves them empty. Never downloads anything.
// `textureBudget` is the decoded pixels the textures may take together (the
// runtime's; lowered by tests).
InspectResult inspectFile(const std::string& path, bool raw, uint64_t textureBudget = kMaxPackageTextureBytes);

// A readable account of a report.
std::string summaryText(const nlohmann::json& report);

extern const char* const kInspectUsage;

// The whole tool; returns the exit status (0 valid, 1 damaged or invalid,
// 2 usage error).
int runInspect(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace vantolux::inspect
