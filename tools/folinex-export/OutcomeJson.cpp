#include "OutcomeJson.h"

#include <nlohmann/json.hpp>

// Keys in the order written, so that a report reads input, root, status first.
using json = nlohmann::ordered_json;

namespace {

// Text as a JSON value; null for an empty string when bNullIfEmpty.
json Text(const std::string& text, bool bNullIfEmpty = false) {
    if (bNullIfEmpty && text.empty())
        return nullptr;
    return text;
}

json FilterList(const std::string& filters) {
    json list = json::array();
    size_t start = 0;
    while (start < filters.size()) {
        size_t end = filters.find(',', start);
        if (end == std::string::npos)
            end = filters.size();
        if (end > start)
            list.push_back(filters.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

std::string Dump(const json& value) {
    // File names are bytes; a name that is not UTF-8 must not stop the report.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

const char* kKinds[] = {"jpg", "pbm", "ppm", "png"};

} // namespace

std::string ReportJson(const std::string& input, const std::string& root, DocumentStatus status,
                       const std::string& reason, const ExportOutcome* outcome, bool bListOnly) {
    json report;
    report["input"] = input;
    report["root"] = Text(root, true);
    report["status"] = StatusName(status);
    report["reason"] = Text(reason, true);
    const ExportOutcome empty;
    const ExportOutcome& o = outcome ? *outcome : empty;
    report["pages"] = o.pageCount;
    report["pages_drawn"] = o.pagesDrawn;
    json failedPages = json::array();
    for (const PageFailure& page : o.failedPages)
        failedPages.push_back({{"page", page.page}, {"reason", page.reason}});
    report["failed_pages"] = failedPages;
    report["images_written"] = {
        {"jpg", o.written[0]}, {"pbm", o.written[1]}, {"ppm", o.written[2]}, {"png", o.written[3]}};
    json images = json::array();
    for (const ImageRecord& image : o.images) {
        json record = {
            {"page", image.page},
            {"number", image.number},
            {"file", image.file},
            {"kind", kKinds[static_cast<int>(image.kind)]},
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
        };
        if (!bListOnly) {
            record["written"] = image.bWritten;
            record["bytes"] = image.bytes;
            record["padded"] = image.bPadded;
            record["failure"] = Text(image.failure, true);
        }
        images.push_back(record);
    }
    report["images"] = images;
    return Dump(report);
}

std::string EncodeOutcome(const ExportOutcome& o) {
    json images = json::array();
    for (const ImageRecord& i : o.images)
        images.push_back({i.page, i.number, i.file, static_cast<int>(i.kind), i.width, i.height,
                          i.colorSpace, i.bitsPerComponent, i.filters, i.storedSize, i.bInline,
                          i.bStencilMask, i.bAnnotation, i.bWritten, i.bytes, i.bPadded, i.failure,
                          i.warning, i.bSecondDecoder, i.bRepeat});
    json pages = json::array();
    for (const PageFailure& p : o.failedPages)
        pages.push_back({p.page, p.reason});
    const json encoded = {static_cast<int>(o.failure),
                          o.failureText,
                          o.pageCount,
                          o.pagesDrawn,
                          pages,
                          {o.written[0], o.written[1], o.written[2], o.written[3]},
                          o.imageCount,
                          o.failedImages,
                          o.refusedByLimit,
                          o.paddedImages,
                          o.warnedImages,
                          o.firstFailedFile,
                          o.firstFailedReason,
                          o.suppressedErrors,
                          images,
                          o.failureDetail,
                          o.secondDecoderImages,
                          o.repeatedDraws};
    // CBOR carries the bytes of names unchanged, UTF-8 or not.
    const std::vector<std::uint8_t> bytes = json::to_cbor(encoded);
    return std::string(bytes.begin(), bytes.end());
}

bool DecodeOutcome(const std::string& bytes, ExportOutcome& o) {
    const json encoded = json::from_cbor(bytes, true, false);
    if (encoded.is_discarded() || !encoded.is_array() || encoded.size() != 18)
        return false;
    try {
        o = ExportOutcome();
        o.failure = static_cast<DocumentFailure>(encoded[0].get<int>());
        o.failureText = encoded[1].get<std::string>();
        o.pageCount = encoded[2].get<int>();
        o.pagesDrawn = encoded[3].get<int>();
        for (const json& p : encoded[4])
            o.failedPages.push_back({p[0].get<int>(), p[1].get<std::string>()});
        for (int k = 0; k < kImageKinds; ++k)
            o.written[k] = encoded[5][static_cast<size_t>(k)].get<int>();
        o.imageCount = encoded[6].get<int>();
        o.failedImages = encoded[7].get<int>();
        o.refusedByLimit = encoded[8].get<int>();
        o.paddedImages = encoded[9].get<int>();
        o.warnedImages = encoded[10].get<int>();
        o.firstFailedFile = encoded[11].get<std::string>();
        o.firstFailedReason = encoded[12].get<std::string>();
        o.suppressedErrors = encoded[13].get<int>();
        for (const json& r : encoded[14]) {
            ImageRecord i;
            i.page = r[0].get<int>();
            i.number = r[1].get<int>();
            i.file = r[2].get<std::string>();
            i.kind = static_cast<ImageKind>(r[3].get<int>());
            i.width = r[4].get<int>();
            i.height = r[5].get<int>();
            i.colorSpace = r[6].get<std::string>();
            i.bitsPerComponent = r[7].get<int>();
            i.filters = r[8].get<std::string>();
            i.storedSize = r[9].get<int64_t>();
            i.bInline = r[10].get<bool>();
            i.bStencilMask = r[11].get<bool>();
            i.bAnnotation = r[12].get<bool>();
            i.bWritten = r[13].get<bool>();
            i.bytes = r[14].get<int64_t>();
            i.bPadded = r[15].get<bool>();
            i.failure = r[16].get<std::string>();
            i.warning = r[17].get<std::string>();
            i.bSecondDecoder = r[18].get<bool>();
            i.bRepeat = r[19].get<bool>();
            o.images.push_back(std::move(i));
        }
        o.failureDetail = encoded[15].get<std::string>();
        o.secondDecoderImages = encoded[16].get<int>();
        o.repeatedDraws = encoded[17].get<int>();
    } catch (const json::exception&) {
        return false;
    }
    return true;
}
