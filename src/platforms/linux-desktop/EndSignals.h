#pragma once

namespace vantolux {

// SIGTERM, SIGINT and SIGHUP end the saver. Once its window exists they call
// `close` (which must be signal-safe: the window host closes at the next turn
// of its loop). While the package is loading nothing is shown or changed yet
// that would need undoing, and a long load (a large package, textures over
// HTTP) must not keep the signal waiting: the process ends at once, with
// exit code 0 as a closed saver's.
void installEndSignals(void (*close)());

// An end signal came.
bool endRequested();

// Marks a load under way for as long as it lives.
class LoadUnderway {
public:
    LoadUnderway();
    ~LoadUnderway();
    LoadUnderway(const LoadUnderway&) = delete;
    LoadUnderway& operator=(const LoadUnderway&) = delete;
};

} // namespace vantolux
