#pragma once
#include "seams/MessageBoxSeam.h"

namespace vantolux {

// A user32 message box with an OK button and no owner window.
class WinMessageBox final : public MessageBoxSeam {
public:
    void show(const char* text, const char* caption) override;
};

} // namespace vantolux
