// Loading cost of a scene package against the bare library work on the same
// bytes: one zlib inflate of the stream plus a libjpeg/libpng decode of every
// embedded image from memory. Prints "ratio load VALUE" (goal: at most 1.25).
//
// Both sides do the same job with the pixels: every image is decoded into
// its own buffer, allocated in that run and held until the run ends (the
// loader keeps them all for the upload). So both pay for touching fresh
// memory, and neither clears a buffer it is about to overwrite.
#include <benchmark/benchmark.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "scene/PackageReader.h"
#include "scene/PackageWriter.h"
#include "base/Log.h"
#include "support/TestSupport.h"

using namespace vantolux;

namespace {

// Photo-like content (smooth gradients plus grain), so the JPEGs and PNGs
// compress the way real textures do.
std::vector<uint8_t> pattern(uint32_t width, uint32_t height, int channels, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(size_t(width) * height * channels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const float wave = std::sin(float(x) * 0.01f * float(c + 1) + float(seed)) * std::cos(float(y) * 0.013f);
                pixels[(size_t(y) * width + x) * channels + c] = uint8_t(128 + 100 * wave + float(random() % 24));
            }
    return pixels;
}

struct BenchPackage {
    test::TempFile file{"bench.scr"};
    std::vector<uint8_t> container;
    std::vector<TextureRecord> textures;

    BenchPackage() {
        test::PackageParts parts;
        test::fillSmallScene(parts);
        parts.textures.clear();
        for (uint32_t i = 0; i < 4; ++i) {
            TextureRecord jpeg;
            jpeg.formatTag = {'J', 'P', 'E', 'G'};
            jpeg.image = test::encodeJpeg(1024, 1024, 3, pattern(1024, 1024, 3, i), 92);
            parts.textures.push_back(jpeg);
        }
        for (uint32_t i = 0; i < 2; ++i) {
            TextureRecord png;
            png.opaque = false;
            png.image = test::encodePng(512, 512, PNG_COLOR_TYPE_RGB_ALPHA, pattern(512, 512, 4, 10 + i));
            parts.textures.push_back(png);
        }
        textures = parts.textures;
        container = compressPackage(parts.write());
        file.write(container);
    }
};

BenchPackage& package() {
    static BenchPackage p;
    return p;
}

void loadPackage(benchmark::State& state) {
    Log::setConsole(nullptr);
    for (auto _ : state) {
        PackageLocation location = openPackage(package().file.path());
        {
            ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize,
                                       location.inflatedSize, nullptr);
            SettingsNode settings;
            readPackage(stream, settings);
        }
        benchmark::DoNotOptimize(scene().textures.size());
        clearScene();
    }
}

bool decodeJpegFromMemory(const std::vector<uint8_t>& bytes, UninitializedBytes& out) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const size_t row = size_t(cinfo.output_width) * cinfo.output_components;
    out.resize(row * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW p = out.data() + row * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool decodePngFromMemory(const std::vector<uint8_t>& bytes, UninitializedBytes& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
}

void bareLibraryWork(benchmark::State& state) {
    const std::vector<uint8_t>& container = package().container;
    const uint32_t inflatedSize = *reinterpret_cast<const uint32_t*>(container.data() + container.size() - 4);
    const std::vector<TextureRecord>& textures = package().textures;
    std::vector<uint8_t> inflated(inflatedSize);
    for (auto _ : state) {
        uLongf size = inflatedSize;
        uncompress(inflated.data(), &size, container.data(), uLong(container.size() - 8));
        std::vector<UninitializedBytes> pixels(textures.size());
        for (size_t i = 0; i < textures.size(); ++i) {
            if (textures[i].isJpeg())
                decodeJpegFromMemory(textures[i].image, pixels[i]);
            else
                decodePngFromMemory(textures[i].image, pixels[i]);
        }
        benchmark::DoNotOptimize(pixels.back().data());
    }
}

// Collects the mean real time of every benchmark run. The table is printed
// without colour escapes: with colour, the reset code that ends the table
// would stand at the start of the next line, the ratio line, so readers of
// lines beginning with "ratio" would miss it in a file.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(loadPackage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bareLibraryWork)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    package();
    std::printf("package: %zu bytes compressed, %zu textures\n", package().container.size(), package().textures.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    std::cout.flush();
    if (reporter.times.count("loadPackage") && reporter.times.count("bareLibraryWork"))
        std::printf("ratio load %.3f\n", reporter.times["loadPackage"] / reporter.times["bareLibraryWork"]);
    benchmark::Shutdown();
    return 0;
}
