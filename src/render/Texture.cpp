#include "render/Texture.h"

#include <cstring>

#include "io/StreamFields.h"
#include "platform/HttpClient.h"
#include "render/ImageDecoder.h"
#include "shell/Log.h"

namespace vantolux {

namespace {

HttpClient* gHttpClient = nullptr;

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

bool decode(bool jpeg, InputStream& stream, Texture& texture) {
    Image image;
    if (!(jpeg ? decodeJpeg(stream, image) : decodePng(stream, image))) return false;
    adopt(texture, image);
    return true;
}

void download(Texture& texture) {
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
    if (jpeg ? decodeJpeg(stream, image) : decodePng(stream, image)) {
        Log::message("Downloaded from URL");
        adopt(texture, image);
    } else {
        Log::message("Failed to download from URL");
    }
}

} // namespace

Texture::~Texture() = default;

void Texture::load(InputStream& stream) {
    LogScope scope("Texture::load(InputStream& stream)");
    downloadAddress = readString(stream);
    opaque = readFlag(stream);
    char tag[4];
    stream.read(tag, 4);
    if (std::memcmp(tag, "JPEG", 4) == 0) {
        Log::message("Loading as a JPEG");
        decode(true, stream, *this);
    } else {
        Log::message("Loading as a PNG");
        decode(false, stream, *this);
    }
    if (!downloadAddress.empty()) download(*this);
}

void setTextureHttpClient(HttpClient* client) { gHttpClient = client; }
HttpClient* textureHttpClient() { return gHttpClient; }

} // namespace vantolux
