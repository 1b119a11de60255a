/*
 * Carries jobs, image records and outcomes between processes as CBOR bytes. Fields is the one list
 * of names and members for a record type; Encode walks it with a CFieldWriter and Decode with a
 * CFieldReader, so both directions stay in step. Nested lists go back through Fields for each
 * element. Decoding reports failure as false instead of throwing, and for images and outcomes it
 * also checks values that later code relies on.
 */
#include "WorkerWire.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// The fields of the worker encoding, each named once: fields(name, member) is called for every
// member of record, by the writer and by the reader alike.
template <class F, class R>
void Fields(F& fields, R& r) {
    using Record = std::remove_const_t<R>;
    // Only the branch of the record's own type is compiled, which lets each branch name members
    // the other types lack. The writer passes a const record and the reader a mutable one, hence
    // the comparison without const.
    if constexpr (std::is_same_v<Record, PageRange>) {
        fields("first", r.first);
        fields("last", r.last);
    } else if constexpr (std::is_same_v<Record, WorkerJob>) {
        fields("input", r.input);
        fields("root", r.root);
        // The nested options and their format are flattened into the job's single map, so each key
        // must be unique within this branch. The same key may mean something else in another
        // branch: "pages" is a list here and a count in an outcome.
        fields("output_folder", r.options.outputFolder);
        fields("root_form", r.options.bRootForm);
        fields("pages", r.options.pages);
        fields("password", r.options.password);
        fields("timeout", r.options.timeoutSeconds);
        fields("pixels", r.options.format.pixels);
        fields("png_level", r.options.format.pngLevel);
        fields("alpha", r.options.format.bAlpha);
        fields("native", r.options.format.bNative);
        fields("unique", r.options.bUnique);
        fields("rescue", r.options.bRescue);
        fields("min_width", r.options.minWidth);
        fields("min_height", r.options.minHeight);
        fields("name_pattern", r.options.namePattern);
        fields("quiet", r.options.bQuiet);
        fields("verbose", r.options.bVerbose);
        fields("sandbox", r.options.sandbox);
    } else if constexpr (std::is_same_v<Record, PageFailure>) {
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
        // The placement has no map of its own; its three members lie beside the image's other
        // fields.
        fields("placed", r.placement.bKnown);
        fields("bbox", r.placement.bbox);
        fields("ppi", r.placement.ppi);
        fields("skipped", r.skipped);
    } else {
        // A type without a branch of its own ends here and stops the build, so a new record type
        // cannot be encoded by accident with the wrong fields.
        static_assert(std::is_same_v<Record, ExportOutcome>);
        fields("failure", r.failure);
        fields("failure_text", r.failureText);
        fields("failure_detail", r.failureDetail);
        fields("folder_failure", r.folderFailure);
        fields("pages", r.pageCount);
        fields("pages_drawn", r.pagesDrawn);
        fields("failed_pages", r.failedPages);
        fields("page_errors", r.pageErrors);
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
        fields("skipped_small", r.skippedSmall);
    }
}

// Writes the fields of a record into an object.
class CFieldWriter {
public:
    // The finished map; Encode and the list overload of Write take it once Fields has run.
    json value = json::object();

    template <class T>
    void operator()(const char* name, const T& member) {
        // The overloads of Write choose the form by the member's type: enums as numbers, image
        // counters and lists of records as arrays, and the rest by the library's own conversion.
        value[name] = Write(member);
    }

private:
    template <class T>
    static json Write(const T& member) {
        if constexpr (std::is_enum_v<T>)
            return static_cast<int>(member);
        else
            return member;
    }
    // Taking the array by reference keeps its length in the type, so only arrays of exactly
    // kImageKinds counters match.
    static json Write(const int (&counts)[kImageKinds]) {
        return json(std::vector<int>(counts, counts + kImageKinds));
    }
    // Each element gets a writer of its own and becomes a map in the array. The element type
    // therefore needs a branch in Fields; a vector of plain numbers would run into the
    // static_assert there.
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
    // Keeps a reference, not a copy: the json value must outlive the reader.
    explicit CFieldReader(const json& value) : m_value(value) {}

    template <class T>
    void operator()(const char* name, T& member) {
        // The checked at() throws on a missing key, where operator[] on a const value would be
        // undefined behaviour. Keys that Fields does not name are ignored.
        Read(m_value.at(name), member);
    }

private:
    template <class T>
    static void Read(const json& value, T& member) {
        // The cast accepts whatever number arrives; the ranges of an image's kind and an outcome's
        // failure are checked after decoding, in IsSoundRecord and DecodeOutcome.
        if constexpr (std::is_enum_v<T>)
            member = static_cast<T>(value.get<int>());
        else
            member = value.get<T>();
    }
    template <size_t N>
    static void Read(const json& value, std::array<double, N>& numbers) {
        // Without this test a longer list would lose its tail unnoticed; a shorter one would throw
        // in at() after some numbers had been overwritten.
        if (value.size() != N)
            throw std::length_error("a list of numbers of another length");
        for (size_t k = 0; k < N; ++k)
            numbers[k] = value.at(k).get<double>();
    }
    static void Read(const json& value, int (&counts)[kImageKinds]) {
        // Both processes must agree on the number of image kinds: one counter more or less fails
        // the whole decode instead of shifting counts to other kinds.
        if (value.size() != kImageKinds)
            throw std::length_error("counts of image kinds");
        for (size_t k = 0; k < kImageKinds; ++k)
            counts[k] = value.at(k).get<int>();
    }
    template <class R>
    static void Read(const json& value, std::vector<R>& records) {
        // Asking for the array type throws when the value is something else; looping over the json
        // value directly would also accept a map or a lone number.
        for (const json& item : value.get_ref<const json::array_t&>()) {
            R record;
            CFieldReader reader(item);
            Fields(reader, record);
            // Appends, so the list has to be empty beforehand; Decode sees to that by resetting
            // the record.
            records.push_back(std::move(record));
        }
    }

    const json& m_value;
};

// A record as a CBOR map of its named fields; CBOR carries the bytes of names unchanged, UTF-8
// or not.
template <class R>
std::string Encode(const R& record) {
    // Needs no tables beside Fields: the keys go into the bytes by name, and the reader finds them
    // by name, not by position.
    CFieldWriter writer;
    Fields(writer, record);
    const std::vector<std::uint8_t> bytes = json::to_cbor(writer.value);
    return std::string(bytes.begin(), bytes.end());
}

// The record back from Encode's bytes; false on malformed bytes, a missing field or a wrong type.
template <class R>
bool Decode(const std::string& bytes, R& record) {
    // The first flag demands that the whole input is used up, so trailing bytes count as
    // malformed; the second turns parse errors into a discarded value instead of an exception.
    const json encoded = json::from_cbor(bytes, true, false);
    if (encoded.is_discarded())
        return false;
    try {
        // Clears whatever the caller's record held, since lists are appended to.
        record = R();
        CFieldReader reader(encoded);
        Fields(reader, record);
    } catch (const std::exception&) {
        // Catches the library's exceptions as well as the length errors thrown by CFieldReader.
        // The record may be partly filled by then, so its content means nothing after false.
        return false;
    }
    return true;
}

// An image kind read as a number must name a kind: the report indexes its names by it. A
// placement is finite numbers, its box ordered and its resolutions not negative; an image is
// skipped for no other reason than "small".
bool IsSoundRecord(const ImageRecord& record) {
    // The finite test is needed beside the comparisons because infinities could pass those. A box
    // of 0, 0, 100, 50 is accepted; 100, 0, 0, 50 is refused because its first number exceeds its
    // third.
    const ImagePlacement& placement = record.placement;
    const auto finite = [](double value) { return std::isfinite(value); };
    const bool bPlacement =
        std::all_of(placement.bbox.begin(), placement.bbox.end(), finite) &&
        std::all_of(placement.ppi.begin(), placement.ppi.end(), finite) &&
        placement.bbox[0] <= placement.bbox[2] && placement.bbox[1] <= placement.bbox[3] &&
        placement.ppi[0] >= 0 && placement.ppi[1] >= 0;
    return static_cast<int>(record.kind) >= 0 && static_cast<int>(record.kind) < kImageKinds &&
           bPlacement && (record.skipped.empty() || record.skipped == "small");
}

} // namespace

std::string EncodeRecord(const ImageRecord& record) {
    return Encode(record);
}

// The values are examined only after every field has been read.
bool DecodeRecord(const std::string& bytes, ImageRecord& record) {
    return Decode(bytes, record) && IsSoundRecord(record);
}

std::string EncodeOutcome(const ExportOutcome& outcome) {
    return Encode(outcome);
}

// EngineCrash serves as the highest failure number, so an enumerator placed after it would be
// refused until this bound moves. The images inside an outcome must pass the same test as those
// sent singly through DecodeRecord.
bool DecodeOutcome(const std::string& bytes, ExportOutcome& outcome) {
    // A failure read as a number must name one: every switch over it covers exactly those. A
    // page drawn with errors is a page of the document: the report gives it as a page number.
    return Decode(bytes, outcome) && static_cast<int>(outcome.failure) >= 0 &&
           static_cast<int>(outcome.failure) <= static_cast<int>(DocumentFailure::EngineCrash) &&
           std::all_of(outcome.images.begin(), outcome.images.end(), IsSoundRecord) &&
           std::all_of(outcome.pageErrors.begin(), outcome.pageErrors.end(),
                       [&outcome](const PageFailure& page) {
                           // With pageCount 10, page 10 passes while 0 and 11 fail; an outcome
                           // with pageCount 0 is accepted only if it has no page errors.
                           return page.page >= 1 && page.page <= outcome.pageCount;
                       });
}

std::string EncodeWorkerJob(const WorkerJob& job) {
    return Encode(job);
}

// True when each field of the job and its page ranges is present and readable; after false the job
// may be half filled and must not be run.
bool DecodeWorkerJob(const std::string& bytes, WorkerJob& job) {
    return Decode(bytes, job);
}
