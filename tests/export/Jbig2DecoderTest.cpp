// The second JBIG2 decoder on its own: the pictures of the fixtures the engine cannot decode,
// global segments, the errors that fail it, and its memory cap.
#include "Jbig2Decoder.h"

#include "Jbig2Fixtures.h"

#include <gtest/gtest.h>

namespace {

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(Jbig2DecoderTest, DecodesCleanDataAndFailsOnAnyError) {
    const std::string halftone = Jbig2FixtureData(kJbig2Halftone);
    const std::vector<std::string> segments = Jbig2Segments(halftone);
    ASSERT_EQ(3u, segments.size()); // page information, pattern dictionary, halftone region
    const std::string withoutPatterns = segments[0] + segments[2];
    const int64_t kDefaultCap = int64_t(64) << 20;
    struct Case {
        const char* reason;
        std::string data;
        std::string globals;
        int64_t cap;
        bool bOk;
    } cases[] = {
        {"a halftone region", halftone, "", kDefaultCap, true},
        {"a text region at the top-right corner", Jbig2FixtureData(kJbig2TopRight), "", kDefaultCap,
         true},
        {"the pattern dictionary among the global segments", withoutPatterns, segments[1],
         kDefaultCap, true},
        {"the global segments cut short", withoutPatterns, segments[1].substr(0, 100), kDefaultCap,
         false},
        {"no global segments where the region needs them", withoutPatterns, "", kDefaultCap, false},
        {"a refinement region, not supported", Jbig2FixtureData(kJbig2Refinement), "", kDefaultCap,
         false},
        {"not JBIG2 data", "not JBIG2 data, only some text", "", kDefaultCap, false},
        {"no data", "", "", kDefaultCap, false},
        {"a cap below the page's 20000 bytes", halftone, "", 16 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Jbig2Decoder decoder(c.cap);
        Jbig2Decoder::Bitmap bitmap;
        ASSERT_EQ(c.bOk, decoder.Decode(Bytes(c.data), c.data.size(), Bytes(c.globals),
                                        c.globals.size(), bitmap))
            << decoder.Error();
        EXPECT_LE(decoder.PeakMemory(), c.cap);
        if (!c.bOk) {
            EXPECT_FALSE(decoder.Error().empty());
            EXPECT_TRUE(bitmap.rows.empty());
            continue;
        }
        EXPECT_TRUE(decoder.Error().empty());
        EXPECT_GT(decoder.PeakMemory(), 20000); // the page went through the capped allocator
        ASSERT_EQ(399, bitmap.width);
        ASSERT_EQ(400, bitmap.height);
        ASSERT_EQ(50u * 400, bitmap.rows.size());
        const std::string rows(bitmap.rows.begin(), bitmap.rows.end());
        EXPECT_EQ(FaceSketch(), SketchBilevel(rows, 399, 400));
        // The bit past the 399th column of every row is clear.
        for (int y = 0; y < 400; ++y)
            ASSERT_EQ(0, bitmap.rows[static_cast<size_t>(y) * 50 + 49] & 1) << "row " << y;
    }
}

// Bytes with those at offset replaced by a big-endian value of size bytes.
std::string Patched(std::string bytes, size_t offset, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
    return bytes;
}

TEST(Jbig2DecoderTest, CountsThePixelsTheSegmentsDeclare) {
    const std::string halftone = Jbig2FixtureData(kJbig2Halftone);
    const std::vector<std::string> segments = Jbig2Segments(halftone);
    ASSERT_EQ(3u, segments.size()); // page information, pattern dictionary, halftone region
    // Segment data starts after an 11-byte header (12 for the region, which refers to one).
    const uint64_t page = 399 * 400;
    const uint64_t patterns = (139 + 1) * 16 * 16;
    const uint64_t region = 399 * 400 + 43 * 41 * 32; // and its grid, once per bit plane
    struct Case {
        const char* reason;
        std::string data;
        std::string globals;
        uint64_t pixels;
    } cases[] = {
        {"page, pattern dictionary, halftone region", halftone, "", page + patterns + region},
        {"the pattern dictionary among the global segments", segments[0] + segments[2], segments[1],
         page + patterns + region},
        {"page, generic region, refinement region", Jbig2FixtureData(kJbig2Refinement), "",
         3 * page},
        {"16.5 million patterns of 16 x 16", Patched(halftone, 30 + 11 + 3, 16515211, 4), "",
         page + uint64_t(16515212) * 256 + region},
        {"a striped page of unknown height: its largest stripe",
         Patched(Patched(segments[0], 11 + 4, 0xFFFFFFFF, 4), 11 + 17, 0x8000 | 100, 2), "",
         399 * 100},
        {"a grid of 2^64 cells saturates",
         Patched(halftone, 30 + 11 + 567 + 12 + 18, 0xFFFFFFFFFFFFFFFF, 8), "", UINT64_MAX},
        {"cut inside the pattern dictionary's fields", halftone.substr(0, 30 + 11 + 3), "", page},
        {"no data", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(c.pixels, Jbig2Decoder::DeclaredPixels(Bytes(c.data), c.data.size(),
                                                         Bytes(c.globals), c.globals.size()));
    }
}

} // namespace
