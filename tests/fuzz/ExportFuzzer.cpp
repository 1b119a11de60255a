// libFuzzer target: exports one fuzzed document through ExportDocumentImages into a temporary
// folder, which is emptied after every input.
#include "ExportDocumentImages.h"

#include <CInflateWitness.h>
#include <Object.h>
#include <Stream.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
std::string g_strInput;
std::string g_strOutFolder;
std::string g_strRoot;
ExportLimits g_limits;

// Keeps the temporary folder for the whole run and removes it at exit.
struct FuzzFolder {
    std::string path;
    ~FuzzFolder() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
} g_folder;

// Decodes every Flate stream ISA-L read again with the engine's decoder, up to as many bytes,
// and aborts when the bytes differ.
class CEngineInflateCheck : public pdfobjects::CInflateWitness {
public:
    void OnInflated(Stream* flate, uint64_t bytes, uint32_t crc) override {
        std::vector<unsigned char> buffer(64 * 1024);
        uLong engineCrc = crc32(0, nullptr, 0);
        uint64_t left = bytes;
        flate->reset();
        while (left > 0) {
            const int want = static_cast<int>(std::min<uint64_t>(left, buffer.size()));
            const int got = flate->doGetChars(want, buffer.data());
            if (got <= 0)
                break;
            engineCrc = crc32(engineCrc, buffer.data(), static_cast<uInt>(got));
            left -= static_cast<uint64_t>(got);
        }
        flate->close();
        if (left != 0 || engineCrc != crc) {
            std::fprintf(stderr, "ISA-L and the engine's Flate decoder differ\n");
            std::abort();
        }
    }
} g_inflateCheck;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    std::string pattern = (std::filesystem::temp_directory_path() / "folinex-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_folder.path = pattern;
    g_strInput = pattern + "/input.pdf";
    g_strOutFolder = pattern + "/out";
    g_strRoot = g_strOutFolder + "/doc";
    std::filesystem::create_directory(g_strOutFolder);
    // A few bytes can declare an image of gigabytes: the export's own limits refuse any file
    // over 64 MB, padding over 16 MB (64 MB a document), content streams decoding to over
    // 16 MB, JBIG2 data that declares over 2^26 pixels, and cap the second JBIG2 decoder's
    // memory at 32 MB, keep font programs and CMaps over 16 MB from the engine and write 1000
    // draws of one image object on a page, so a run neither fills the disk nor slows to a crawl.
    g_limits.maxFileBytes = int64_t(64) << 20;
    g_limits.maxPaddingBytes = int64_t(16) << 20;
    g_limits.maxDocumentPaddingBytes = int64_t(64) << 20;
    g_limits.maxContentBytes = int64_t(16) << 20;
    g_limits.maxJbig2DecoderBytes = int64_t(32) << 20;
    g_limits.maxJbig2Pixels = int64_t(1) << 26;
    g_limits.maxFontBytes = int64_t(16) << 20;
    g_limits.maxDrawsPerObject = 1000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* pFile = std::fopen(g_strInput.c_str(), "wb");
    if (!pFile)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, pFile) != size)
        std::abort();
    std::fclose(pFile);

    // Inputs of odd size take the tool's other choices too: PNG files (stored, as fast as PPM),
    // masks as alpha, each image object once, a record of every image, and JPEG 2000 and fax
    // data in their native files.
    ExportOptions options;
    options.announcements = nullptr;
    options.limits = g_limits;
    // Every Flate stream read through ISA-L is decoded again by the engine's decoder and compared.
    options.inflateWitness = &g_inflateCheck;
    if (size % 2 == 1) {
        options.format.pixels = OutputFormat::Pixels::Png;
        options.format.pngLevel = 0;
        options.bUniqueImages = true;
        options.bRecordImages = true;
        options.format.bAlpha = true;
        options.format.bNative = true;
    }
    ExportOutcome outcome;
    ExportDocumentImages(g_strInput.c_str(), g_strRoot.c_str(), options, outcome);
    const int result = ExportStatus(outcome);
    if (result != 0 && result != 1)
        std::abort(); // 2 would mean the engine failed to start, which no input can cause

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(g_strOutFolder, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
