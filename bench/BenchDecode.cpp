// The decode baseline: draws every page of a document like the export does, but the device only
// reads each image's decoded data and throws it away, writing nothing.
#include <CPage.h>
#include <CPdf.h>
#include <PdfEngine.h>

#include <OutputDev.h>
#include <Stream.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace {

// Both image callbacks hand their stream to Drain and ignore geometry, colour map and masks, so
// what is measured is decoding without colour conversion or output.
class DecodeOnlyDev : public OutputDev {
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    void drawImageMask(GfxState*, Object*, Stream* str, int, int, bool, bool, bool) override {
        Drain(str);
    }
    void drawImage(GfxState*, Object*, Stream* str, int, int, GfxImageColorMap*, bool, const int*,
                   bool) override {
        Drain(str);
    }
    // Runs on across pages, since main draws the whole document with one device; an image drawn
    // twice is decoded and counted twice.
    long long bytes = 0;

private:
    // Reads until doGetChars returns 0 or less. With full reads, 150000 decoded bytes arrive as
    // 65536, 65536 and 18928, each overwriting the last in m_buffer.
    void Drain(Stream* str) {
        str->reset();
        int got;
        while ((got = str->doGetChars(static_cast<int>(m_buffer.size()), m_buffer.data())) > 0)
            bytes += got;
        str->close();
    }
    // Braces around the size would make a one-element list instead of 64 KiB.
    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(64 * 1024);
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: folinex-bench-decode INPUT.pdf\n");
        return 64;
    }
    int count = 0;
    // An empty, null-terminated argument list to match the count of 0.
    char* args[] = {nullptr};
    char** pArgs = args;
    if (pdfobjects::InitEngine(&count, &pArgs, nullptr) != 0)
        return 2;
    int result = 0;
    try {
        // Declared inside the try block so that pdf and dev go out of scope before DestroyEngine
        // runs, also after an exception.
        auto pdf = pdfobjects::CPdf::getInstance(argv[1]);
        DecodeOnlyDev dev;
        pdfobjects::DisplayParams params;
        for (int n = 1; n <= pdf->getPageCount(); ++n)
            pdf->getPage(n)->displayPage(dev, params);
        std::printf("%lld bytes decoded\n", dev.bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folinex-bench-decode: %s\n", e.what());
        result = 1;
    }
    pdfobjects::DestroyEngine();
    return result;
}
