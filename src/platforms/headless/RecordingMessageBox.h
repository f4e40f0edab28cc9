#pragma once
#include <string>
#include <vector>

#include "seams/MessageBoxSeam.h"

namespace vantolux {

// A message box nobody has to dismiss: it writes the text to standard error
// and keeps every box shown, so callers can tell what the user would have seen.
class RecordingMessageBox : public MessageBoxSeam {
public:
    struct Shown {
        std::string text;
        std::string caption;
    };

    void show(const char* text, const char* caption) override;
    const std::vector<Shown>& shown() const { return shown_; }

private:
    std::vector<Shown> shown_;
};

} // namespace vantolux
