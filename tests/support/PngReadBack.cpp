/*
 * Judges a PNG held in memory twice: a walk over its chunks that needs only zlib's CRC, then a
 * full decode by libpng. ReadPngWhole runs both even when the walk has found a fault, so the
 * header and rows are filled as far as libpng gets, and the walk's message takes precedence.
 * During the decode one Source object carries the read position and the first error or warning
 * between libpng's callbacks and ReadWithLibpng.
 */
#include "PngReadBack.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstring>

namespace {

uint32_t BigEndian(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Handed to libpng as both its read pointer and its error pointer, so the callbacks share the
// position and the first problem. It borrows bytes, which must outlive the read.
struct Source {
    const std::string* bytes = nullptr;
    size_t at = 0;
    std::string problem;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t size) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only when size bytes are left.
    if (source->at + size > source->bytes->size())
        png_error(png, "read past the end of the file");
    std::memcpy(out, source->bytes->data() + source->at, size);
    source->at += size;
}

void OnError(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    if (source->problem.empty())
        source->problem = std::string("libpng: ") + message;
    // libpng requires an error handler that does not return; the jump lands at setjmp in
    // ReadWithLibpng, which frees the structs.
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    // No jump here: decoding goes on, yet the stored text still makes the read count as failed.
    if (source->problem.empty())
        source->problem = std::string("libpng warning: ") + message;
}

// libpng's read; fills result and returns the first problem (empty when none).
std::string ReadWithLibpng(const std::string& bytes, PngReadBack& result) {
    Source source;
    source.bytes = &bytes;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
    if (!png)
        return "libpng: no read struct";
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    std::vector<std::vector<unsigned char>>& rows = result.rows;
    // Made before setjmp: a longjmp out of libpng skips the destructors of later locals.
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &end);
        return source.problem;
    }
    // Every CRC checked, critical and ancillary chunks alike, and a bad one an error.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_read_fn(png, &source, ReadBytes);
    png_read_info(png, info);
    result.width = static_cast<int>(png_get_image_width(png, info));
    result.height = static_cast<int>(png_get_image_height(png, info));
    result.bitDepth = png_get_bit_depth(png, info);
    result.colourType = png_get_color_type(png, info);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length))
        result.profile.assign(reinterpret_cast<const char*>(profile), length);
    const size_t rowBytes = png_get_rowbytes(png, info);
    rows.assign(static_cast<size_t>(result.height), std::vector<unsigned char>(rowBytes));
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_read_image(png, pointers.data());
    png_read_end(png, end);
    // libpng stops reading at the end of IEND, so trailing bytes show only as a position short of
    // the size.
    if (source.problem.empty() && source.at != bytes.size())
        source.problem = "bytes after IEND";
    png_destroy_read_struct(&png, &info, &end);
    return source.problem;
}

} // namespace

std::string PngChunkFaults(const std::string& bytes, std::vector<std::string>* chunks) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return "no PNG signature";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t at = 8;
    std::string last;
    while (at < bytes.size()) {
        // The smallest chunk takes 12 bytes: 4 of length, 4 of type and 4 of CRC, with no data.
        if (bytes.size() - at < 12)
            return "a cut chunk at byte " + std::to_string(at);
        const uint32_t length = BigEndian(data + at);
        const std::string type(bytes, at + 4, 4);
        // The check above keeps this subtraction from wrapping. With 20 bytes left, length may be
        // at most 8.
        if (length > bytes.size() - at - 12)
            return "chunk " + type + " runs past the end";
        if (last == "IEND")
            return "chunk " + type + " after IEND";
        if (last.empty() && type != "IHDR")
            return "the first chunk is " + type + ", not IHDR";
        const uint32_t stored = BigEndian(data + at + 8 + length);
        // The second call continues the first one's sum, so type and data count as one run; the
        // length field is not covered.
        const uint32_t crc =
            static_cast<uint32_t>(crc32(crc32(0, data + at + 4, 4), data + at + 8, length));
        if (stored != crc) {
            char text[96];
            std::snprintf(text, sizeof text, "chunk %s at byte %zu: CRC %08X, should be %08X",
                          type.c_str(), at, stored, crc);
            return text;
        }
        if (chunks)
            chunks->push_back(type);
        last = type;
        at += 12 + length;
    }
    // A file of the signature alone leaves last empty and gets this message too.
    return last == "IEND" ? "" : "no IEND chunk at the end";
}

PngReadBack ReadPngWhole(const std::string& bytes) {
    PngReadBack result;
    result.problem = PngChunkFaults(bytes, &result.chunks);
    const std::string libpng = ReadWithLibpng(bytes, result);
    if (result.problem.empty())
        result.problem = libpng;
    result.bRead = result.problem.empty();
    return result;
}
