/*
 * Turns what an export recorded into text and bytes. The report half makes one JSON object per
 * document in pieces: a head that opens the image array, the image objects, and a tail that closes
 * it, so that they join by plain concatenation. The CBOR half carries whole records, and its
 * encoders and decoders walk one shared field list with a writer or a reader as visitor, so a key
 * is spelled once for both directions. The report shows unknown values as null and kinds by name,
 * while the CBOR form holds the members as they are, enums as numbers.
 */
#include "OutcomeJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <type_traits>

// Keys in the order written, so that a report reads input and root first.
using json = nlohmann::ordered_json;

namespace {

// Text as a JSON value; null for an empty string when bNullIfEmpty.
json Text(const std::string& text, bool bNullIfEmpty = false) {
    if (bNullIfEmpty && text.empty())
        return nullptr;
    return text;
}

// Splits at commas and drops empty pieces: "A,,B" gives ["A","B"], and an empty string gives an
// empty array, not null.
json FilterList(const std::string& filters) {
    json list = json::array();
    size_t start = 0;
    while (start < filters.size()) {
        size_t end = filters.find(',', start);
        if (end == std::string::npos)
            end = filters.size();
        if (end > start)
            list.push_back(filters.substr(start, end - start));
        // After the last piece end is the size, so start passes it and the loop ends.
        start = end + 1;
    }
    return list;
}

// Indent -1 keeps the value on one line, as JSON Lines needs. A replaced byte becomes U+FFFD, so a
// printed name can differ from the name on disk.
std::string Dump(const json& value) {
    // File names are bytes; a name that is not UTF-8 must not stop the report.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The fields of the worker encoding, each named once: fields(name, member) is called for every
// member of record, by the writer and by the reader alike.
template <class F, class R>
void Fields(F& fields, R& r) {
    using Record = std::remove_const_t<R>;
    // Only the branch of the record's own type is instantiated, which is why each may name members
    // the other types lack. A member left out here is lost silently on its way through the
    // encoding.
    if constexpr (std::is_same_v<Record, PageFailure>) {
        fields("page", r.page);
        fields("reason", r.reason);
    } else if constexpr (std::is_same_v<Record, ImageRecord>) {
        fields("page", r.page);
        fields("number", r.number);
        fields("file", r.file);
        fields("kind", r.kind);
        fields("width", r.width);
        fields("height", r.height);
        fields("color_space", r.colorSpace);
        fields("bits_per_component", r.bitsPerComponent);
        fields("filters", r.filters);
        fields("stored_size", r.storedSize);
        fields("inline", r.bInline);
        fields("stencil_mask", r.bStencilMask);
        fields("annotation", r.bAnnotation);
        fields("written", r.bWritten);
        fields("bytes", r.bytes);
        fields("padded", r.bPadded);
        fields("failure", r.failure);
        fields("warning", r.warning);
        fields("second_decoder", r.bSecondDecoder);
        fields("repeat", r.bRepeat);
        fields("object", r.objectNumber);
        fields("generation", r.generation);
        fields("sha256", r.sha256);
        fields("rescued", r.bRescued);
        fields("alpha", r.mask);
    } else {
        // Stops the build for a type without a branch of its own, for example when a vector of
        // plain numbers is added to a record and reaches Fields as if it held records.
        static_assert(std::is_same_v<Record, ExportOutcome>);
        fields("failure", r.failure);
        fields("failure_text", r.failureText);
        fields("failure_detail", r.failureDetail);
        fields("pages", r.pageCount);
        fields("pages_drawn", r.pagesDrawn);
        fields("failed_pages", r.failedPages);
        fields("written", r.written);
        fields("images_handed_over", r.imageCount);
        fields("repeated_draws", r.repeatedDraws);
        fields("failed_images", r.failedImages);
        fields("refused_by_limit", r.refusedByLimit);
        fields("padded_images", r.paddedImages);
        fields("warned_images", r.warnedImages);
        fields("second_decoder_images", r.secondDecoderImages);
        fields("first_failed_file", r.firstFailedFile);
        fields("first_failed_reason", r.firstFailedReason);
        fields("suppressed_errors", r.suppressedErrors);
        fields("bytes_written", r.bytesWritten);
        fields("elapsed", r.elapsedSeconds);
        fields("listed", r.listed);
        fields("images", r.images);
        fields("damage", r.damage);
        fields("repaired", r.bRepaired);
        fields("rescued_images", r.rescuedImages);
    }
}

// Writes the fields of a record into an object.
class CFieldWriter {
public:
    // The finished object, taken from here once Fields has returned.
    json value = json::object();

    template <class T>
    void operator()(const char* name, const T& member) {
        value[name] = Write(member);
    }

private:
    template <class T>
    static json Write(const T& member) {
        // Enums travel as their integer values, so writer and reader must agree on the numbering
        // of the enumerators.
        if constexpr (std::is_enum_v<T>)
            return static_cast<int>(member);
        else
            return member;
    }
    // Taken by reference to keep the array's length in its type; as a pointer it would be no list.
    // The counts stand in the order of the ImageKind values.
    static json Write(const int (&counts)[kImageKinds]) {
        return json(std::vector<int>(counts, counts + kImageKinds));
    }
    // Chosen over the general template for vectors. Each record gets its own writer and goes back
    // through Fields, so an outcome nests its images as objects in an array.
    template <class R>
    static json Write(const std::vector<R>& records) {
        json list = json::array();
        for (const R& record : records) {
            CFieldWriter writer;
            Fields(writer, record);
            list.push_back(std::move(writer.value));
        }
        return list;
    }
};

// Reads the fields of a record from an object; throws on a missing field or a wrong type.
class CFieldReader {
public:
    // Holds only a reference, so the JSON value must outlive the reader; the decoders keep it in a
    // local declared before the reader.
    explicit CFieldReader(const json& value) : m_value(value) {}

    template <class T>
    void operator()(const char* name, T& member) {
        // at() throws when the key is absent or the value is no object, and the decoders turn that
        // into a false result.
        Read(m_value.at(name), member);
    }

private:
    template <class T>
    static void Read(const json& value, T& member) {
        if constexpr (std::is_enum_v<T>)
            member = static_cast<T>(value.get<int>());
        else
            member = value.get<T>();
    }
    static void Read(const json& value, int (&counts)[kImageKinds]) {
        // The length must match exactly, so that no count is left unset and no surplus one is
        // dropped.
        if (value.size() != kImageKinds)
            throw std::length_error("counts of image kinds");
        for (size_t k = 0; k < kImageKinds; ++k)
            counts[k] = value.at(k).get<int>();
    }
    template <class R>
    static void Read(const json& value, std::vector<R>& records) {
        // get_ref throws for anything but an array. A plain loop over value would also accept an
        // object, going through its members, or a null, as an empty list.
        for (const json& item : value.get_ref<const json::array_t&>()) {
            R record;
            CFieldReader reader(item);
            Fields(reader, record);
            records.push_back(std::move(record));
        }
    }

    const json& m_value;
};

} // namespace

// Returns an unfinished line: the caller must add the image objects, joined by commas, and then
// ReportJsonTail. An empty root or mtime and a negative size become null, which ParseReportLine
// reads back as empty or -1.
std::string ReportJsonHead(const std::string& input, const std::string& root,
                           const DocumentFacts& facts) {
    json head;
    head["input"] = input;
    head["root"] = Text(root, true);
    head["size"] = facts.size < 0 ? json(nullptr) : json(facts.size);
    head["mtime"] = Text(facts.mtime, true);
    std::string text = Dump(head);
    // {"input":"a.pdf","root":null,"size":5,"mtime":null} loses its last brace here and goes on
    // with ,"images":[ as a further key of the same object.
    text.pop_back(); // the closing brace
    return text + ",\"images\":[";
}

// Gives a complete object for one image. With bListOnly the keys about the written file are
// absent, and ReadImages takes a missing "written" as the sign of a listing.
std::string ImageJson(const ImageRecord& image, bool bListOnly) {
    // The library makes an object of this list only while each row is a pair that starts with a
    // string; one row of another shape would turn the whole into an array.
    json record = {
        {"page", image.bRescued ? json(nullptr) : json(image.page)},
        {"number", image.number},
        {"file", image.file},
        {"kind", ImageKindExtension(image.kind)},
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
    };
    if (!bListOnly) {
        record["written"] = image.bWritten;
        record["bytes"] = image.bytes;
        record["padded"] = image.bPadded;
        record["failure"] = Text(image.failure, true);
        record["sha256"] = Text(image.sha256, true);
    }
    return Dump(record);
}

// Closes what ReportJsonHead opened. outcome may be null, for a document that has none: elapsed is
// then null and the remaining keys keep the defaults of an empty outcome, so the set of keys stays
// the same.
std::string ReportJsonTail(DocumentStatus status, const std::string& reason,
                           const ExportOutcome* outcome, const DocumentFacts& facts) {
    json tail;
    tail["status"] = StatusName(status);
    tail["reason"] = Text(reason, true);
    tail["reason_code"] = Text(facts.reasonCode, true);
    // Milliseconds are enough for a document, and keep the lines short.
    tail["elapsed"] =
        outcome ? json(std::round(outcome->elapsedSeconds * 1000) / 1000) : json(nullptr);
    // Present only when true, and placed right after elapsed, where ResumedLine also inserts it.
    if (facts.bResumed)
        tail["resumed"] = true;
    const ExportOutcome empty;
    const ExportOutcome& o = outcome ? *outcome : empty;
    tail["pages"] = o.pageCount;
    tail["pages_drawn"] = o.pagesDrawn;
    json failedPages = json::array();
    for (const PageFailure& page : o.failedPages)
        failedPages.push_back({{"page", page.page}, {"reason", page.reason}});
    tail["failed_pages"] = failedPages;
    tail["damage"] = Text(o.damage, true);
    tail["repaired"] = o.bRepaired;
    tail["rescued_images"] = o.rescuedImages;
    json written = json::object();
    // A kind without files still gets its key with a zero, because ParseReportLine refuses a line
    // that lacks one.
    for (int k = 0; k < kImageKinds; ++k)
        written[ImageKindExtension(static_cast<ImageKind>(k))] = o.written[k];
    tail["images_written"] = written;
    // The tail's own opening brace is replaced by "],", which ends the image array; its closing
    // brace then ends the whole line's object.
    return "]," + Dump(tail).substr(1);
}

// The same line in one call, for an outcome that is complete. A null outcome gives an empty image
// array.
std::string ReportJson(const std::string& input, const std::string& root, DocumentStatus status,
                       const std::string& reason, const ExportOutcome* outcome, bool bListOnly,
                       const DocumentFacts& facts) {
    std::string text = ReportJsonHead(input, root, facts);
    if (outcome) {
        for (size_t i = 0; i < outcome->images.size(); ++i)
            text += (i > 0 ? "," : "") + ImageJson(outcome->images[i], bListOnly);
    }
    return text + ReportJsonTail(status, reason, outcome, facts);
}

// UTC with all nine digits of the nanoseconds, since CheckResume compares these texts for
// equality: 0 and 5 give 1970-01-01T00:00:00.000000005Z. The result is empty when gmtime_r cannot
// represent the time.
std::string FileTimeText(int64_t seconds, long nanoseconds) {
    const time_t time = static_cast<time_t>(seconds);
    struct tm utc;
    char text[64] = "";
    if (gmtime_r(&time, &utc))
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09ldZ",
                      utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                      utc.tm_sec, nanoseconds);
    return text;
}

std::string EncodeRecord(const ImageRecord& record) {
    CFieldWriter writer;
    Fields(writer, record);
    const std::vector<std::uint8_t> bytes = json::to_cbor(writer.value);
    return std::string(bytes.begin(), bytes.end());
}

// The bytes must be exactly one CBOR value, as trailing bytes are refused too. When this returns
// false, record may be reset or half filled and must not be used.
bool DecodeRecord(const std::string& bytes, ImageRecord& record) {
    const json encoded = json::from_cbor(bytes, true, false);
    if (encoded.is_discarded())
        return false;
    try {
        record = ImageRecord();
        CFieldReader reader(encoded);
        Fields(reader, record);
    } catch (const std::exception&) {
        return false;
    }
    // The reader casts any integer to the enum, so the range is checked here, before kind can
    // serve as an index or a shift.
    return static_cast<int>(record.kind) >= 0 && static_cast<int>(record.kind) < kImageKinds;
}

std::string EncodeOutcome(const ExportOutcome& outcome) {
    CFieldWriter writer;
    Fields(writer, outcome);
    // CBOR carries the bytes of names unchanged, UTF-8 or not.
    const std::vector<std::uint8_t> bytes = json::to_cbor(writer.value);
    return std::string(bytes.begin(), bytes.end());
}

// Starts from a fresh outcome, so nothing of an earlier one shows through; after a false result
// its content is not to be relied on.
bool DecodeOutcome(const std::string& bytes, ExportOutcome& outcome) {
    const json encoded = json::from_cbor(bytes, true, false);
    if (encoded.is_discarded())
        return false;
    try {
        outcome = ExportOutcome();
        CFieldReader reader(encoded);
        Fields(reader, outcome);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
