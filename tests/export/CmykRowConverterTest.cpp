// The CMYK row conversion against the engine's own per-pixel conversion: over a dense sample of
// the 2^32 8-bit pixels (every corner and edge of the CMYK cube, a lattice through its inside, and
// pseudo-random pixels), over every pixel at 1, 2 and 4 bits, with and without decode arrays, in
// rows of every length modulo the vector widths, with each kernel the processor has.
// bench/CmykExhaustive.cpp checks all 2^32 pixels.
#include "CmykRowConverter.h"

#include <GfxState.h>
#include <Object.h>
#include <Array.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Kernel = CmykRowConverter::Kernel;

// A DeviceCMYK colour map of bits per component, with decode (8 numbers) when given.
std::unique_ptr<GfxImageColorMap> CmykMap(int bits, const std::vector<double>& decode = {},
                                          GfxColorSpace* space = new GfxDeviceCMYKColorSpace()) {
    Object decodeObj(objNull);
    if (!decode.empty()) {
        auto* array = new Array(nullptr);
        for (double v : decode)
            array->add(Object(v));
        decodeObj = Object(array);
    }
    return std::make_unique<GfxImageColorMap>(bits, &decodeObj, space);
}

// The per-pixel conversion: the colour map's getRGB, rounded to bytes.
void EngineRgb(GfxImageColorMap& map, const unsigned char* pixel, unsigned char* out) {
    GfxRGB rgb;
    map.getRGB(pixel, &rgb);
    int i = 0;
    for (int v : {rgb.r, rgb.g, rgb.b})
        out[i++] = static_cast<unsigned char>((static_cast<int64_t>(v) * 255 + 32768) >> 16);
}

void AddPixel(std::vector<unsigned char>& pixels, int c, int m, int y, int k) {
    for (int v : {c, m, y, k})
        pixels.push_back(static_cast<unsigned char>(v));
}

// Every pixel of the given bits; for 8 bits the dense sample.
std::vector<unsigned char> Samples(int bits) {
    std::vector<unsigned char> pixels;
    if (bits < 8) {
        const int n = 1 << bits;
        for (int v = 0; v < n * n * n * n; ++v)
            AddPixel(pixels, v % n, v / n % n, v / n / n % n, v / n / n / n);
        return pixels;
    }
    // Corners (bit patterns of 0 and 255) and edges (one component through all values).
    for (int corner = 0; corner < 16; ++corner) {
        int at[4];
        for (int i = 0; i < 4; ++i)
            at[i] = corner >> i & 1 ? 255 : 0;
        for (int free = 0; free < 4; ++free) {
            for (int v = 0; v < 256; ++v) {
                int p[4] = {at[0], at[1], at[2], at[3]};
                p[free] = v;
                AddPixel(pixels, p[0], p[1], p[2], p[3]);
            }
        }
    }
    // A lattice of step 17 (0, 17, ..., 255 in every component), and its neighbours at +-1.
    for (int v = 0; v < 16 * 16 * 16 * 16; ++v) {
        const int c = v % 16 * 17, m = v / 16 % 16 * 17, y = v / 256 % 16 * 17, k = v / 4096 * 17;
        AddPixel(pixels, c, m, y, k);
        AddPixel(pixels, std::min(c + 1, 255), std::max(m - 1, 0), std::min(y + 1, 255),
                 std::max(k - 1, 0));
    }
    // Pseudo-random pixels.
    uint32_t state = 12345;
    for (int i = 0; i < 400000; ++i) {
        state = state * 1664525u + 1013904223u;
        AddPixel(pixels, state >> 24, state >> 16 & 0xFF, state >> 8 & 0xFF, state & 0xFF);
    }
    return pixels;
}

struct DecodeCase {
    const char* reason;
    int bits;
    std::vector<double> decode;
};

TEST(CmykRowConverterTest, GivesTheEnginesPerPixelBytes) {
    const std::vector<DecodeCase> cases = {
        {"8-bit, default decode", 8, {}},
        {"8-bit, inverted (Adobe CMYK JPEGs)", 8, {1, 0, 1, 0, 1, 0, 1, 0}},
        {"8-bit, uneven ranges beyond 0..1", 8, {0.1, 0.7, 0, 2, -0.5, 1, 0.3, 0.3}},
        {"4-bit, every pixel", 4, {}},
        {"2-bit, every pixel, inverted", 2, {1, 0, 1, 0, 1, 0, 1, 0}},
        {"1-bit, every pixel", 1, {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.reason);
        auto map = CmykMap(c.bits, c.decode);
        ASSERT_TRUE(map->isOk());
        ASSERT_TRUE(CmykRowConverter::Handles(map.get()));
        CmykRowConverter converter(map.get());
        const std::vector<unsigned char> pixels = Samples(c.bits);
        const size_t count = pixels.size() / 4;
        std::vector<unsigned char> expected(count * 3);
        for (size_t i = 0; i < count; ++i)
            EngineRgb(*map, &pixels[i * 4], &expected[i * 3]);
        for (auto kernel : {Kernel::Scalar, Kernel::Avx2, Kernel::Avx512}) {
            if (!CmykRowConverter::Supports(kernel))
                continue; // never chosen on this processor
            SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)));
            // Rows of 1 to 19 pixels, so that every remainder of the vector widths occurs.
            std::vector<unsigned char> rows(count * 3);
            for (size_t at = 0, length = 1; at < count; at += length, length = length % 19 + 1)
                converter.Convert(kernel, &pixels[at * 4], &rows[at * 3],
                                  static_cast<int>(std::min(length, count - at)));
            size_t firstDiff = 0;
            while (firstDiff < count &&
                   std::memcmp(&expected[firstDiff * 3], &rows[firstDiff * 3], 3) == 0)
                ++firstDiff;
            EXPECT_EQ(count, firstDiff) << "pixel " << int(pixels[firstDiff * 4]) << " "
                                        << int(pixels[firstDiff * 4 + 1]) << " "
                                        << int(pixels[firstDiff * 4 + 2]) << " "
                                        << int(pixels[firstDiff * 4 + 3]);
        }
    }
}

TEST(CmykRowConverterTest, LeavesOtherMapsToThePixelPath) {
    struct Case {
        const char* reason;
        int bits;
        std::vector<double> decode;
        GfxColorSpace* space;
        bool handled;
    };
    const std::vector<Case> cases = {
        {"8-bit DeviceCMYK", 8, {}, new GfxDeviceCMYKColorSpace(), true},
        {"16-bit: the pixel reader's bytes are not the map's values", 16, {},
         new GfxDeviceCMYKColorSpace(), false},
        {"a decode range beyond [-1, 2] could overflow the fixed point", 8,
         {0, 1, 0, 1, 0, 3, 0, 1}, new GfxDeviceCMYKColorSpace(), false},
        {"DeviceRGB", 8, {}, new GfxDeviceRGBColorSpace(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        auto map = CmykMap(c.bits, c.decode, c.space);
        EXPECT_EQ(c.handled, CmykRowConverter::Handles(map.get()));
    }
}

} // namespace
