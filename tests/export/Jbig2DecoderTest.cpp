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

} // namespace
