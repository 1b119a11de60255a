#include "PngEncoder.h"

#include "ImageFile.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kChunkData = 64 * 1024; // deflated bytes per IDAT chunk
constexpr size_t kBatchBytes = 64 * 1024; // filtered rows handed to the compressor at once
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterUp = 2;

void PutBigEndian(unsigned char* out, uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}
} // namespace

struct PngEncoder::State {
    ImageFile* file = nullptr;
    std::string error;
    bool bFailed = false;
    bool bOpen = false; // an image is begun and not finished
    bool bIsal = false; // ISA-L (level 1), else zlib
    int zlibLevel = -1; // the level z was set up for; -1: not set up
    size_t rowBytes = 0;
    uint8_t filter = kFilterNone;
    std::vector<unsigned char> previous; // the last row (Up filter)
    std::vector<unsigned char> batch;    // filtered rows waiting for the compressor
    size_t batchUsed = 0;
    // One IDAT chunk: length, type, up to kChunkData deflated bytes, CRC.
    std::vector<unsigned char> chunk = std::vector<unsigned char>(8 + kChunkData + 4);
    size_t chunkUsed = 0; // deflated bytes in chunk
    std::unique_ptr<isal_zstream> isal;
    std::vector<uint8_t> isalLevelBuffer;
    z_stream z{};

    ~State() {
        if (zlibLevel >= 0)
            deflateEnd(&z);
    }

    bool Fail(const char* text) {
        if (error.empty() && file->Status())
            error = text;
        bFailed = true;
        return false;
    }

    // Writes one chunk of type with data (CRC over type and data).
    bool WriteChunk(const char* type, const unsigned char* data, size_t size) {
        unsigned char head[8];
        PutBigEndian(head, static_cast<uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        // zlib's crc32 with no data returns 0 (its start value), not crc: an empty chunk's CRC
        // is over its type alone.
        if (size > 0)
            crc = crc32(crc, data, static_cast<uInt>(size));
        unsigned char tail[4];
        PutBigEndian(tail, static_cast<uint32_t>(crc));
        if (!file->Write(head, 8) || (size > 0 && !file->Write(data, size)) || !file->Write(tail, 4))
            return Fail("");
        return true;
    }

    // Writes the deflated bytes gathered so far as one IDAT chunk.
    bool FlushChunk() {
        if (chunkUsed == 0)
            return true;
        unsigned char* data = chunk.data() + 8;
        PutBigEndian(chunk.data(), static_cast<uint32_t>(chunkUsed));
        std::memcpy(chunk.data() + 4, "IDAT", 4);
        const uLong crc = crc32(crc32(0, chunk.data() + 4, 4), data, static_cast<uInt>(chunkUsed));
        PutBigEndian(data + chunkUsed, static_cast<uint32_t>(crc));
        const size_t size = 8 + chunkUsed + 4;
        chunkUsed = 0;
        return file->Write(chunk.data(), size) || Fail("");
    }

    // Deflates the batch; bLast ends the deflate stream.
    bool Compress(bool bLast) {
        unsigned char* in = batch.data();
        const size_t inBytes = batchUsed;
        batchUsed = 0;
        return bIsal ? CompressIsal(in, inBytes, bLast) : CompressZlib(in, inBytes, bLast);
    }

    bool CompressIsal(unsigned char* in, size_t size, bool bLast) {
        isal_zstream* s = isal.get();
        s->next_in = in;
        s->avail_in = static_cast<uint32_t>(size);
        s->end_of_stream = bLast ? 1 : 0;
        for (;;) {
            s->next_out = chunk.data() + 8 + chunkUsed;
            s->avail_out = static_cast<uint32_t>(kChunkData - chunkUsed);
            if (isal_deflate(s) != COMP_OK)
                return Fail("deflate failed");
            chunkUsed = kChunkData - s->avail_out;
            if (chunkUsed == kChunkData && !FlushChunk())
                return false;
            const bool bDone = bLast ? s->internal_state.state == ZSTATE_END : s->avail_in == 0;
            if (bDone && s->avail_out > 0)
                return true;
        }
    }

    bool CompressZlib(unsigned char* in, size_t size, bool bLast) {
        z.next_in = in;
        z.avail_in = static_cast<uInt>(size);
        for (;;) {
            z.next_out = chunk.data() + 8 + chunkUsed;
            z.avail_out = static_cast<uInt>(kChunkData - chunkUsed);
            const int rc = deflate(&z, bLast ? Z_FINISH : Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return Fail("deflate failed");
            chunkUsed = kChunkData - z.avail_out;
            if (chunkUsed == kChunkData && !FlushChunk())
                return false;
            const bool bDone = bLast ? rc == Z_STREAM_END : z.avail_in == 0;
            if (bDone && z.avail_out > 0)
                return true;
        }
    }

    // Sets up the compressor for a new deflate stream at level.
    bool StartDeflate(int level) {
        bIsal = level == 1;
        if (bIsal) {
            // ISA-L's level 1: a fifth of zlib's level-1 time for a few per cent more bytes.
            if (!isal) {
                isal = std::make_unique<isal_zstream>();
                isalLevelBuffer.resize(ISAL_DEF_LVL1_DEFAULT);
            }
            isal_deflate_init(isal.get());
            isal->level = 1;
            isal->level_buf = isalLevelBuffer.data();
            isal->level_buf_size = static_cast<uint32_t>(isalLevelBuffer.size());
            isal->gzip_flag = IGZIP_ZLIB;
            isal->flush = NO_FLUSH;
            return true;
        }
        if (zlibLevel == level)
            return deflateReset(&z) == Z_OK || Fail("deflate failed");
        if (zlibLevel >= 0)
            deflateEnd(&z);
        z = z_stream{};
        zlibLevel = -1;
        if (deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return Fail("out of memory");
        zlibLevel = level;
        return true;
    }
};

PngEncoder::PngEncoder() : m_state(std::make_unique<State>()) {}

PngEncoder::~PngEncoder() = default;

const std::string& PngEncoder::Error() const {
    return m_state->error;
}

bool PngEncoder::Begin(ImageFile& file, int width, int height, Pixels pixels, int level) {
    State& s = *m_state;
    s.file = &file;
    s.error.clear();
    s.bFailed = false;
    s.bOpen = false;
    s.chunkUsed = 0;
    s.batchUsed = 0;
    // Bytes a pixel, bit depth, colour type.
    size_t pixelBytes = 0;
    unsigned char depth = 8;
    unsigned char colourType = 2;
    switch (pixels) {
    case Pixels::Rgb8: pixelBytes = 3; break;
    case Pixels::Grey1: depth = 1; colourType = 0; break;
    case Pixels::GreyAlpha8: pixelBytes = 2; colourType = 4; break;
    case Pixels::Rgba8: pixelBytes = 4; colourType = 6; break;
    }
    s.rowBytes = pixelBytes ? static_cast<size_t>(width) * pixelBytes
                            : (static_cast<size_t>(width) + 7) / 8;
    // One filter for every row: trying all five per row costs more than it saves at fast levels.
    s.filter = pixelBytes && level > 0 ? kFilterUp : kFilterNone;
    if (s.filter == kFilterUp)
        s.previous.assign(s.rowBytes, 0);
    s.batch.resize(std::max(kBatchBytes, s.rowBytes + 1));
    if (!s.StartDeflate(std::min(std::max(level, 0), 9)))
        return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char header[13];
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header + 4, static_cast<uint32_t>(height));
    header[8] = depth;
    header[9] = colourType;
    header[10] = 0;            // deflate
    header[11] = 0;            // the five row filters
    header[12] = 0;            // not interlaced
    if (!file.Write(kSignature, sizeof kSignature))
        return s.Fail("");
    if (!s.WriteChunk("IHDR", header, sizeof header))
        return false;
    s.bOpen = true;
    return true;
}

bool PngEncoder::WriteRow(const unsigned char* row) {
    State& s = *m_state;
    if (s.bFailed || !s.bOpen)
        return false;
    if (s.batchUsed + s.rowBytes + 1 > s.batch.size() && !s.Compress(false))
        return false;
    unsigned char* out = s.batch.data() + s.batchUsed;
    out[0] = s.filter;
    if (s.filter == kFilterUp) {
        unsigned char* previous = s.previous.data();
        for (size_t i = 0; i < s.rowBytes; ++i)
            out[1 + i] = static_cast<unsigned char>(row[i] - previous[i]);
        std::memcpy(previous, row, s.rowBytes);
    } else {
        std::memcpy(out + 1, row, s.rowBytes);
    }
    s.batchUsed += s.rowBytes + 1;
    return true;
}

bool PngEncoder::Finish() {
    State& s = *m_state;
    if (s.bFailed || !s.bOpen)
        return false;
    s.bOpen = false;
    return s.Compress(true) && s.FlushChunk() && s.WriteChunk("IEND", nullptr, 0);
}
