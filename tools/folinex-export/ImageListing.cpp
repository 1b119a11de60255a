/*
 * Turns image records into text, either as bare tab-separated lines or as a padded table with a
 * header. Both forms take their cells from ListingFields, so a column's position there has to
 * agree with ListingHeader and with the numeric column indexes in ListingTable.
 */
#include "ImageListing.h"

#include <algorithm>

namespace {
std::string OrNone(const std::string& text) {
    return text.empty() ? "-" : text;
}

const char* YesNo(bool bYes) {
    return bYes ? "yes" : "no";
}

std::string OneLine(std::string text) {
    // Swaps one character for one, so the length stays the same: "\r\n" becomes two spaces.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}
} // namespace

std::vector<std::string> ListingFields(const ImageRecord& image) {
    // A negative stored size gives "-", while 0 is printed as "0".
    return {std::to_string(image.page),
            std::to_string(image.number),
            image.file,
            ImageKindExtension(image.kind),
            std::to_string(image.width),
            std::to_string(image.height),
            OrNone(image.colorSpace),
            std::to_string(image.bitsPerComponent),
            OrNone(image.filters),
            image.storedSize < 0 ? "-" : std::to_string(image.storedSize),
            YesNo(image.bInline),
            YesNo(image.bStencilMask),
            YesNo(image.bAnnotation),
            YesNo(image.bRepeat)};
}

const std::vector<std::string>& ListingHeader() {
    static const std::vector<std::string> header = {
        "page", "number",  "file",   "kind",   "width",   "height",    "colorspace",
        "bpc",  "filters", "stored", "inline", "stencil", "annotation", "repeat"};
    return header;
}

std::string ListingTabSeparated(const std::vector<ImageRecord>& images) {
    std::string text;
    for (const ImageRecord& image : images) {
        const std::vector<std::string> fields = ListingFields(image);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += '\t';
            text += OneLine(fields[i]);
        }
        text += '\n';
    }
    return text;
}

std::string ListingTable(const std::vector<ImageRecord>& images) {
    // The header is the first row, so its names count towards the widths, and an empty image list
    // still gives a header line.
    std::vector<std::vector<std::string>> rows{ListingHeader()};
    for (const ImageRecord& image : images) {
        rows.push_back(ListingFields(image));
        for (std::string& field : rows.back())
            field = OneLine(field);
    }
    // Sized by the header: a row with more fields would index past the end below.
    std::vector<size_t> widths(ListingHeader().size(), 0);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                line += "  ";
            // Numbers to the right, words to the left.
            const bool bNumber = i <= 1 || i == 4 || i == 5 || i == 7 || i == 9;
            // The width is the column's maximum, so this cannot go below zero. Under "height" (6),
            // "480" gets three spaces in front.
            const std::string pad(widths[i] - row[i].size(), ' ');
            line += bNumber ? pad + row[i] : row[i] + pad;
        }
        // The last column is padded on the right: "no" under "repeat" would leave four spaces.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + '\n';
    }
    return text;
}
