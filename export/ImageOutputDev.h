#pragma once
// The output device of an export: draws nothing and writes every image the engine hands it as
// <root>-NNN.jpg (JPEG data as stored), .pbm (stencil masks, 1-bit single-component images) or
// .ppm (everything else, as 8-bit RGB). Used by one thread; lives for one document.
#include <OutputDev.h>

#include <cstdio>
#include <string>
#include <vector>

class ImageOutputDev : public OutputDev {
public:
    // root: path prefix of the files (copied). bDumpJpeg: copy JPEG-encoded images out as .jpg.
    ImageOutputDev(const char* root, bool bDumpJpeg);
    ~ImageOutputDev() override;
    ImageOutputDev(const ImageOutputDev&) = delete;
    ImageOutputDev& operator=(const ImageOutputDev&) = delete;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    // Type 3 glyph procedures are not run, so images inside glyphs never reach the device.
    bool interpretType3Chars() override { return false; }

    // A tiling pattern's cell is drawn once per fill, not once per tile: a tiny step would
    // otherwise repeat its images millions of times.
    bool useTilingPatternFill() override { return true; }
    bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* cat, GfxTilingPattern* tPat,
                           const double* mat, int x0, int y0, int x1, int y1, double xStep,
                           double yStep) override;
    // Once the image limit is reached, forms are no longer interpreted, so that forms drawing
    // forms cannot multiply the work beyond it.
    bool useDrawForm() override { return m_bLimitReached; }
    void drawForm(Ref /*id*/) override {}

    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                       bool invert, bool interpolate, bool inlineImg) override;
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                   bool inlineImg) override;

    // True once constructed.
    bool isOk() const { return m_bOk; }

    // Most images one document may hand over; later ones are not written, the limit is reported
    // once and counts as a failed file. Process-wide, read at construction (tests lower it).
    static constexpr int kDefaultImageLimit = 1000000;
    static void SetImageLimit(int limit);

    // Files that could not be created or fully written so far.
    int GetFailedFileCount() const { return m_nFailedFiles; }
    // Numbers handed out so far (including those of failed files).
    int GetImageCount() const { return m_nImage; }

private:
    // Forms the next name with extension ext ("jpg", "pbm", "ppm") and opens it; null on failure
    // (reported, counted; the number stays used).
    FILE* OpenNextFile(const char* ext);
    // False, reporting the limit when first met, once the document has used up its numbers.
    bool TakeNumber();
    // Uses up the next number for an image that is not written; reports why and counts it failed.
    void SkipNextFile(const char* ext, const char* reason);
    // Closes pFile, reporting and counting a write error seen before or at the close.
    void FinishFile(FILE* pFile, bool bWriteOk);

    void WriteJpeg(Stream* str);
    void WritePbm(Stream* str, int width, int height, bool bInvert);
    void WritePpm(Stream* str, int width, int height, GfxImageColorMap* colorMap);

    std::string m_strRoot;
    std::vector<char> m_fileName; // room for root, "-", up to ten digits, ".ext" and the null
    bool m_bDumpJpeg;
    int m_nImage = 0;
    bool m_bOk = false;
    int m_nFailedFiles = 0;
    int m_nImageLimit;
    bool m_bLimitReached = false;
    std::vector<unsigned char> m_copyBuffer; // reused by every JPEG copy
};
