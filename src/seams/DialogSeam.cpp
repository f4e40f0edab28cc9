#include "seams/DialogSeam.h"

namespace vantolux {

namespace {
DialogSeam* g_dialogSeam = nullptr;
} // namespace

void installDialogSeam(DialogSeam* seam) { g_dialogSeam = seam; }
DialogSeam* installedDialogSeam() { return g_dialogSeam; }

} // namespace vantolux
