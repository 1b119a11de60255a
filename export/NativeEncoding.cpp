#include "NativeEncoding.h"

#include <algorithm>
#include <cstring>

bool FaxTiffTagsFor(const CcittParameters& p, int width, int height, bool bStencilMask,
                    FaxTiffTags& tags) {
    tags = FaxTiffTags();
    if (width <= 0 || height <= 0 || p.columns != width || (p.rows > 0 && p.rows != height))
        return false;
    if (p.k < 0) {
        // T.6 has neither end-of-line codes nor aligned rows in TIFF.
        if (p.bEndOfLine || p.bEncodedByteAlign)
            return false;
        tags.compression = 4;
    } else if (p.bEndOfLine) {
        // libtiff finds each row by its end-of-line code, skipping fill bits before it.
        tags.compression = 3;
        tags.t4Options = (p.k > 0 ? 1u : 0u) | (p.bEncodedByteAlign ? 4u : 0u);
    } else if (p.k == 0 && p.bEncodedByteAlign) {
        tags.compression = 2;
    } else {
        return false;
    }
    tags.width = width;
    tags.height = height;
    // The filter gives black runs as 1 bits with BlackIs1, else as 0 bits; the PBM inverts an
    // image's samples (not a mask's), with 1 for black. A TIFF decoder gives black runs as 1.
    const bool bBlackRunsShowBlack = p.bBlackIs1 == bStencilMask;
    tags.photometric = bBlackRunsShowBlack ? 0 : 1;
    return true;
}

namespace {
// The component count of the SIZ segment that follows the code stream's start (FF 4F FF 51):
// length, capabilities, eight 32-bit sizes and offsets, then the count.
int SizComponents(const unsigned char* data, size_t size, size_t at) {
    if (at + 42 > size)
        return 0;
    return data[at + 40] << 8 | data[at + 41];
}

bool IsCodestreamStart(const unsigned char* data, size_t size, size_t at) {
    return at + 4 <= size && data[at] == 0xFF && data[at + 1] == 0x4F && data[at + 2] == 0xFF &&
           data[at + 3] == 0x51;
}

uint32_t Be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
} // namespace

Jpeg2000Layout InspectJpeg2000(const unsigned char* data, size_t size) {
    static const unsigned char kSignature[12] = {0,   0,   0,    12,   'j',  'P',
                                                 ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    Jpeg2000Layout layout;
    if (IsCodestreamStart(data, size, 0)) {
        layout.file = NativeFile::J2k;
        layout.components = SizComponents(data, size, 0);
        return layout;
    }
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return layout;
    layout.file = NativeFile::Jp2;
    // Top-level boxes up to the contiguous code stream box, whose content starts with SOC.
    size_t at = sizeof kSignature;
    while (at + 8 <= size) {
        const uint32_t length = Be32(data + at);
        const unsigned char* type = data + at + 4;
        size_t content = at + 8;
        if (length == 1) // a 64-bit length follows the type
            content += 8;
        if (std::memcmp(type, "jp2c", 4) == 0) {
            if (IsCodestreamStart(data, size, content))
                layout.components = SizComponents(data, size, content);
            break;
        }
        if (length < 8)
            break; // 0 (to the end) or invalid: no code stream box can follow
        if (std::memcmp(type, "jp2h", 4) == 0) {
            // The header's boxes: image header, colour ("colr"), and the mappings.
            const size_t end = std::min<size_t>(at + length, size);
            for (size_t inner = content; inner + 8 <= end;) {
                const uint32_t innerLength = Be32(data + inner);
                for (const char* mapping : {"pclr", "cmap", "cdef"})
                    if (std::memcmp(data + inner + 4, mapping, 4) == 0)
                        layout.bChannelsMapped = true;
                if (innerLength < 8)
                    break;
                inner += innerLength;
            }
        }
        at += length;
    }
    return layout;
}

NativeFile JpxFileFor(const JpxImage& image, const Jpeg2000Layout& layout) {
    if (layout.file == NativeFile::None || layout.bChannelsMapped ||
        image.colour == JpxColour::Other || !image.bDefaultDecode || image.bOpacityInData)
        return NativeFile::None;
    const int expected = image.colour == JpxColour::Grey ? 1 : 3;
    if (image.colourComponents != expected || layout.components != expected)
        return NativeFile::None;
    return layout.file;
}
