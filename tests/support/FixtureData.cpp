#include "FixtureData.h"

#include <openjpeg.h>

#include <goo/JpegWriter.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>
#include <zlib.h>

std::string DeflateBytes(const std::string& data) {
    // compressBound gives the largest possible result, so one call suffices. compress2 reads size
    // as the capacity and replaces it with the length used, to which out is then cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  6) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::string Ascii85Encode(const std::string& data) {
    std::string out;
    size_t i = 0;
    while (i < data.size()) {
        size_t n = std::min<size_t>(4, data.size() - i);
        // A short last group is filled up with zero bytes and written as n + 1 digits. The single
        // byte 0x01 gives the value 16777216, whose first two base-85 digits are 0 and 27, so the
        // text is "!<".
        uint32_t value = 0;
        for (size_t k = 0; k < 4; ++k)
            value = (value << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
        // The short form 'z' stands for four zero bytes, so a shorter group of zeros is spelled
        // out: one zero byte gives "!!".
        if (n == 4 && value == 0) {
            out += 'z';
        } else {
            char digits[5];
            // The division yields the lowest digit first, so the array is filled from its end.
            for (int k = 4; k >= 0; --k) {
                digits[k] = static_cast<char>('!' + value % 85);
                value /= 85;
            }
            out.append(digits, n + 1);
        }
        i += n;
    }
    return out + "~>";
}

std::string EncodeJpeg(int width, int height, int components, const std::string& pixels,
                       int quality) {
    JpegWriter::Format format = components == 1   ? JpegWriter::GRAY
                                : components == 4 ? JpegWriter::CMYK
                                                  : JpegWriter::RGB;
    char* buffer = nullptr;
    size_t size = 0;
    // The memory stream sets buffer and size when it is flushed or closed, so they are read after
    // fclose. The buffer comes from malloc and is released with free.
    FILE* pFile = open_memstream(&buffer, &size);
    if (!pFile)
        throw std::runtime_error("open_memstream failed");
    {
        // The block ends the writer's life before the file under it is closed.
        JpegWriter writer(quality, false, format);
        if (!writer.init(pFile, width, height, 72, 72))
            throw std::runtime_error("JPEG init failed");
        // writeRow takes pointers to writable bytes, so each row is copied out of the constant
        // input.
        std::vector<unsigned char> row(static_cast<size_t>(width) * components);
        for (int y = 0; y < height; ++y) {
            std::copy(pixels.begin() + static_cast<long>(y) * width * components,
                      pixels.begin() + static_cast<long>(y + 1) * width * components, row.begin());
            unsigned char* pRow = row.data();
            writer.writeRow(&pRow);
        }
        writer.close();
    }
    std::fclose(pFile);
    std::string out(buffer, size);
    std::free(buffer);
    return out;
}

std::string PseudoRandomBytes(size_t count, unsigned seed) {
    std::string out(count, '\0');
    // Seed 0 starts from state 1, because the shifts and XORs below would turn a zero state into
    // zeros forever. The fixed 32-bit type makes the sequence the same on each platform.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out[i] = static_cast<char>(state >> 24);
    }
    return out;
}

namespace {
// What the JPEG 2000 encoder writes; it seeks back to fill in box lengths.
struct JpxOutput {
    std::string bytes;
    size_t pos = 0;
};

OPJ_SIZE_T WriteJpx(void* data, OPJ_SIZE_T size, void* user) {
    auto* out = static_cast<JpxOutput*>(user);
    // Grows the buffer only as far as this write reaches. After a seek back to fill in a length,
    // the bytes are overwritten in place and the rest of the file stays.
    if (out->bytes.size() < out->pos + size)
        out->bytes.resize(out->pos + size);
    out->bytes.replace(out->pos, size, static_cast<const char*>(data), size);
    out->pos += size;
    return size;
}

OPJ_OFF_T SkipJpx(OPJ_OFF_T count, void* user) {
    // May move past the end; the next write then fills the gap with zero bytes.
    static_cast<JpxOutput*>(user)->pos += static_cast<size_t>(count);
    return count;
}

OPJ_BOOL SeekJpx(OPJ_OFF_T pos, void* user) {
    static_cast<JpxOutput*>(user)->pos = static_cast<size_t>(pos);
    return OPJ_TRUE;
}
} // namespace

std::string EncodeJpx(int width, int height, int components, const std::string& pixels,
                      bool bLastIsAlpha, bool bCodestream, int ratio) {
    std::vector<opj_image_cmptparm_t> params(static_cast<size_t>(components));
    for (opj_image_cmptparm_t& param : params) {
        param = opj_image_cmptparm_t();
        param.dx = param.dy = 1;
        param.w = static_cast<OPJ_UINT32>(width);
        param.h = static_cast<OPJ_UINT32>(height);
        param.prec = 8;
    }
    const OPJ_COLOR_SPACE space = components - (bLastIsAlpha ? 1 : 0) >= 3 ? OPJ_CLRSPC_SRGB
                                                                          : OPJ_CLRSPC_GRAY;
    opj_image_t* image =
        opj_image_create(static_cast<OPJ_UINT32>(components), params.data(), space);
    if (!image)
        return "";
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    for (int c = 0; c < components; ++c) {
        for (int i = 0; i < width * height; ++i)
            image->comps[c].data[i] =
                static_cast<unsigned char>(pixels[static_cast<size_t>(i * components + c)]);
    }
    if (bLastIsAlpha)
        image->comps[components - 1].alpha = 1;
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.numresolution = 1;
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = static_cast<float>(ratio); // 0: lossless
    if (ratio > 0)
        parameters.irreversible = 1;
    parameters.cp_disto_alloc = 1;
    JpxOutput out;
    opj_codec_t* codec = opj_create_compress(bCodestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_write_function(stream, WriteJpx);
    opj_stream_set_skip_function(stream, SkipJpx);
    opj_stream_set_seek_function(stream, SeekJpx);
    opj_stream_set_user_data(stream, &out, nullptr);
    const bool bOk = opj_setup_encoder(codec, &parameters, image) &&
                     opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                     opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return bOk ? out.bytes : std::string();
}

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}
