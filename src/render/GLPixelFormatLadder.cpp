/*
 * Negotiates a pixel format by retrying with ever smaller requests. negotiatePixelFormat lets
 * stepDown adjust the request before each attempt, asks the driver to choose and describe a
 * format, and takes the first one that is hardware accelerated, or any once software is accepted.
 * The request belongs to the caller and keeps its reductions.
 */
#include "render/GLPixelFormatLadder.h"

#include "seams/MessageBoxSeam.h"
#include "seams/PixelFormatDriver.h"
#include "base/Log.h"

namespace vantolux {
namespace {

constexpr uint8_t kFullColourBits = 32;
constexpr uint8_t kFullAlphaBits = 8;
constexpr uint8_t kFullDepthBits = 24;
constexpr uint8_t kFullStencilBits = 8;

// Shared by the initial request and attempt 5, so both start from the same full depths.
void restoreFullRequest(PixelFormatDescriptor& request) {
    request.colourBits = kFullColourBits;
    request.alphaBits = kFullAlphaBits;
    request.depthBits = kFullDepthBits;
    request.stencilBits = kFullStencilBits;
}

// Adjusts the request before an attempt; the changes accumulate. Attempts 6
// to 9 repeat the reductions of 1 to 4 once software formats are accepted.
void stepDown(int attempt, PixelFormatDescriptor& request, bool& acceptSoftware, MessageBoxSeam& messageBox) {
    // Attempt 0 falls to the default and tries the request as the caller passed it. By attempt 4
    // the reductions add up to 16-bit colour, no alpha, no stencil and 16-bit depth.
    switch (attempt) {
    case 1:
    case 6:
        Log::message("Attempting a pixel format without destination alpha");
        request.alphaBits = 0;
        break;
    case 2:
    case 7:
        Log::message("Attempting a pixel format with 16bit colour buffer");
        request.colourBits = 16;
        break;
    case 3:
    case 8:
        Log::message("Attempting a pixel format without 8bit stencil buffer");
        request.stencilBits = 0;
        break;
    case 4:
    case 9:
        Log::message("Attempting a pixel format with 16bit depth buffer");
        request.depthBits = 16;
        break;
    case 5:
        Log::message("Giving up on a hardware accelerated pixel format");
        // Undoes the reductions of 1 to 4, so that software formats are first tried at full
        // quality.
        restoreFullRequest(request);
        acceptSoftware = true;
        break;
    case kLastPixelFormatAttempt:
        Log::message("Could not find a suitable pixel format");
        showSeriousError(messageBox);
        break;
    default:
        break;
    }
}

} // namespace

PixelFormatDescriptor initialPixelFormatRequest() {
    PixelFormatDescriptor request;
    request.flags = kPfdDrawToWindow | kPfdSupportOpenGL | kPfdDoubleBuffer;
    restoreFullRequest(request);
    return request;
}

bool isHardwareAccelerated(const PixelFormatDescriptor& format) {
    // Only a generic format without the accelerated flag counts as software.
    return (format.flags & kPfdGenericFormat) == 0 || (format.flags & kPfdGenericAccelerated) != 0;
}

int negotiatePixelFormat(PixelFormatDriver& driver, MessageBoxSeam& messageBox, uintptr_t device,
                         PixelFormatDescriptor& request, PixelFormatDescriptor& described) {
    // Starts false for every negotiation, even when the request arrives already reduced by an
    // earlier one.
    bool acceptSoftware = false;
    for (int attempt = 0; attempt <= kLastPixelFormatAttempt; ++attempt) {
        stepDown(attempt, request, acceptSoftware, messageBox);
        const int format = driver.choosePixelFormat(device, request);
        // Zero is the driver's failure value; the next attempt then runs with a smaller request.
        if (format == 0) {
            Log::message("ChoosePixelFormat() failed");
            continue;
        }
        // Cleared each time so that no field of a rejected format remains.
        described = PixelFormatDescriptor{};
        if (!driver.describePixelFormat(device, format, described)) {
            Log::message("DescribePixelFormat() failed");
            continue;
        }
        if (acceptSoftware || isHardwareAccelerated(described)) return format;
        Log::message("Ignoring pixel format as it is not hardware accelerated");
    }
    return 0;
}

void showSeriousError(MessageBoxSeam& messageBox) {
    messageBox.show("A serious error has occured and this application may become unstable", "Error");
}

} // namespace vantolux
