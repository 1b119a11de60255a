#include "ImageOutputDev.h"

#include "PatternCell.h"

#include <CBufferedFileStream.h>
#include <ErrorChannel.h>

#include <GfxState.h>
#include <Stream.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace {
constexpr size_t kChunkBytes = 64 * 1024;  // bulk reads and writes of raw data
constexpr size_t kCopyBytes = 1024 * 1024; // JPEG copies: large enough to bypass buffers
constexpr int kChunkPixels = 16 * 1024;    // pixels converted per step of a PPM row
// PBM and PPM files are written at the declared size, padded where the data ends early, so a few
// bytes could declare gigabytes of padding: images of 2^32 pixels or more are not written.
constexpr int64_t kMaxPixels = int64_t(1) << 32;

bool IsOversized(int width, int height) {
    return static_cast<int64_t>(width) * height >= kMaxPixels;
}

// The fixed-point channel value 0..65536 as a byte: 0 -> 0, 32768 -> 128, 65536 -> 255.
inline unsigned char ChannelToByte(int v) {
    return static_cast<unsigned char>((static_cast<int64_t>(v) * 255 + 32768) >> 16);
}

void PixelToRgb(GfxImageColorMap* colorMap, const unsigned char* pixel, unsigned char* out) {
    GfxRGB rgb;
    colorMap->getRGB(pixel, &rgb);
    out[0] = ChannelToByte(rgb.r);
    out[1] = ChannelToByte(rgb.g);
    out[2] = ChannelToByte(rgb.b);
}

// The colour map's own row conversion gives the per-pixel bytes only for RGB spaces read with
// their default decode range (the conversion test checks this); CMYK and decode arrays differ.
bool IsRowConversionExact(GfxImageColorMap* colorMap) {
    if (!colorMap->useRGBLine() || colorMap->getNumPixelComps() != 3)
        return false;
    switch (colorMap->getColorSpace()->getMode()) {
    case csDeviceRGB:
    case csCalRGB:
    case csICCBased:
        break;
    default:
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (colorMap->getDecodeLow(i) != 0.0 || colorMap->getDecodeHigh(i) != 1.0)
            return false;
    }
    return true;
}

// Converts rows of an image to RGB bytes, the same bytes as converting pixel by pixel through the
// colour map, but faster: a table for single-component images, the colour map's own row
// conversion where it has one, the pixel-by-pixel conversion otherwise.
class RowConverter {
public:
    explicit RowConverter(GfxImageColorMap* colorMap)
        : m_pColorMap(colorMap), m_nComps(colorMap->getNumPixelComps()) {
        if (m_nComps == 1) {
            int values = colorMap->getBits() >= 8 ? 256 : 1 << colorMap->getBits();
            m_table.resize(static_cast<size_t>(values) * 3);
            for (int v = 0; v < values; ++v) {
                unsigned char pixel = static_cast<unsigned char>(v);
                PixelToRgb(colorMap, &pixel, &m_table[static_cast<size_t>(v) * 3]);
            }
            m_mode = Table;
        } else if (IsRowConversionExact(colorMap)) {
            m_mode = Line;
        } else {
            m_mode = Pixel;
        }
    }

    // in: count pixels of m_nComps bytes; out: count * 3 bytes.
    void Convert(unsigned char* in, unsigned char* out, int count) {
        switch (m_mode) {
        case Table: {
            const size_t values = m_table.size() / 3;
            for (int i = 0; i < count; ++i) {
                size_t v = in[i];
                // Rows only hold values below 2^bits; a stray one goes through the colour map.
                if (v < values)
                    std::memcpy(out + 3 * i, &m_table[v * 3], 3);
                else
                    PixelToRgb(m_pColorMap, in + i, out + 3 * i);
            }
            break;
        }
        case Line:
            m_pColorMap->getRGBLine(in, out, count);
            break;
        case Pixel:
            for (int i = 0; i < count; ++i)
                PixelToRgb(m_pColorMap, in + static_cast<size_t>(i) * m_nComps, out + 3 * i);
            break;
        }
    }

private:
    enum Mode { Table, Line, Pixel };
    GfxImageColorMap* m_pColorMap;
    int m_nComps;
    Mode m_mode = Pixel;
    std::vector<unsigned char> m_table;
};
} // namespace

namespace {
std::atomic<int> g_nImageLimit{ImageOutputDev::kDefaultImageLimit};
} // namespace

void ImageOutputDev::SetImageLimit(int limit) {
    g_nImageLimit = limit;
}

ImageOutputDev::ImageOutputDev(const char* root, bool bDumpJpeg)
    : m_strRoot(root ? root : ""), m_fileName(m_strRoot.size() + 20, '\0'), m_bDumpJpeg(bDumpJpeg),
      m_nImageLimit(g_nImageLimit) {
    m_bOk = true;
}

bool ImageOutputDev::TakeNumber() {
    if (m_nImage < m_nImageLimit)
        return true;
    if (!m_bLimitReached) {
        m_bLimitReached = true;
        pdfobjects::ReportError(-1, "More than %d images; the rest are not written", m_nImageLimit);
        ++m_nFailedFiles;
    }
    return false;
}

bool ImageOutputDev::tilingPatternFill(GfxState* /*state*/, Gfx* gfx, Catalog* /*cat*/,
                                       GfxTilingPattern* tPat, const double* mat, int /*x0*/,
                                       int /*y0*/, int /*x1*/, int /*y1*/, double /*xStep*/,
                                       double /*yStep*/) {
    DrawPatternCell(gfx, tPat, mat);
    return true;
}

ImageOutputDev::~ImageOutputDev() = default;

FILE* ImageOutputDev::OpenNextFile(const char* ext) {
    std::snprintf(m_fileName.data(), m_fileName.size(), "%s-%03d.%s", m_strRoot.c_str(), m_nImage,
                  ext);
    ++m_nImage;
    FILE* pFile = std::fopen(m_fileName.data(), "wb");
    if (!pFile) {
        pdfobjects::ReportError(-1, "Couldn't open image file '%s'", m_fileName.data());
        ++m_nFailedFiles;
    }
    return pFile;
}

void ImageOutputDev::SkipNextFile(const char* ext, const char* reason) {
    std::snprintf(m_fileName.data(), m_fileName.size(), "%s-%03d.%s", m_strRoot.c_str(), m_nImage,
                  ext);
    ++m_nImage;
    pdfobjects::ReportError(-1, "Couldn't write image file '%s': %s", m_fileName.data(), reason);
    ++m_nFailedFiles;
}

void ImageOutputDev::FinishFile(FILE* pFile, bool bWriteOk) {
    bool bOk = bWriteOk && !std::ferror(pFile);
    if (std::fclose(pFile) != 0)
        bOk = false;
    if (!bOk) {
        pdfobjects::ReportError(-1, "Couldn't write image file '%s'", m_fileName.data());
        ++m_nFailedFiles;
    }
}

void ImageOutputDev::drawImageMask(GfxState* /*state*/, Object* /*ref*/, Stream* str, int width,
                                   int height, bool /*invert*/, bool /*interpolate*/,
                                   bool inlineImg) {
    if (!TakeNumber())
        return;
    if (m_bDumpJpeg && str->getKind() == strDCT && !inlineImg && str->getNextStream()) {
        WriteJpeg(str);
        return;
    }
    WritePbm(str, width, height, false);
}

void ImageOutputDev::drawImage(GfxState* /*state*/, Object* /*ref*/, Stream* str, int width,
                               int height, GfxImageColorMap* colorMap, bool /*interpolate*/,
                               const int* /*maskColors*/, bool inlineImg) {
    if (!TakeNumber())
        return;
    const int comps = colorMap->getNumPixelComps();
    if (m_bDumpJpeg && str->getKind() == strDCT && (comps == 1 || comps == 3) && !inlineImg &&
        str->getNextStream()) {
        WriteJpeg(str);
    } else if (comps == 1 && colorMap->getBits() == 1) {
        WritePbm(str, width, height, true);
    } else {
        WritePpm(str, width, height, colorMap);
    }
}

void ImageOutputDev::WriteJpeg(Stream* str) {
    FILE* pFile = OpenNextFile("jpg");
    if (!pFile)
        return;
    // The data beneath the JPEG decoder: the encoded JPEG, earlier filters already applied.
    Stream* pEncoded = str->getNextStream();
    pEncoded->reset();
    bool bWriteOk = true;
    if (auto* pFileData = dynamic_cast<pdfobjects::CBufferedFileStream*>(pEncoded)) {
        // Stored as is in the input file: copied file to file.
        bWriteOk = std::fflush(pFile) == 0 && pFileData->CopyTo(fileno(pFile));
    } else {
        std::vector<unsigned char>& buffer = m_copyBuffer;
        buffer.resize(kCopyBytes);
        int got;
        while ((got = pEncoded->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0) {
            if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), pFile) !=
                static_cast<size_t>(got)) {
                bWriteOk = false;
                break;
            }
        }
    }
    pEncoded->close();
    FinishFile(pFile, bWriteOk);
}

void ImageOutputDev::WritePbm(Stream* str, int width, int height, bool bInvert) {
    if (IsOversized(width, height)) {
        SkipNextFile("pbm", "the image declares 2^32 pixels or more");
        return;
    }
    FILE* pFile = OpenNextFile("pbm");
    if (!pFile)
        return;
    bool bWriteOk = std::fprintf(pFile, "P4\n%d %d\n", width, height) > 0;
    str->reset();
    // Exactly height rows of whole bytes, whatever the data holds: the end of the data reads as
    // -1, which is written as 0xFF (0x00 once inverted).
    const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
    int64_t remaining = static_cast<int64_t>(height) * rowBytes;
    if (height <= 0 || rowBytes <= 0)
        remaining = 0;
    std::vector<unsigned char> buffer(
        static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(remaining, 1), kChunkBytes)));
    bool bAtEnd = false;
    while (remaining > 0) {
        const int chunk = static_cast<int>(std::min<int64_t>(remaining, kChunkBytes));
        int got = bAtEnd ? 0 : str->doGetChars(chunk, buffer.data());
        if (got < chunk) {
            bAtEnd = true;
            std::fill(buffer.begin() + std::max(got, 0), buffer.begin() + chunk, 0xFF);
        }
        if (bInvert) {
            for (int i = 0; i < chunk; ++i)
                buffer[static_cast<size_t>(i)] ^= 0xFF;
        }
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(chunk), pFile) !=
            static_cast<size_t>(chunk)) {
            bWriteOk = false;
            break;
        }
        remaining -= chunk;
    }
    str->close();
    FinishFile(pFile, bWriteOk);
}

void ImageOutputDev::WritePpm(Stream* str, int width, int height, GfxImageColorMap* colorMap) {
    if (IsOversized(width, height)) {
        SkipNextFile("ppm", "the image declares 2^32 pixels or more");
        return;
    }
    FILE* pFile = OpenNextFile("ppm");
    if (!pFile)
        return;
    bool bWriteOk = std::fprintf(pFile, "P6\n%d %d\n255\n", width, height) > 0;
    const int comps = colorMap->getNumPixelComps();
    ImageStream pixels(str, width, comps, colorMap->getBits());
    pixels.reset();
    RowConverter converter(colorMap);
    // The output buffer covers a slice of a row, so memory stays bounded for any declared width.
    const int slice = std::max(1, std::min(width, kChunkPixels));
    std::vector<unsigned char> rgb(static_cast<size_t>(slice) * 3);
    for (int y = 0; y < height && bWriteOk; ++y) {
        unsigned char* row = pixels.getLine();
        if (!row) {
            // The pixel reader could not hold one row (its size overflows): nothing to write.
            std::fclose(pFile);
            std::remove(m_fileName.data());
            pdfobjects::ReportError(-1, "Couldn't write image file '%s': its rows are too long",
                                    m_fileName.data());
            ++m_nFailedFiles;
            return;
        }
        for (int x = 0; x < width; x += slice) {
            const int count = std::min(slice, width - x);
            converter.Convert(row + static_cast<size_t>(x) * comps, rgb.data(), count);
            const size_t bytes = static_cast<size_t>(count) * 3;
            if (std::fwrite(rgb.data(), 1, bytes, pFile) != bytes) {
                bWriteOk = false;
                break;
            }
        }
    }
    FinishFile(pFile, bWriteOk);
}
