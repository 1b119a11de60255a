/*
 * Turns a line of an earlier report back into facts and decides whether it can stand in for a new
 * export. ParseReportLine checks the presence and type of the fields before reading them and fills
 * a ReportedDocument, with ReadPath restoring exact file names and ReadImages adding up the
 * written images. CheckResume compares the result with the present input and options. ResumedLine
 * and ResumedStatusLine then produce the text for a document that is taken over.
 */
#include "ResumeReport.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cstring>

using json = nlohmann::ordered_json;

namespace {

// The result is also the bit position in ReportedDocument::kinds; -1 means an unknown name.
int KindIndex(const std::string& name) {
    for (int k = 0; k < kImageKinds; ++k)
        if (name == ImageKindExtension(static_cast<ImageKind>(k)))
            return k;
    return -1;
}

bool IsStringOrNull(const json& value) {
    return value.is_string() || value.is_null();
}

// The bytes of padded base64 text; false when it is not that.
bool FromBase64(const std::string& text, std::string& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    // EVP_DecodeBlock would skip white space and decode the padding as zero bytes.
    if (text.size() % 4 != 0 || text.find_first_not_of(kAlphabet) < text.size() - padding)
        return false;
    // Sized for the padded length, since EVP_DecodeBlock writes three bytes for every four
    // characters. For "QUI=" that is 3 bytes, and dropping 1 for the padding leaves "AB".
    bytes.assign(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0 || static_cast<size_t>(length) != bytes.size())
        return false;
    bytes.resize(bytes.size() - padding);
    return true;
}

// A path of a report line: the exact bytes of key + "_bytes" when given (a name that is not
// UTF-8: key's text has U+FFFD for its bad bytes), else key's text ("" for null). False when
// either is malformed.
bool ReadPath(const json& object, const std::string& key, std::string& path) {
    // The caller must have checked that key exists, because object is const and operator[] does
    // not add it.
    const json& text = object[key];
    if (!IsStringOrNull(text))
        return false;
    path = text.is_null() ? "" : text.get<std::string>();
    // The exact bytes replace the text when present. Empty text decodes to no bytes and is refused
    // below, so a "_bytes" field cannot stand for an empty path.
    const auto exact = object.find(key + "_bytes");
    if (exact == object.end())
        return true;
    return exact->is_string() && FromBase64(exact->get<std::string>(), path) && !path.empty();
}

// Reads the image records of a document line into document; false when one is malformed.
bool ReadImages(const json& images, ReportedDocument& document) {
    for (const json& image : images) {
        if (!image.is_object())
            return false;
        // Tested first, so a skipped record needs neither a kind nor a file.
        if (image.contains("skipped") && image["skipped"].is_string()) {
            ++document.skippedSmall; // no file was meant for it
            continue;
        }
        if (!image.contains("kind") || !image["kind"].is_string())
            return false;
        const int kind = KindIndex(image["kind"].get<std::string>());
        if (kind < 0)
            return false;
        // One record without "written" marks the whole document as a listing, which CheckResume
        // does not resume.
        if (!image.contains("written")) {
            document.bListing = true;
            continue;
        }
        if (!image["written"].is_boolean())
            return false;
        // An image that was not written adds nothing to the files, bytes or kinds.
        if (!image["written"].get<bool>())
            continue;
        std::string file;
        if (!image.contains("file") || !image["file"].is_string() ||
            !ReadPath(image, "file", file) || !image.contains("bytes") ||
            !image["bytes"].is_number_integer())
            return false;
        const int64_t bytes = image["bytes"].get<int64_t>();
        document.files.emplace_back(file, bytes);
        document.bytes += bytes;
        document.kinds |= 1u << kind;
        // One written image without a digest clears the flag for the document. With no written
        // images it stays true, so such a document also passes under --sha256.
        if (!image.contains("sha256") || !image["sha256"].is_string())
            document.bAllDigested = false;
    }
    return true;
}

} // namespace

ReportLineKind ParseReportLine(const std::string& line, ReportedDocument& document) {
    // Callers reuse one object for many lines, so nothing may remain from the line before. After
    // Unreadable it may be partly filled and must not be used.
    document = ReportedDocument();
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    const json value = json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return ReportLineKind::Unreadable;
    if (value.contains("summary"))
        return value["summary"].is_object() ? ReportLineKind::Summary : ReportLineKind::Unreadable;
    // Presence is checked first and types next, because the reads below index a const object and
    // get would throw on a wrong type.
    for (const char* key : {"input", "root", "size", "mtime", "images", "status", "images_written"})
        if (!value.contains(key))
            return ReportLineKind::Unreadable;
    if (!value["input"].is_string() || !IsStringOrNull(value["root"]) ||
        !IsStringOrNull(value["mtime"]) ||
        !(value["size"].is_number_integer() || value["size"].is_null()) ||
        !value["images"].is_array() || !value["status"].is_string() ||
        !value["images_written"].is_object())
        return ReportLineKind::Unreadable;
    if (!ReadPath(value, "input", document.input) || !ReadPath(value, "root", document.root))
        return ReportLineKind::Unreadable;
    // Null becomes -1 or "", which CheckResume takes as unknown and therefore as changed.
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
    // Each kind must have its count, even when that is 0.
    for (int k = 0; k < kImageKinds; ++k) {
        const json& written = value["images_written"];
        const char* name = ImageKindExtension(static_cast<ImageKind>(k));
        if (!written.contains(name) || !written[name].is_number_integer())
            return ReportLineKind::Unreadable;
        document.written[k] = written[name].get<int>();
    }
    if (!ReadImages(value["images"], document))
        return ReportLineKind::Unreadable;
    // A line without the key leaves filesKey empty, so it matches only a run whose own filesKey is
    // empty.
    if (value.contains("files_key")) {
        if (!value["files_key"].is_string())
            return ReportLineKind::Unreadable;
        document.filesKey = value["files_key"].get<std::string>();
    }
    return ReportLineKind::Document;
}

ResumeCheck CheckResume(const ReportedDocument& document, const ResumeCandidate& candidate,
                        const ResumeChoices& choices) {
    // The checks run from the document itself to the options, and the first that fails gives the
    // answer. A document done with problems can be resumed; only a failed one is refused here.
    if (document.status == DocumentStatus::Failed)
        return ResumeCheck::NotDone;
    // Unknown facts prove nothing unchanged.
    if (document.input != candidate.input || document.size < 0 || document.mtime.empty() ||
        document.size != candidate.size || document.mtime != candidate.mtime)
        return ResumeCheck::OtherInput;
    if (document.root.empty() || document.root != candidate.root)
        return ResumeCheck::OtherRoot;
    const unsigned netpbm =
        (1u << static_cast<int>(ImageKind::Pbm)) | (1u << static_cast<int>(ImageKind::Ppm));
    const unsigned png = 1u << static_cast<int>(ImageKind::Png);
    const unsigned native = (1u << static_cast<int>(ImageKind::Jp2)) |
                            (1u << static_cast<int>(ImageKind::J2k)) |
                            (1u << static_cast<int>(ImageKind::Tif));
    // With bPng any .pbm or .ppm is refused. A .png needs bPng or bNative, and .jp2, .j2k and .tif
    // need bNative. So a line with .png and .jp2 files passes under --native but not under --png
    // alone. A document without written images has no bits set and passes the kind tests.
    if (document.bListing || document.filesKey != choices.filesKey || (choices.bPng && (document.kinds & netpbm) != 0) ||
        (!choices.bPng && !choices.bNative && (document.kinds & png) != 0) ||
        (!choices.bNative && (document.kinds & native) != 0))
        return ResumeCheck::OtherFormat;
    // Only missing digests matter: a line that has them is taken even when this run did not ask
    // for them.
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
    // The search starts one past the comma before "elapsed" and so stops at the end of its value:
    // ,"elapsed":1.5,"x":2} becomes ,"elapsed":1.5,"resumed":true,"x":2}. Without "elapsed" the
    // mark goes before the closing brace.
    const size_t elapsed = line.rfind(",\"elapsed\":");
    const size_t at =
        elapsed == std::string::npos ? line.size() - 1 : line.find_first_of(",}", elapsed + 1);
    return line.substr(0, at) + ",\"resumed\":true" + line.substr(at);
}

// Meant for a status that CheckResume lets through: anything other than Done is worded as done
// with problems, so Failed must not be passed.
std::string ResumedStatusLine(const std::string& input, const std::string& root,
                              DocumentStatus status) {
    return "Resumed: " + input + " -> " + root +
           (status == DocumentStatus::Done ? " (done" : " (done with problems") +
           " in an earlier run)";
}
