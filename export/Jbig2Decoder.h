#pragma once
// A second JBIG2 decoder (jbig2dec) for the images whose JBIG2 data the PDF engine reports as
// damaged: the data of one embedded JBIG2 stream and its global segments in, the page bitmap out.
// Its memory is capped. Knows nothing of PDF. Used by one thread; reusable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Jbig2Decoder {
public:
    // The decoded page: rows of (width + 7) / 8 bytes, most significant bit first, 1 = black;
    // the unused bits at the end of a row are 0.
    struct Bitmap {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rows;
    };

    // maxMemoryBytes: what the decoder may hold at once (0 or less: nothing); more is refused,
    // which fails the decoding. The returned bitmap is not counted.
    explicit Jbig2Decoder(int64_t maxMemoryBytes);

    // Decodes the first page of data, an embedded JBIG2 stream (no file header), with the global
    // segments in globals (globalsSize 0: none). True with out filled when the decoder met no
    // error (warnings are fine) and produced a page; false otherwise, with out emptied and
    // Error() telling why.
    bool Decode(const unsigned char* data, size_t size, const unsigned char* globals,
                size_t globalsSize, Bitmap& out);
    // The pixels that any decoder of data with globals produces at least, summed from what the
    // segments declare: the page, every region, the pattern dictionaries' bitmaps and the
    // halftone grids (counted once per possible bit plane). Reads segment headers and the fixed
    // fields after them only; a segment cut short ends the count. Saturates at UINT64_MAX.
    static uint64_t DeclaredPixels(const unsigned char* data, size_t size,
                                   const unsigned char* globals, size_t globalsSize);

    // The first error of the last Decode; empty after a success.
    const std::string& Error() const { return m_strError; }
    // The most the last Decode held at once, in bytes (the bitmap handed out excluded).
    int64_t PeakMemory() const { return m_nPeak; }

private:
    struct Allocator;
    int64_t m_nMax;
    int64_t m_nPeak = 0;
    std::string m_strError;
};
