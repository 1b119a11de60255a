/*
 * Cuts the JBIG2 image data out of fixture PDFs, splits it into segments, and reduces bitmaps to
 * character sketches that can be compared with the expected face. The PDF is searched as text, not
 * parsed, so it relies on how the fixture files are laid out. A PBM file takes the same path as
 * raw rows once its header is removed.
 */
#include "Jbig2Fixtures.h"

#include "TempDir.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

const char kJbig2Halftone[] = "bitmap-halftone-skip-grid.pdf";
const char kJbig2TopRight[] = "issue17871_top_right.pdf";
const char kJbig2Refinement[] = "bitmap-refine.pdf";

std::string Jbig2FixturePath(const std::string& name) {
    return std::string(FOLINEX_JBIG2_FIXTURES) + "/" + name;
}

std::string Jbig2FixtureData(const std::string& name) {
    const std::string pdf = ReadFile(Jbig2FixturePath(name));
    // The image's dictionary names the filter and gives its length directly.
    const size_t filter = pdf.find("/JBIG2Decode");
    // The nearest "<<" before the filter name is taken as the start of the image's dictionary, so
    // no nested dictionary may stand between them. Results of failed searches are checked together
    // below.
    const size_t dictStart = pdf.rfind("<<", filter);
    const size_t length = pdf.find("/Length ", dictStart);
    const size_t stream = pdf.find("stream\n", filter);
    if (filter == std::string::npos || dictStart == std::string::npos ||
        length == std::string::npos || stream == std::string::npos)
        throw std::runtime_error("no JBIG2 image stream in " + name);
    // 8 is the length of "/Length ". stoul stops at the first character that is not a digit, so
    // the 12 characters may run into the next entry.
    const size_t size = std::stoul(pdf.substr(length + 8, 12));
    const size_t start = stream + 7;
    // substr would shorten the data silently, so the range is checked first.
    if (start + size > pdf.size())
        throw std::runtime_error("JBIG2 image stream of " + name + " runs past the end");
    return pdf.substr(start, size);
}

std::vector<std::string> Jbig2Segments(const std::string& data) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(data[at]); };
    const auto number = [&](size_t at, size_t size) {
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = value << 8 | byte(at + i);
        return value;
    };
    std::vector<std::string> segments;
    size_t at = 0;
    // Six bytes reach as far as the one that holds the reference count, the last one read before
    // the next length check.
    while (at + 6 <= data.size()) {
        // Number, flags, referred-to segments (a count and retention bits in one byte, or in
        // four with a bit per segment), their numbers, page association, data length.
        const uint32_t segment = number(at, 4);
        const bool bLongPage = byte(at + 4) & 0x40;
        size_t pos = at + 5;
        // The top three bits hold a small count; 7 announces the long form, whose count is the low
        // 29 bits of four bytes.
        uint32_t refs = byte(pos) >> 5;
        if (refs == 7) {
            if (pos + 4 > data.size())
                break;
            refs = number(pos, 4) & 0x1FFFFFFF;
            // There is one retention bit per reference and one for the segment itself, rounded up
            // to bytes: 7 references need 1 byte, 8 need 2.
            pos += 4 + (refs + 8) / 8;
        } else {
            pos += 1;
        }
        // The width of each reference follows from this segment's own number: 1 byte up to 256, 2
        // up to 65536, otherwise 4.
        pos += refs * (segment <= 256 ? 1 : segment <= 65536 ? 2 : 4);
        pos += bLongPage ? 4 : 1;
        // Also catches a reference list that already ran past the end.
        if (pos + 4 > data.size())
            break;
        const size_t end = pos + 4 + number(pos, 4);
        if (end > data.size())
            break;
        segments.push_back(data.substr(at, end - at));
        at = end;
    }
    return segments;
}

std::vector<std::string> SketchBilevel(const std::string& rows, int width, int height) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    const auto black = [&](int x, int y) {
        // For x = 10 this is byte 1 of the row, and the shift of 5 picks its third bit from the
        // left. Pixels beyond the data count as white.
        const size_t at = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8;
        return at < rows.size() && (static_cast<unsigned char>(rows[at]) >> (7 - x % 8) & 1);
    };
    std::vector<std::string> sketch;
    for (int by = 0; by < height; by += 16) {
        std::string line;
        for (int bx = 0; bx < width; bx += 16) {
            int count = 0;
            for (int y = by; y < std::min(by + 16, height); ++y)
                for (int x = bx; x < std::min(bx + 16, width); ++x)
                    count += black(x, y);
            // 128 is half of a full block's 256 pixels. Blocks cut off at the right or bottom edge
            // are held to the same number, so one of 8 x 16 needs all its pixels black for '#'.
            line += count >= 128 ? '#' : count > 0 ? '+' : '.';
        }
        sketch.push_back(line);
    }
    return sketch;
}

std::vector<std::string> SketchPbm(const std::string& pbm) {
    int width = 0;
    int height = 0;
    int headerLength = 0;
    // %n stores the header's length but is not counted in sscanf's result, so 2 means both sizes
    // were read.
    if (std::sscanf(pbm.c_str(), "P4 %d %d%n", &width, &height, &headerLength) != 2 ||
        static_cast<size_t>(headerLength) >= pbm.size())
        return {};
    // The added 1 skips the single whitespace byte between header and pixels.
    return SketchBilevel(pbm.substr(static_cast<size_t>(headerLength) + 1), width, height);
}

const std::vector<std::string>& FaceSketch() {
    // 25 rows of 25 blocks, which fits bitmaps of 385 to 400 pixels each way.
    static const std::vector<std::string> sketch = {
        ".........................", ".........................", ".........................",
        ".........................", "................+........", "...............+##+......",
        "...........++..++##+.....", "...+#......##+...+#+.....", "...++....+###+....##+....",
        "........+##+##+...+#+....", "........+++.+#+....##+...", ".............++....+#+...",
        "....................##...", "....................##...", "...................+#+...",
        "...................##+...", "....++............+##....", "....#+..........+###+....",
        "....++........+####+.....", "..............+##+.......", ".........................",
        ".........................", ".........................", ".........................",
        ".........................",
    };
    return sketch;
}
