/*
 * Turns image records into text, either tab-separated lines for scripts or an aligned table. Both
 * forms start from the raw strings of ListingFields and escape them only when a line is put
 * together, so widths are measured on what is really printed. Columns are known by position alone:
 * the order in ListingFields, the names in ListingHeader and the indices tested in
 * ListingTableLine have to change together. The widths vector belongs to the caller and carries
 * the column layout from one table line to the next.
 */
#include "ImageListing.h"

#include "EscapedText.h"

#include <algorithm>
#include <cstdio>

namespace {
std::string OrNone(const std::string& text) {
    return text.empty() ? "-" : text;
}

const char* YesNo(bool bYes) {
    return bYes ? "yes" : "no";
}

// A number with at most decimals places, without trailing zeros ("12.5", "300").
std::string Decimal(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string shown = text;
    // Zeros are stripped only behind a decimal point, as otherwise "300" would shrink to "3". With
    // three decimals, "12.500" becomes "12.5", and "300.000" becomes "300." and then "300".
    if (shown.find('.') != std::string::npos) {
        while (shown.back() == '0')
            shown.pop_back();
        if (shown.back() == '.')
            shown.pop_back();
    }
    // A tiny negative value rounds to a signed zero: -0.0004 to three decimals prints "-0.000",
    // which is stripped to "-0" and shown as "0".
    return shown == "-0" ? "0" : shown;
}

// x0,y0,x1,y1 in points to a thousandth, or the ppi x,y ("-" for an axis of no length); "-"
// when not known.
std::string PlacementText(const ImagePlacement& placement, bool bBox) {
    if (!placement.bKnown)
        return "-";
    std::string text;
    if (bBox) {
        // The text is empty only before the first value, since Decimal gives at least one
        // character, so the comma lands between values and not in front.
        for (double value : placement.bbox)
            text += (text.empty() ? "" : ",") + Decimal(value, 3);
    } else {
        for (double value : placement.ppi) {
            // Six significant digits, as the report: a large draw of few samples keeps its.
            char shown[32];
            std::snprintf(shown, sizeof shown, "%.6g", value);
            text += (text.empty() ? "" : ",") + (value > 0 ? std::string(shown) : "-");
        }
    }
    return text;
}
} // namespace

std::vector<std::string> ListingFields(const ImageRecord& image, const std::string& input) {
    // A skipped image has no number and no kind to show, so both become "-", while its size,
    // colour space and other known properties are still listed.
    const bool bSkipped = !image.skipped.empty();
    return {std::to_string(image.page),
            bSkipped ? "-" : std::to_string(image.number),
            OrNone(image.file),
            bSkipped ? "-" : ImageKindExtension(image.kind),
            std::to_string(image.width),
            std::to_string(image.height),
            OrNone(image.colorSpace),
            std::to_string(image.bitsPerComponent),
            OrNone(image.filters),
            image.storedSize < 0 ? "-" : std::to_string(image.storedSize),
            YesNo(image.bInline),
            YesNo(image.bStencilMask),
            YesNo(image.bAnnotation),
            YesNo(image.bRepeat),
            OrNone(ImageMaskName(image.mask)),
            image.objectNumber < 0 ? "-" : std::to_string(image.objectNumber),
            image.generation < 0 ? "-" : std::to_string(image.generation),
            PlacementText(image.placement, true),
            PlacementText(image.placement, false),
            OrNone(image.skipped),
            input};
}

const std::vector<std::string>& ListingHeader() {
    static const std::vector<std::string> header = {
        "page", "number",  "file",   "kind",   "width",   "height",    "colorspace",
        "bpc",  "filters", "stored", "inline", "stencil", "annotation", "repeat",
        "alpha", "object", "gen", "bbox", "ppi", "skipped", "input"};
    return header;
}

std::string ListingTabSeparated(const std::vector<ImageRecord>& images, const std::string& input) {
    std::string text;
    for (const ImageRecord& image : images) {
        const std::vector<std::string> fields = ListingFields(image, input);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += '\t';
            text += pdfobjects::EscapeControls(fields[i]);
        }
        text += '\n';
    }
    return text;
}

std::string ListingTableLine(const std::vector<std::string>& fields, std::vector<size_t>& widths) {
    // Widths the caller already has are kept and missing ones start at 0, so an empty vector is a
    // valid start. Fields beyond the header's columns are not printed.
    widths.resize(ListingHeader().size(), 0);
    std::string line;
    for (size_t i = 0; i < fields.size() && i < widths.size(); ++i) {
        const std::string field = pdfobjects::EscapeControls(fields[i]);
        // The width must grow before the padding is computed: both sizes are unsigned, and a field
        // longer than its column would make the subtraction wrap to a huge count. Widths count
        // bytes, not characters.
        widths[i] = std::max(widths[i], field.size());
        if (i > 0)
            line += "  ";
        // Numbers to the right, words to the left.
        const bool bNumber = i <= 1 || i == 4 || i == 5 || i == 7 || i == 9 || i == 15 || i == 16;
        const std::string pad(widths[i] - field.size(), ' ');
        line += bNumber ? pad + field : field + pad;
    }
    // Left-aligned fields at the end of a line leave padding behind, which is cut here.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + '\n';
}

std::vector<size_t> ListingWidths(const std::vector<std::string>& roots) {
    // page, number, file, kind, width, height, colorspace, bpc, filters, stored, inline,
    // stencil, annotation, repeat, alpha, input: up to 9999 pages, a million images, 99999
    // pixels, a gigabyte stored, "FlateDecode", "smask-in-data".
    std::vector<size_t> widths = {4, 6, 0, 4, 5, 6, 10, 3, 11, 10, 6, 7, 10, 6, 13, 0};
    // The file column gets room for the longest escaped root plus eight characters for "-000.jpg":
    // the root "out/a" needs 5 + 8 = 13.
    for (const std::string& root : roots)
        widths[2] = std::max(widths[2], pdfobjects::EscapeControls(root).size() +
                                            std::string("-000.jpg").size());
    const std::vector<std::string>& header = ListingHeader();
    for (size_t i = 0; i < widths.size() && i < header.size(); ++i)
        widths[i] = std::max(widths[i], header[i].size());
    return widths;
}

std::string ListingTable(const std::vector<ImageRecord>& images, const std::string& input) {
    std::vector<size_t> widths;
    for (const std::string& name : ListingHeader())
        widths.push_back(name.size());
    // First pass: the lines are thrown away and only the grown widths are kept. The header is
    // written after it, so it already has the final widths and lines up with even the longest
    // field.
    for (const ImageRecord& image : images)
        ListingTableLine(ListingFields(image, input), widths);
    std::string text = ListingTableLine(ListingHeader(), widths);
    for (const ImageRecord& image : images)
        text += ListingTableLine(ListingFields(image, input), widths);
    return text;
}
