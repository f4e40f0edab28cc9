#include "render/Texture.h"

#include <cstring>

#include "io/StreamFields.h"
#include "seams/HttpClient.h"
#include "render/ImageDecoder.h"
#include "base/Log.h"

namespace vantolux {

namespace {

HttpClient* gHttpClient = nullptr;
void (*gTextureNameDeleter)(uint32_t) = nullptr;

// The body of an HTTP request as an InputStream: delivers until the count is
// met or the body ends; nothing when the request did not open.
class DownloadInputStream final : public InputStream {
public:
    explicit DownloadInputStream(HttpRequest* request) : request_(request) {}
    uint32_t read(void* buffer, uint32_t length) override {
        uint32_t delivered = 0;
        while (request_ && delivered < length) {
            const uint32_t n = request_->read(static_cast<uint8_t*>(buffer) + delivered, length - delivered);
            if (n == 0) break;
            delivered += n;
        }
        return delivered;
    }

private:
    HttpRequest* request_;
};

void adopt(Texture& texture, Image& image) {
    texture.width = image.width;
    texture.height = image.height;
    texture.format = image.format;
    texture.pixels = std::move(image.pixels);
}

// Decodes into `image`, logging why when the file cannot be used.
bool decodeLogged(bool jpeg, InputStream& stream, Image& image, uint64_t maxPixelBytes, std::string& failure) {
    if (jpeg ? decodeJpeg(stream, image, &failure, maxPixelBytes) : decodePng(stream, image, &failure, maxPixelBytes))
        return true;
    Log::message("Could not decode the image: %s", failure.c_str());
    return false;
}

// A failed embedded image leaves the texture empty (it uploads as one black
// texel); nothing of a previous image may stay half in place. Returns whether
// the package's budget was what the image did not fit.
bool decodeEmbedded(bool jpeg, InputStream& stream, Texture& texture, uint64_t* pixelBudget) {
    Image image;
    std::string failure;
    const bool decoded = decodeLogged(jpeg, stream, image, pixelBudget ? *pixelBudget : kMaxImageBytes, failure);
    if (pixelBudget) *pixelBudget -= image.pixels.size();
    adopt(texture, image);
    return !decoded && failure == kOverPackageBudget;
}

void download(Texture& texture, uint64_t* pixelBudget) {
    Log::message("Attempting to download from URL '%s'", texture.downloadAddress.c_str());
    const std::string& address = texture.downloadAddress;
    // Opened before the format is known, as the record asks; an unrecognised
    // extension just closes it again.
    std::unique_ptr<HttpRequest> request = gHttpClient ? gHttpClient->open(address) : nullptr;
    const size_t dot = address.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : address.substr(dot + 1);

    bool jpeg;
    if (extension == "jpg" || extension == "jpe" || extension == "jpeg") {
        jpeg = true;
    } else if (extension == "png") {
        jpeg = false;
    } else {
        Log::message("Could not deduce image file format from unrecognised file extension '%s'", extension.c_str());
        return;
    }

    Log::message(jpeg ? "Assuming file is a JPEG format" : "Assuming file is a PNG format");
    DownloadInputStream stream(request.get());
    // The embedded image is only replaced by a complete decode.
    Image image;
    std::string failure;
    // The embedded image's share of the budget is free again once replaced.
    const uint64_t embedded = texture.pixels.size();
    if (decodeLogged(jpeg, stream, image, pixelBudget ? *pixelBudget + embedded : kMaxImageBytes, failure)) {
        Log::message("Downloaded from URL");
        if (pixelBudget) *pixelBudget = *pixelBudget + embedded - image.pixels.size();
        adopt(texture, image);
    } else {
        Log::message("Failed to download from URL");
    }
}

} // namespace

Texture::~Texture() {
    if (textureName != 0 && gTextureNameDeleter) gTextureNameDeleter(textureName);
}

bool Texture::load(InputStream& stream, uint64_t* pixelBudget) {
    LogScope scope("Texture::load(InputStream& stream)");
    downloadAddress = readString(stream);
    opaque = readFlag(stream);
    char tag[4] = {};
    stream.read(tag, 4);
    const bool jpeg = std::memcmp(tag, "JPEG", 4) == 0;
    Log::message(jpeg ? "Loading as a JPEG" : "Loading as a PNG");
    const bool overBudget = decodeEmbedded(jpeg, stream, *this, pixelBudget);
    if (!downloadAddress.empty()) download(*this, pixelBudget);
    return overBudget && pixels.empty();
}

void setTextureHttpClient(HttpClient* client) { gHttpClient = client; }
HttpClient* textureHttpClient() { return gHttpClient; }
void setTextureNameDeleter(void (*deleter)(uint32_t)) { gTextureNameDeleter = deleter; }

} // namespace vantolux
