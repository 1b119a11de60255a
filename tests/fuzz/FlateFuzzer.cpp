// libFuzzer target: decodes Flate data with ISA-L (CZlibFlateStream) and with the engine's own
// decoder. The first two bytes pick the predictor parameters; the third picks the data: the rest
// of the input as it is (then, unless the ISA-L stream reports a failure, which makes the export
// read the engine's stream, the bytes must be the same), or the rest compressed by zlib or by
// ISA-L with settings from the following bytes (every block type, window size, level and flush),
// which must decode without failure to the same bytes.
#include <CZlibFlateStream.h>
#include <CErrorChannel.h>

#include <Object.h>
#include <Dict.h>
#include <Stream.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

namespace {
constexpr size_t kMaxOutput = 64 << 20; // a few bytes can inflate to gigabytes

std::string ReadAll(Stream& str) {
    std::string out;
    std::vector<unsigned char> buffer(64 * 1024);
    str.reset();
    int got;
    while (out.size() < kMaxOutput &&
           (got = str.doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0)
        out.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(got));
    str.close();
    if (out.size() > kMaxOutput)
        out.resize(kMaxOutput);
    return out;
}
// data compressed with the level, strategy, window, memory level and flush that settings pick;
// empty when zlib refuses the settings.
std::string Compress(const uint8_t* settings, const uint8_t* data, size_t size) {
    static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE,
                                     Z_FIXED};
    static const int flushes[] = {Z_NO_FLUSH, Z_PARTIAL_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_BLOCK};
    z_stream z{};
    if (deflateInit2(&z, settings[0] % 10, Z_DEFLATED, 9 + settings[1] % 7, 1 + settings[1] / 7 % 9,
                     strategies[settings[0] / 10 % 5]) != Z_OK)
        return {};
    const size_t chunk = 1 + settings[2];
    const int flush = flushes[settings[0] / 50 % 5];
    std::string out;
    std::vector<unsigned char> buffer(64 * 1024);
    for (size_t at = 0;; at += chunk) {
        const bool bLast = at + chunk >= size;
        z.next_in = const_cast<uint8_t*>(data + std::min(at, size));
        z.avail_in = static_cast<uInt>(bLast ? size - std::min(at, size) : chunk);
        int rc;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z, bLast ? Z_FINISH : flush);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (bLast && rc != Z_STREAM_END && rc >= 0));
        if (bLast)
            break;
    }
    deflateEnd(&z);
    return out;
}

// data compressed by ISA-L with the level, window and flush that settings pick, fed in pieces.
std::string CompressIsal(const uint8_t* settings, const uint8_t* data, size_t size) {
    static const uint16_t flushes[] = {NO_FLUSH, SYNC_FLUSH, FULL_FLUSH};
    isal_zstream z;
    isal_deflate_init(&z);
    z.level = settings[0] % 4;
    std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL3_DEFAULT);
    z.level_buf = levelBuffer.data();
    z.level_buf_size = static_cast<uint32_t>(levelBuffer.size());
    z.gzip_flag = IGZIP_ZLIB;
    z.hist_bits = static_cast<uint16_t>(settings[1] % 16); // 0: the full window
    z.flush = flushes[settings[0] / 4 % 3];
    const size_t chunk = 1 + settings[2] * 7;
    std::string out;
    std::vector<uint8_t> buffer(64 * 1024);
    for (size_t at = 0;; at += chunk) {
        const bool bLast = at + chunk >= size;
        z.next_in = const_cast<uint8_t*>(data + std::min(at, size));
        z.avail_in = static_cast<uint32_t>(bLast ? size - std::min(at, size) : chunk);
        z.end_of_stream = bLast;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uint32_t>(buffer.size());
            if (isal_deflate(&z) != COMP_OK)
                return {};
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_in > 0 || z.avail_out == 0 ||
                 (bLast && z.internal_state.state != ZSTATE_END));
        if (bLast)
            break;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pdfobjects::CErrorChannel quiet(true);
    if (size < 3)
        return 0;
    // The data: the input itself, or the input compressed by zlib or ISA-L.
    const bool bCompress = data[2] & 1;
    std::string flate;
    if (bCompress) {
        if (size < 6)
            return 0;
        flate = data[2] & 2 ? CompressIsal(data + 3, data + 6, size - 6)
                            : Compress(data + 3, data + 6, size - 6);
        if (flate.empty())
            return 0;
    } else {
        flate.assign(reinterpret_cast<const char*>(data + 3), size - 3);
    }
    static const int predictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
    static const int bits[] = {1, 2, 4, 8, 16, 8, 8, 8};
    auto* params = new Dict(static_cast<XRef*>(nullptr));
    Object paramsObj(params);
    params->add("Predictor", Object(predictors[data[0] & 7]));
    params->add("Colors", Object(1 + (data[0] >> 3 & 3)));
    params->add("BitsPerComponent", Object(bits[data[0] >> 5]));
    params->add("Columns", Object(1 + data[1]));
    auto* dict = new Dict(static_cast<XRef*>(nullptr));
    Object dictObj(dict);
    dict->add("Filter", Object(objName, "FlateDecode"));
    dict->add("DecodeParms", std::move(paramsObj));
    auto* base = new MemStream(flate.data(), 0, static_cast<Goffset>(flate.size()),
                               std::move(dictObj));
    std::unique_ptr<Stream> engine(base->addFilters(base->getDict()));
    std::unique_ptr<pdfobjects::CZlibFlateStream> zlib =
        pdfobjects::CZlibFlateStream::Create(engine.get());
    if (!zlib)
        std::abort(); // every Flate stream with these parameters is taken
    const std::string ours = ReadAll(*zlib);
    if (zlib->Failed()) {
        if (bCompress) {
            std::fprintf(stderr, "ISA-L failed on a stream that zlib or ISA-L compressed\n");
            std::abort();
        }
        return 0;
    }
    const std::string theirs = ReadAll(*engine);
    if (ours != theirs) {
        std::fprintf(stderr, "ISA-L gave %zu bytes, the engine's decoder %zu, and they differ\n",
                     ours.size(), theirs.size());
        std::abort();
    }
    return 0;
}
