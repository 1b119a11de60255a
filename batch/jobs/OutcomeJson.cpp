/*
 * Turns the facts and outcome of one document into a single line of JSON, made of three strings
 * that form a valid object only when joined: a head that ends inside the open "images" array, one
 * object per image, and a tail that closes the array and the object. ReportJson joins them for an
 * outcome at hand; a caller that writes images as they end must keep the same order and put the
 * commas between images itself. Helpers turn unknown values into null and round numbers, and each
 * part passes through Dump, so that bad bytes in a name cannot throw. The functions share no
 * state.
 */
#include "OutcomeJson.h"

#include "Utf8Text.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Keys in the order written, so that a report reads input and root first.
using json = nlohmann::ordered_json;

namespace {

// Text as a JSON value; null for an empty string when bNullIfEmpty.
json Text(const std::string& text, bool bNullIfEmpty = false) {
    if (bNullIfEmpty && text.empty())
        return nullptr;
    return text;
}

// Splits at commas and drops empty parts: "A,,B" gives ["A","B"], and an empty text gives []
// rather than null. Parts are not trimmed.
json FilterList(const std::string& filters) {
    json list = json::array();
    size_t start = 0;
    while (start < filters.size()) {
        size_t end = filters.find(',', start);
        if (end == std::string::npos)
            end = filters.size();
        if (end > start)
            list.push_back(filters.substr(start, end - start));
        // After the last part end is filters.size(), so start goes one past it and the loop ends.
        start = end + 1;
    }
    return list;
}

// Points to a thousandth: stable text whatever the last bits of the arithmetic.
json Rounded(double value, double step) {
    // With a step of 1e-3, 12.34567 becomes 12346 steps and comes back as 12.346; -0.0002 rounds
    // to -0.0, which the next line turns into 0.0.
    const double rounded = std::round(value / step) * step;
    return rounded == 0 ? 0.0 : rounded; // never -0
}

// A resolution to six significant digits: small ones (a large draw of few samples) keep theirs.
json Significant(double value) {
    char text[32];
    // Printing and parsing back gives the double nearest to the short decimal, so 0.01234567 is
    // later written as 0.0123457. Rounding to a fixed step would lose the digits of small values.
    std::snprintf(text, sizeof text, "%.6g", value);
    return std::strtod(text, nullptr);
}

// Gives null for an unknown placement, else a list of the box's values or of the resolutions. A
// resolution that is not above 0 becomes null in its own place, so the other values keep their
// positions.
json Placement(const ImagePlacement& placement, bool bBox) {
    if (!placement.bKnown)
        return nullptr;
    json list = json::array();
    if (bBox) {
        for (double value : placement.bbox)
            list.push_back(Rounded(value, 1e-3));
    } else {
        for (double value : placement.ppi)
            list.push_back(value > 0 ? Significant(value) : json(nullptr));
    }
    return list;
}

std::string Dump(const json& value) {
    // File names are bytes; a name that is not UTF-8 must not stop the report.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Base64(const std::string& bytes) {
    // Each started group of 3 bytes gives 4 characters, and EVP_EncodeBlock also writes a
    // terminating NUL: 4 bytes need 4 * 2 + 1 = 9.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    // The returned length leaves out the NUL, so this cuts it off.
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

// Sets record[key] to path, and record[key + "_bytes"] to its exact bytes in base64 when path is
// not valid UTF-8 (the text then carries U+FFFD in place of the bad bytes).
void PutPath(json& record, const std::string& key, const std::string& path, bool bNullIfEmpty) {
    record[key] = Text(path, bNullIfEmpty);
    if (!IsValidUtf8(path))
        record[key + "_bytes"] = Base64(path);
}

} // namespace

std::string ReportJsonHead(const std::string& input, const std::string& root,
                           const DocumentFacts& facts) {
    json head;
    PutPath(head, "input", input, false);
    PutPath(head, "root", root, true);
    head["size"] = facts.size < 0 ? json(nullptr) : json(facts.size);
    head["mtime"] = Text(facts.mtime, true);
    // Left out when empty, unlike the size and time above, which stay as null.
    if (!facts.filesKey.empty())
        head["files_key"] = facts.filesKey;
    // Dumped as a whole object and then opened again: {"input":"a.pdf",...} loses its last brace
    // and goes on with the images key. The head always holds keys, so the comma that follows is
    // valid.
    std::string text = Dump(head);
    text.pop_back(); // the closing brace
    return text + ",\"images\":[";
}

std::string ImageJson(const ImageRecord& image, bool bListOnly) {
    const bool bSkipped = !image.skipped.empty();
    // The library reads a braced list as an object when each item is a pair that starts with a
    // string. A rescued image has no page to tell, and a skipped one has neither number nor kind.
    json record = {
        {"page", image.bRescued ? json(nullptr) : json(image.page)},
        {"number", bSkipped ? json(nullptr) : json(image.number)},
    };
    // Set between the two lists because it may add a second key, "file_bytes", which then stands
    // right after "file" in the ordered output.
    PutPath(record, "file", image.file, true);
    const json rest = {
        {"kind", bSkipped ? json(nullptr) : json(ImageKindExtension(image.kind))},
        {"width", image.width},
        {"height", image.height},
        {"color_space", Text(image.colorSpace, true)},
        {"bits_per_component", image.bitsPerComponent},
        {"filters", FilterList(image.filters)},
        {"stored_size", image.storedSize < 0 ? json(nullptr) : json(image.storedSize)},
        {"inline", image.bInline},
        {"stencil_mask", image.bStencilMask},
        {"annotation", image.bAnnotation},
        {"warning", Text(image.warning, true)},
        {"second_decoder", image.bSecondDecoder},
        {"repeat", image.bRepeat},
        {"object", image.objectNumber < 0 ? json(nullptr) : json(image.objectNumber)},
        {"generation", image.generation < 0 ? json(nullptr) : json(image.generation)},
        {"rescued", image.bRescued},
        {"alpha", Text(ImageMaskName(image.mask), true)},
        {"bbox", Placement(image.placement, true)},
        {"ppi", Placement(image.placement, false)},
        {"skipped", Text(image.skipped, true)},
    };
    // Both objects keep insertion order, so these keys follow "file" in the order listed above.
    for (const auto& [key, value] : rest.items())
        record[key] = value;
    // A listing leaves these keys out altogether, so a reader can tell "not exported" from "not
    // written".
    if (!bListOnly) {
        record["written"] = image.bWritten;
        record["bytes"] = image.bytes;
        record["padded"] = image.bPadded;
        record["failure"] = Text(image.failure, true);
        record["sha256"] = Text(image.sha256, true);
    }
    return Dump(record);
}

std::string ReportJsonTail(DocumentStatus status, const std::string& reason,
                           const ExportOutcome* outcome, const DocumentFacts& facts) {
    json tail;
    tail["status"] = StatusName(status);
    tail["reason"] = Text(reason, true);
    tail["reason_code"] = Text(facts.reasonCode, true);
    // Milliseconds are enough for a document, and keep the lines short.
    tail["elapsed"] =
        outcome ? json(std::round(outcome->elapsedSeconds * 1000) / 1000) : json(nullptr);
    if (facts.bResumed)
        tail["resumed"] = true;
    // Without an outcome a default one supplies the values below, so the line keeps its keys for a
    // document that failed early. "elapsed" tests the pointer itself and is null then.
    const ExportOutcome empty;
    const ExportOutcome& o = outcome ? *outcome : empty;
    tail["pages"] = o.pageCount;
    tail["pages_drawn"] = o.pagesDrawn;
    // Starting from json::array() makes an empty list print as []; a default json value would
    // print as null.
    json failedPages = json::array();
    for (const PageFailure& page : o.failedPages)
        failedPages.push_back({{"page", page.page}, {"reason", page.reason}});
    tail["failed_pages"] = failedPages;
    json pageErrors = json::array();
    for (const PageFailure& page : o.pageErrors)
        pageErrors.push_back({{"page", page.page}, {"error", page.reason}});
    tail["page_errors"] = pageErrors;
    tail["damage"] = Text(o.damage, true);
    tail["repaired"] = o.bRepaired;
    tail["rescued_images"] = o.rescuedImages;
    tail["skipped_small"] = o.skippedSmall;
    // Each kind gets its key, also with a count of 0. The kind's number is the index into
    // o.written, so the enum's values and kImageKinds must stay in step with that array.
    json written = json::object();
    for (int k = 0; k < kImageKinds; ++k)
        written[ImageKindExtension(static_cast<ImageKind>(k))] = o.written[k];
    tail["images_written"] = written;
    // The bracket closes the images array, and substr(1) drops the tail's opening brace:
    // {"status":"done",...} becomes ],"status":"done",...} and its last brace closes the head's
    // object.
    return "]," + Dump(tail).substr(1);
}

std::string ReportJson(const std::string& input, const std::string& root, DocumentStatus status,
                       const std::string& reason, const ExportOutcome* outcome, bool bListOnly,
                       const DocumentFacts& facts) {
    std::string text = ReportJsonHead(input, root, facts);
    // A null outcome leaves the images array empty; head and tail still make a complete object.
    if (outcome) {
        for (size_t i = 0; i < outcome->images.size(); ++i)
            text += (i > 0 ? "," : "") + ImageJson(outcome->images[i], bListOnly);
    }
    return text + ReportJsonTail(status, reason, outcome, facts);
}

std::string FileTimeText(int64_t seconds, long nanoseconds) {
    const time_t time = static_cast<time_t>(seconds);
    struct tm utc;
    // Stays "" when gmtime_r cannot represent the time, and ReportJsonHead writes an empty mtime
    // as null. tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give 2026-12.
    char text[64] = "";
    if (gmtime_r(&time, &utc))
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09ldZ",
                      utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                      utc.tm_sec, nanoseconds);
    return text;
}
