/*
 * Reads the lines of an earlier JSON report back and decides whether a document in it can be
 * skipped this time. ParseReportLine classifies a line and fills a ReportedDocument, gathering the
 * written files, their kinds and whether all have digests; CheckResume then compares that with the
 * present input, output root and options. A document that passes gets its old line repeated
 * through ResumedLine. The keys expected here must stay in step with those ReportJson writes.
 */
#include "ResumeReport.h"

#include <nlohmann/json.hpp>

#include <cstring>

using json = nlohmann::ordered_json;

namespace {

// Inverse of ImageKindExtension, by trying each kind; -1 for a name that belongs to none.
int KindIndex(const std::string& name) {
    for (int k = 0; k < kImageKinds; ++k)
        if (name == ImageKindExtension(static_cast<ImageKind>(k)))
            return k;
    return -1;
}

bool IsStringOrNull(const json& value) {
    return value.is_string() || value.is_null();
}

// Reads the image records of a document line into document; false when one is malformed.
bool ReadImages(const json& images, ReportedDocument& document) {
    for (const json& image : images) {
        if (!image.is_object() || !image.contains("kind") || !image["kind"].is_string())
            return false;
        const int kind = KindIndex(image["kind"].get<std::string>());
        if (kind < 0)
            return false;
        // Only a listing leaves the key out. The document is still read to its end, and
        // CheckResume refuses it later.
        if (!image.contains("written")) {
            document.bListing = true;
            continue;
        }
        if (!image["written"].is_boolean())
            return false;
        // An image that was not written left no file to look for, so it counts in none of the
        // totals.
        if (!image["written"].get<bool>())
            continue;
        if (!image.contains("file") || !image["file"].is_string() || !image.contains("bytes") ||
            !image["bytes"].is_number_integer())
            return false;
        const int64_t bytes = image["bytes"].get<int64_t>();
        document.files.emplace_back(image["file"].get<std::string>(), bytes);
        document.bytes += bytes;
        // One bit per kind, so that CheckResume can test groups of kinds with a mask.
        document.kinds |= 1u << kind;
        // One written file without a digest is enough to clear the flag for the document.
        if (!image.contains("sha256") || !image["sha256"].is_string())
            document.bAllDigested = false;
    }
    return true;
}

} // namespace

// document is reset first and is meaningful only when Document is returned; an unreadable line may
// leave it partly filled.
ReportLineKind ParseReportLine(const std::string& line, ReportedDocument& document) {
    document = ReportedDocument();
    const json value = json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return ReportLineKind::Unreadable;
    if (value.contains("summary"))
        return value["summary"].is_object() ? ReportLineKind::Summary : ReportLineKind::Unreadable;
    // Presence is tested before any value is used, because operator[] on a const object requires
    // the key to exist.
    for (const char* key : {"input", "root", "size", "mtime", "images", "status", "images_written"})
        if (!value.contains(key))
            return ReportLineKind::Unreadable;
    if (!value["input"].is_string() || !IsStringOrNull(value["root"]) ||
        !IsStringOrNull(value["mtime"]) ||
        !(value["size"].is_number_integer() || value["size"].is_null()) ||
        !value["images"].is_array() || !value["status"].is_string() ||
        !value["images_written"].is_object())
        return ReportLineKind::Unreadable;
    document.input = value["input"].get<std::string>();
    document.root = value["root"].is_null() ? "" : value["root"].get<std::string>();
    document.size = value["size"].is_null() ? -1 : value["size"].get<int64_t>();
    document.mtime = value["mtime"].is_null() ? "" : value["mtime"].get<std::string>();
    const std::string status = value["status"].get<std::string>();
    if (status == StatusName(DocumentStatus::Done))
        document.status = DocumentStatus::Done;
    else if (status == StatusName(DocumentStatus::Problems))
        document.status = DocumentStatus::Problems;
    else if (status == StatusName(DocumentStatus::Failed))
        document.status = DocumentStatus::Failed;
    else
        return ReportLineKind::Unreadable;
    // Each kind this build knows must have its count, so a report lacking one of them is
    // unreadable as a whole.
    for (int k = 0; k < kImageKinds; ++k) {
        const json& written = value["images_written"];
        const char* name = ImageKindExtension(static_cast<ImageKind>(k));
        if (!written.contains(name) || !written[name].is_number_integer())
            return ReportLineKind::Unreadable;
        document.written[k] = written[name].get<int>();
    }
    if (!ReadImages(value["images"], document))
        return ReportLineKind::Unreadable;
    return ReportLineKind::Document;
}

// The tests run from the document itself to the options, and the first that fails names the
// reason.
ResumeCheck CheckResume(const ReportedDocument& document, const ResumeCandidate& candidate,
                        const ResumeChoices& choices) {
    if (document.status == DocumentStatus::Failed)
        return ResumeCheck::NotDone;
    // Unknown facts prove nothing unchanged.
    if (document.input != candidate.input || document.size < 0 || document.mtime.empty() ||
        document.size != candidate.size || document.mtime != candidate.mtime)
        return ResumeCheck::OtherInput;
    // An empty root stands for null in the report, which names no place where the files could be.
    if (document.root.empty() || document.root != candidate.root)
        return ResumeCheck::OtherRoot;
    const unsigned netpbm =
        (1u << static_cast<int>(ImageKind::Pbm)) | (1u << static_cast<int>(ImageKind::Ppm));
    const unsigned png = 1u << static_cast<int>(ImageKind::Png);
    const unsigned native = (1u << static_cast<int>(ImageKind::Jp2)) |
                            (1u << static_cast<int>(ImageKind::J2k)) |
                            (1u << static_cast<int>(ImageKind::Tif));
    // A file kind that the present choices would not produce rules the document out: a .ppm when
    // PNG is chosen, a .jp2 without the native choice. JPEG is in none of the masks, so a document
    // with .jpg files alone passes.
    if (document.bListing || (choices.bPng && (document.kinds & netpbm) != 0) ||
        (!choices.bPng && (document.kinds & png) != 0) ||
        (!choices.bNative && (document.kinds & native) != 0))
        return ResumeCheck::OtherFormat;
    if (choices.bSha256 && !document.bAllDigested)
        return ResumeCheck::NoDigests;
    return ResumeCheck::Resume;
}

std::string ResumedLine(const std::string& line) {
    // Marked in the text itself, so that the rest of the line stays byte for byte as written. A
    // quote inside a JSON string is escaped, so these keys are found only as keys; the document's
    // own come after its images, which have neither.
    if (line.rfind(",\"resumed\":") != std::string::npos || line.empty() || line.back() != '}')
        return line;
    const size_t elapsed = line.rfind(",\"elapsed\":");
    // The search starts past the key's own comma and stops after the number:
    // ,"elapsed":1.5,"pages":3} becomes ,"elapsed":1.5,"resumed":true,"pages":3}. Without that key
    // the mark goes before the last brace.
    const size_t at =
        elapsed == std::string::npos ? line.size() - 1 : line.find_first_of(",}", elapsed + 1);
    return line.substr(0, at) + ",\"resumed\":true" + line.substr(at);
}

// Sends text through the same dump as the report and back, so that a name that is not UTF-8 gets
// the same replacement characters and can be compared with a parsed line. Valid UTF-8 comes back
// unchanged.
std::string AsReported(const std::string& text) {
    const std::string dumped = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
    return json::parse(dumped).get<std::string>();
}

// Tells only Done from the rest, as CheckResume turns Failed documents away.
std::string ResumedStatusLine(const std::string& input, const std::string& root,
                              DocumentStatus status) {
    return "Resumed: " + input + " -> " + root +
           (status == DocumentStatus::Done ? " (done" : " (done with problems") +
           " in an earlier run)";
}
