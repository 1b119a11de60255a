/*
 * Reads a file in overlapping blocks, looks for the word obj and walks backwards from each hit to
 * the object number, keeping only maxima. The other functions derive a bound on object numbers
 * from the file size and word the refusal of a number.
 */
#include "ObjectNumbers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pdfobjects {

namespace {
constexpr size_t kScanBlock = 1 << 20;

bool IsPdfSpace(int ch) {
    return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t' || ch == '\f' || ch == '\0';
}

// A negative ch stands for the end of the block.
bool IsDelimiterOrEnd(int ch) {
    return ch < 0 || IsPdfSpace(ch) || std::strchr("()<>[]{}/%", ch) != nullptr;
}
} // namespace

ObjectNumbers ScanObjectNumbers(GooFile& file, int ceiling) {
    const Goffset size = file.size();
    std::string block;
    ObjectNumbers found;
    // Each block repeats the end of the one before, so a header cut by a block end is whole in the
    // next. Meeting a number twice does no harm to a maximum.
    constexpr size_t kOverlap = 32;
    for (Goffset offset = 0; offset < size;) {
        block.resize(kScanBlock);
        const int got = file.read(block.data(), static_cast<int>(block.size()), offset);
        if (got <= 0)
            break;
        block.resize(static_cast<size_t>(got));
        for (size_t at = block.find("obj"); at != std::string::npos;
             at = block.find("obj", at + 1)) {
            const int after =
                at + 3 < block.size() ? static_cast<unsigned char>(block[at + 3]) : -1;
            if (!IsDelimiterOrEnd(after) || at == 0)
                continue;
            // Back over "N G ": spaces, the generation, spaces, the number.
            size_t i = at;
            auto skipSpaces = [&] {
                size_t n = 0;
                while (i > 0 && IsPdfSpace(static_cast<unsigned char>(block[i - 1])))
                    --i, ++n;
                return n;
            };
            auto skipDigits = [&] {
                size_t n = 0;
                while (i > 0 && std::isdigit(static_cast<unsigned char>(block[i - 1])))
                    --i, ++n;
                return n;
            };
            // The order matters, as each call moves i: in "12 0 obj" they pass the space, the 0
            // and the space, leaving i just behind 12. "endobj" stops at the first test.
            if (skipSpaces() == 0 || skipDigits() == 0 || skipSpaces() == 0)
                continue;
            const size_t end = i;
            const size_t digits = skipDigits();
            if (digits == 0)
                continue;
            // Eighteen digits always fit in int64_t; std::stoll would throw on a number out of
            // range.
            const int64_t number =
                digits > 18 ? INT64_MAX : std::stoll(block.substr(end - digits, digits));
            found.largest = std::max(found.largest, number);
            if (number <= ceiling)
                found.largestWithin = std::max(found.largestWithin, static_cast<int>(number));
        }
        if (offset + got >= size)
            break;
        // A full block advances by 1048576 - 32 = 1048544 bytes; the minimum of 1 keeps the loop
        // moving after a very short read.
        offset += std::max<Goffset>(1, got - static_cast<Goffset>(kOverlap));
    }
    return found;
}

int64_t ObjectNumberBound(int64_t fileSize) {
    return std::max<int64_t>(int64_t(1) << 20, fileSize);
}

std::string ObjectNumberRefusal(int64_t number, int64_t fileSize) {
    return "it names object " + std::to_string(number) + ", more than a file of " +
           std::to_string(fileSize) + " bytes can hold";
}

} // namespace pdfobjects
