/*
 * Turns the images that pages draw into files and records what became of each. A draw passes, in
 * this order, the draw cap, the placement, the size filter, the repeat check and the image limit;
 * then BeginImage opens a record, one writer (stored data, ICC samples, pixels, or pixels with
 * opacity) makes the file, and EndImage closes the record. The current record, its padding and the
 * pending first draw are shared member state, so each BeginImage needs one EndImage before the
 * next image begins. Problems travel as Refusal values to FinishFile, which commits or discards
 * the file.
 */
#include "ImageOutputDev.h"

#include "ContentCheck.h"
#include "DrawCap.h"
#include "DrawCapReason.h"
#include "PatternCell.h"
#include "RowConverter.h"

#include "ImageEncoder.h"
#include "ImageFile.h"
#include "ImageName.h"
#include "NativeData.h"
#include "NativeJpeg.h"
#include "IccProfile.h"
#include "Jbig2Decoder.h"
#include "PngEncoder.h"
#include "StreamData.h"

#include <CBufferedFileStream.h>
#include <CZlibFlateStream.h>
#include <CErrorChannel.h>
#include <FilterChain.h>

#include <Dict.h>
#include <GfxState.h>
#include <Object.h>
#include <Stream.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
constexpr size_t kChunkBytes = 64 * 1024;  // bulk reads and writes of raw data
constexpr size_t kCopyBytes = 1024 * 1024; // JPEG copies: large enough to bypass buffers
constexpr int kChunkPixels = 16 * 1024;    // pixels converted per step of a PPM row
// PBM and PPM files are written at the declared size, padded where the data ends early, so a few
// bytes could declare gigabytes of padding: images of 2^32 pixels or more are not written.
constexpr int64_t kMaxPixels = int64_t(1) << 32;

// The product is taken in 64 bits: 65536 x 65536 is exactly 2^32 and is refused, while it would
// overflow an int.
bool IsOversized(int width, int height) {
    return static_cast<int64_t>(width) * height >= kMaxPixels;
}
} // namespace

namespace {

// The stream beneath the pixel reader, noting where its data ends so that padding can be told
// from data. Reads pass straight through; closing is left to the owner of the real stream. (The
// engine's filter base class is not exported by its library, so this derives from Stream.)
class EndNotingStream : public Stream {
public:
    // Keeps the pointer without owning it, so the wrapped stream has to outlive this one.
    explicit EndNotingStream(Stream* str) : m_pStr(str) {}
    StreamKind getKind() const override { return m_pStr->getKind(); }
    void reset() override {
        m_bEnded = false;
        m_pStr->reset();
    }
    void close() override {}
    int getChar() override {
        const int c = m_pStr->getChar();
        if (c == EOF)
            m_bEnded = true;
        return c;
    }
    // Peeking at the end does not set the mark; a read that finds too little does.
    int lookChar() override { return m_pStr->lookChar(); }
    int getUnfilteredChar() override { return m_pStr->getUnfilteredChar(); }
    void unfilteredReset() override { m_pStr->unfilteredReset(); }
    Goffset getPos() override { return m_pStr->getPos(); }
    void setPos(Goffset pos, int dir = 0) override { m_pStr->setPos(pos, dir); }
    bool isBinary(bool last = true) const override { return m_pStr->isBinary(last); }
    BaseStream* getBaseStream() override { return m_pStr->getBaseStream(); }
    Stream* getUndecodedStream() override { return m_pStr->getUndecodedStream(); }
    Dict* getDict() override { return m_pStr->getDict(); }
    Object* getDictObject() override { return m_pStr->getDictObject(); }
    bool HasEnded() const { return m_bEnded; }

private:
    // Sends doGetChars to the bulk getChars below instead of one getChar per byte.
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override {
        const int got = m_pStr->doGetChars(nChars, buffer);
        // A short read marks the end, but one that takes exactly the last bytes does not: with 10
        // bytes left, asking for 10 leaves the mark unset and the next read sets it. A last row
        // that the data fills is therefore not taken for padding.
        if (got < nChars)
            m_bEnded = true;
        return got;
    }
    Stream* m_pStr;
    bool m_bEnded = false;
};

const char* ColorSpaceName(GfxColorSpace* space) {
    switch (space->getMode()) {
    case csDeviceGray: return "DeviceGray";
    case csCalGray: return "CalGray";
    case csDeviceRGB: return "DeviceRGB";
    case csCalRGB: return "CalRGB";
    case csDeviceCMYK: return "DeviceCMYK";
    case csLab: return "Lab";
    case csICCBased: return "ICCBased";
    case csIndexed: return "Indexed";
    case csSeparation: return "Separation";
    case csDeviceN: return "DeviceN";
    case csPattern: return "Pattern";
    }
    // A colour space mode that the switch does not list gives an empty name.
    return "";
}

// The stream's filters as its dictionary names them (inline images may use short names).
std::string FilterNames(Stream* str) {
    std::string names;
    for (const pdfobjects::FilterStep& step : pdfobjects::ReadFilterChain(str->getDict())) {
        // Steps without a name are left out, so the list has no empty entry: FlateDecode, an
        // unnamed step and DCTDecode give "FlateDecode,DCTDecode".
        if (step.name.empty())
            continue;
        if (!names.empty())
            names += ',';
        names += step.name;
    }
    return names;
}

// Bytes held in memory, read as a stream.
class HeldBytes {
protected:
    explicit HeldBytes(std::vector<unsigned char>&& bytes) : m_bytes(std::move(bytes)) {}
    std::vector<unsigned char> m_bytes;
};

// Base classes are constructed in the order listed, so HeldBytes has to stay first: its vector
// must exist when MemStream is given a pointer into it. A vector held as a member of this class
// would be constructed too late.
class BytesStream : private HeldBytes, public MemStream {
public:
    explicit BytesStream(std::vector<unsigned char>&& bytes)
        : HeldBytes(std::move(bytes)),
          MemStream(reinterpret_cast<const char*>(m_bytes.data()), 0,
                    static_cast<Goffset>(m_bytes.size()), Object(objNull)) {}
};

// Samples per pixel that the engine's JPEG 2000 decoder hands over: with /SMaskInData it keeps
// the opacity channel beside the colour, so every component of the code stream (its SIZ marker
// segment) arrives; otherwise the colour map's count.
int JpxSamplesPerPixel(Stream* str, int colourComps) {
    Dict* dict = str->getDict();
    if (!dict)
        return colourComps;
    Object smaskInData = dict->lookup("SMaskInData");
    Stream* encoded = str->getNextStream();
    // Without a non-zero integer /SMaskInData, or without encoded data to look into, the colour
    // map's count is the answer.
    if (!smaskInData.isInt() || smaskInData.getInt() == 0 || !encoded)
        return colourComps;
    // The SIZ segment follows the start of the code stream (FF 4F FF 51): length, capabilities,
    // eight 32-bit sizes and offsets, then the component count. Only one opacity channel beside
    // the colour is taken as such.
    unsigned char head[4096];
    // This moves the encoded data beneath the decoder, so the method has to run before the pixel
    // reader resets str and not in the middle of a decode.
    encoded->reset();
    const int got = encoded->doGetChars(sizeof head, head);
    encoded->close();
    // The code stream need not begin at byte 0, as a JP2 file puts boxes before it, so the markers
    // are searched for in the bytes read. The bound i + 42 <= got keeps head[i + 41], the count's
    // second byte, inside them.
    for (int i = 0; i + 42 <= got; ++i) {
        if (head[i] == 0xFF && head[i + 1] == 0x4F && head[i + 2] == 0xFF && head[i + 3] == 0x51) {
            // Four marker bytes, two of length, two of capabilities and 32 of sizes and offsets
            // put the big-endian count at offset 40.
            const int count = head[i + 40] << 8 | head[i + 41];
            // With three colour components a count of 4 is accepted, while 5 falls back to 3.
            return count == colourComps + 1 ? count : colourComps;
        }
    }
    return colourComps;
}

} // namespace

ImageOutputDev::ImageOutputDev(const char* root, const ExportLimits& limits,
                               pdfobjects::CErrorChannel& errors)
    : m_strRoot(root ? root : ""), m_limits(limits), m_errors(errors) {}

ImageOutputDev::~ImageOutputDev() = default;

// Has to be called before the first draw, as the draw methods use m_pOutcome without testing it.
// Only the outcome's address is kept, so the object must live until the last image has ended.
void ImageOutputDev::Attach(ExportOutcome& outcome, bool bRecord, bool bListOnly,
                            std::function<bool()> shouldStop) {
    m_pOutcome = &outcome;
    m_bListOnly = bListOnly;
    // Listing implies records: with bRecord false and bListOnly true the descriptions are still
    // filled in.
    m_bRecord = bRecord || bListOnly;
    m_shouldStop = std::move(shouldStop);
}

// With a sink set, each record goes to it and is not added to the outcome's list; the outcome's
// counters run on either way. A written image's record lives in m_current, which the next
// BeginImage overwrites, so a sink has to copy what it wants to keep.
void ImageOutputDev::SetImageSink(std::function<void(const ImageRecord&)> onImage) {
    m_onImage = std::move(onImage);
}

void ImageOutputDev::SetOutput(int pngLevel, bool bUnique, bool bNative) {
    // 9 is zlib's highest level. A negative level passes through the min unchanged, and BeginImage
    // takes it to mean that PBM and PPM stay as they are.
    m_nPngLevel = std::min(pngLevel, 9);
    m_bNative = bNative;
    m_bUnique = bUnique;
}

void ImageOutputDev::SetDeflateCores(CCoreTokens* cores) {
    m_pPng = std::make_unique<PngEncoder>(cores);
}

// Has to be called before the draws of each page. It resets what belongs to a single page, while
// the image number, the drawn objects and the first draws run on from page to page.
void ImageOutputDev::SetPage(int page) {
    m_nPage = page;
    m_bInAnnotations = false;
    m_nContentDraws = 0;
    m_nSkipDraws = 0;
    if (m_pDrawCap)
        m_pDrawCap->BeginPage();
}

// Once the callback has said stop, the answer sticks and the callback is not asked again. With no
// callback set, nothing is asked and the answer stays as it is.
bool ImageOutputDev::ShouldStop() {
    if (!m_bStopped && m_shouldStop && m_shouldStop())
        m_bStopped = true;
    return m_bStopped;
}

// The last gate before BeginImage. The first image over the limit is reported and counted as one
// failure, and the images after it are turned away silently. With a limit of 100, the draw that
// finds m_nImage at 100 is refused and the failed file is noted as ROOT-100.
bool ImageOutputDev::TakeImage() {
    if (m_bOutputFull || ShouldStop())
        return false;
    if (m_nImage < m_limits.maxImages)
        return true;
    if (!m_bLimitReached) {
        m_bLimitReached = true;
        m_errors.Report(-1, "More than %d images; the rest are not written", m_limits.maxImages);
        ++m_pOutcome->failedImages;
        ++m_pOutcome->refusedByLimit;
        if (m_pOutcome->firstFailedReason.empty()) {
            m_pOutcome->firstFailedFile = m_strRoot + "-" + std::to_string(m_nImage);
            m_pOutcome->firstFailedReason =
                "more than " + std::to_string(m_limits.maxImages) + " images";
        }
    }
    return false;
}

// Has to run before IsSkipped and IsRepeat, because both copy m_placement into the records they
// make.
void ImageOutputDev::NotePlacement(GfxState* state, int width, int height) {
    // A rescued image is drawn on a page of its own making, which is no page of the document.
    m_placement = m_bRescuing || !state
                      ? ImagePlacement()
                      : PlaceImage(state->getCTM(), getDefICTM(), width, height);
}

// Turns an image away when either side is under its minimum, so with both minimums at 10 an image
// of 200 x 4 is skipped. The skip is counted, and a record of it is made when records or a sink
// want one. It runs before BeginImage, so a skipped image uses up no number.
bool ImageOutputDev::IsSkipped(Object* ref, bool bInline, Stream* str, int width, int height,
                               GfxImageColorMap* colorMap, bool bMask) {
    if (width >= m_nMinWidth && height >= m_nMinHeight)
        return false;
    if (!bInline && ref && ref->isRef())
        m_drawnObjects.insert({ref->getRef().num, ref->getRef().gen}); // reached: not rescued
    ++m_pOutcome->skippedSmall;
    if (!m_bRecord && !m_onImage)
        return true;
    ImageRecord skipped;
    skipped.page = m_nPage;
    // No file number belongs to a skipped image; -1 tells it from number 0.
    skipped.number = -1;
    skipped.skipped = "small";
    skipped.width = width;
    skipped.height = height;
    if (colorMap) {
        skipped.colorSpace = ColorSpaceName(colorMap->getColorSpace());
        skipped.bitsPerComponent = colorMap->getBits();
    } else {
        skipped.bitsPerComponent = 1;
    }
    skipped.filters = FilterNames(str);
    // The base stream of an inline image is the content stream around it, whose length is not the
    // image's.
    if (!bInline && str->getBaseStream())
        skipped.storedSize = str->getBaseStream()->getLength();
    skipped.bInline = bInline;
    skipped.bStencilMask = bMask;
    skipped.bAnnotation = m_bInAnnotations;
    skipped.bRescued = m_bRescuing;
    if (!bInline && ref && ref->isRef()) {
        skipped.objectNumber = ref->getRef().num;
        skipped.generation = ref->getRef().gen;
    }
    skipped.placement = m_placement;
    if (m_onImage)
        m_onImage(skipped);
    else
        m_pOutcome->images.push_back(std::move(skipped));
    return true;
}

// Tells whether a draw needs no file of its own, either because it was handed over before or
// because, with m_bUnique, its object already has one. It also sets m_currentObject, which
// BeginImage puts into the file name and the record, so it has to run first.
bool ImageOutputDev::IsRepeat(Object* ref, bool bInline) {
    if (!m_bInAnnotations)
        ++m_nContentDraws;
    // Draws are passed over by count, which holds only if the page draws the same images in the
    // same order again. Draws that IsCapped or IsSkipped turned away do not get here and must not
    // be part of the count.
    if (m_nSkipDraws > 0) {
        --m_nSkipDraws; // handed over already
        return true;
    }
    m_bPendingFirstDraw = false;
    // An inline image keeps the -1, so it does not inherit the object of the image before it. In a
    // file name Digits writes that -1 as 0.
    m_currentObject = {-1, -1};
    if (!bInline && ref && ref->isRef()) {
        m_currentObject = {ref->getRef().num, ref->getRef().gen};
        m_drawnObjects.insert(m_currentObject);
    }
    // With the output full or a stop under way TakeImage refuses the draw next, so it is not
    // looked up or noted as a first draw.
    if (!m_bUnique || bInline || !ref || !ref->isRef() || m_bOutputFull || m_bStopped)
        return false;
    const Ref id = ref->getRef();
    const auto first = m_firstDraws.find(std::make_pair(id.num, id.gen));
    if (first == m_firstDraws.end()) {
        // Only a note: BeginImage stores the record under this key once the image is really taken.
        // If TakeImage refuses it, nothing is stored and a later IsRepeat clears the mark.
        m_pendingFirstDraw = std::make_pair(id.num, id.gen);
        m_bPendingFirstDraw = true;
        return false;
    }
    ++m_pOutcome->repeatedDraws;
    if (m_bRecord || m_onImage) {
        // The first draw's file and description; what became of the file is told only once.
        const ImageRecord& firstRecord = first->second;
        // Page, placement and the annotation flag are those of this draw, and the other fields
        // point to the first draw's file. The repeat takes no new number.
        ImageRecord repeat;
        repeat.page = m_nPage;
        repeat.number = firstRecord.number;
        repeat.file = firstRecord.file;
        repeat.kind = firstRecord.kind;
        repeat.width = firstRecord.width;
        repeat.height = firstRecord.height;
        repeat.colorSpace = firstRecord.colorSpace;
        repeat.bitsPerComponent = firstRecord.bitsPerComponent;
        repeat.filters = firstRecord.filters;
        repeat.storedSize = firstRecord.storedSize;
        repeat.bStencilMask = firstRecord.bStencilMask;
        repeat.bAnnotation = m_bInAnnotations;
        repeat.bRepeat = true;
        repeat.mask = firstRecord.mask;
        repeat.objectNumber = id.num;
        repeat.generation = id.gen;
        repeat.placement = m_placement;
        if (m_onImage)
            m_onImage(repeat);
        else
            m_pOutcome->images.push_back(std::move(repeat));
    }
    return true;
}

// The first gate of a draw. Inline images have no object to count and pass. m_currentObject has to
// be set before IsOverDrawCap, which counts by it.
bool ImageOutputDev::IsCapped(Object* ref, bool bInline) {
    if (bInline || !ref || !ref->isRef())
        return false;
    m_currentObject = {ref->getRef().num, ref->getRef().gen};
    m_drawnObjects.insert(m_currentObject); // reached: not rescued
    return IsOverDrawCap();
}

bool ImageOutputDev::IsOverDrawCap() {
    // Built at the first counted draw; SetPage therefore tests the pointer before starting a page
    // on it.
    if (!m_pDrawCap)
        m_pDrawCap = std::make_unique<DrawCap>(m_limits.maxDrawsPerObject);
    bool bFirstOver = false;
    // Where no page has gone through checkPageSlice there is no content check, and the count goes
    // on without a cross-reference table and forms.
    if (m_pDrawCap->Count(m_currentObject.first,
                          m_pContentCheck ? m_pContentCheck->GetXRef() : nullptr,
                          m_pContentCheck ? &m_pContentCheck->Forms() : nullptr, bFirstOver))
        return false;
    if (bFirstOver) {
        // The page is drawn to its end, with a problem: the document is done with problems.
        const std::string problem =
            DrawCapReason(m_nPage, m_currentObject.first, m_limits.maxDrawsPerObject);
        m_errors.ReportText(-1, problem.c_str());
        std::vector<PageFailure>& failed = m_pOutcome->failedPages;
        // A page gets one entry however many of its objects pass the cap. Later problems lose
        // their opening part up to ": ", so "A: x" and "A: y" become "A: x; y". This relies on
        // DrawCapReason putting a ": " after that opening.
        if (failed.empty() || failed.back().page != m_nPage)
            failed.push_back({m_nPage, problem});
        else
            failed.back().reason += "; " + problem.substr(problem.find(':') + 2);
    }
    return true;
}

// Gives the image its number, name and record. By then IsRepeat must have set the object and
// TakeImage must have agreed. The reference returned is also kept in m_pCurrent, through which the
// writers and EndImage reach the record.
ImageRecord& ImageOutputDev::BeginImage(ImageKind kind, Stream* str, int width, int height,
                                        GfxImageColorMap* colorMap, bool bInline, bool bMask,
                                        ImageMask mask) {
    // With a PNG level set the kind changes here, before it goes into the file name and the
    // record. The writers pick their encoder by the record's kind, so they follow without a test
    // of their own.
    if (m_nPngLevel >= 0 && (kind == ImageKind::Pbm || kind == ImageKind::Ppm))
        kind = ImageKind::Png;
    // In the first case m_pCurrent points into the outcome's list. Adding another record can move
    // the list's elements, so the pointer is good only until the next image begins.
    if (m_bRecord && !m_onImage) {
        m_pOutcome->images.emplace_back();
        m_pCurrent = &m_pOutcome->images.back();
    } else {
        m_current = ImageRecord();
        m_pCurrent = &m_current;
    }
    ImageRecord& record = *m_pCurrent;
    record.page = m_nPage;
    record.number = m_nImage;
    record.kind = kind;
    // Name and number are taken from m_nImage before it is raised below, so both hold the same
    // value.
    record.file = ImageName(m_strRoot, m_strNamePattern, m_nPage, m_nImage,
                            m_currentObject.first, kind);
    record.bInline = bInline;
    record.bRescued = m_bRescuing;
    record.mask = mask;
    // Kept so that FinishFile can ask whether the input file ran out. It is null for an inline
    // image or a base stream of another class, and that question is then left out.
    m_pInput = bInline ? nullptr
                       : dynamic_cast<pdfobjects::CBufferedFileStream*>(str->getBaseStream());
    record.objectNumber = m_currentObject.first;
    record.generation = m_currentObject.second;
    record.placement = m_placement;
    ++m_nImage;
    ++m_pOutcome->imageCount;
    // These details are filled in only when Attach asked for records. The file, number, kind,
    // object and placement are set in either case.
    if (m_bRecord) {
        record.width = width;
        record.height = height;
        if (colorMap) {
            record.colorSpace = ColorSpaceName(colorMap->getColorSpace());
            record.bitsPerComponent = colorMap->getBits();
        } else {
            record.bitsPerComponent = 1;
        }
        record.filters = FilterNames(str);
        if (!bInline && str->getBaseStream())
            record.storedSize = str->getBaseStream()->getLength();
        record.bStencilMask = bMask;
        record.bAnnotation = m_bInAnnotations;
    }
    if (m_bPendingFirstDraw) {
        // Stores a copy made before anything is written, so it describes the image and names its
        // file but holds no result, byte count or warning.
        m_firstDraws.emplace(m_pendingFirstDraw, record);
        m_bPendingFirstDraw = false;
    }
    m_nCurrentPadding = 0;
    // An ICC profile kept from the engine: the image's warning unless the engine has its own.
    if (m_pContentCheck)
        record.warning = m_pContentCheck->StandIns().NoteFor(m_currentObject.first);
    // Has to come before the writers decode anything: EndImage takes the first engine error as
    // this image's warning, and DecodeJbig2Again asks whether there was one.
    m_errors.MarkEngineErrors();
    return record;
}

// Closes the record that BeginImage opened, whatever the result. It must be called once for each
// image, since the counters go up and the sink is called each time.
void ImageOutputDev::EndImage(bool bWritten, const std::string& reason, bool bLimit) {
    ImageRecord& record = *m_pCurrent;
    m_pInput = nullptr;
    std::string engineError = m_errors.TakeFirstEngineError();
    // An engine error replaces the profile note that BeginImage may have set; without one the note
    // stays.
    if (!engineError.empty())
        record.warning = std::move(engineError);
    if (!record.warning.empty())
        ++m_pOutcome->warnedImages;
    // In list-only mode nothing is written, so there a rescued image counts as soon as it is
    // listed.
    if (m_bRescuing && (bWritten || m_bListOnly))
        ++m_pOutcome->rescuedImages;
    // In list-only mode the writers pass false and no reason. CountImage would take that for a
    // failure, so the image is counted by kind instead.
    if (!m_bListOnly)
        CountImage(record, bWritten, reason, bLimit);
    else
        ++m_pOutcome->listed[static_cast<int>(record.kind)];
    // The sink is called last, when the result, the byte count and the warning are final.
    if (m_onImage)
        m_onImage(record);
}

void ImageOutputDev::CountImage(ImageRecord& record, bool bWritten, const std::string& reason,
                                bool bLimit) {
    record.bWritten = bWritten;
    if (bWritten) {
        ++m_pOutcome->written[static_cast<int>(record.kind)];
        m_pOutcome->bytesWritten += record.bytes;
        if (record.bPadded)
            ++m_pOutcome->paddedImages;
        // The padding of an image counts against the document's limit only once its file is
        // written. A discarded image uses up none of it.
        m_nDocumentPadding += m_nCurrentPadding;
        if (record.bSecondDecoder)
            ++m_pOutcome->secondDecoderImages;
        return;
    }
    record.failure = reason;
    ++m_pOutcome->failedImages;
    if (bLimit)
        ++m_pOutcome->refusedByLimit;
    // The first failure is kept, and an empty reason is the sign that there was none yet. An empty
    // reason passed in would therefore let the next failure overwrite this one.
    if (m_pOutcome->firstFailedReason.empty()) {
        m_pOutcome->firstFailedFile = record.file;
        m_pOutcome->firstFailedReason = reason;
    }
}

const char* ImageOutputDev::RefusalText(Refusal refusal) const {
    switch (refusal) {
    case Refusal::None: return "";
    case Refusal::TooManyPixels: return "the image declares 2^32 pixels or more";
    case Refusal::EndsEarly: return "image data ends early";
    case Refusal::RowsTooLong: return "its rows are too long";
    case Refusal::FileTooLarge: return "the file would exceed the size limit";
    case Refusal::Stopped: return "stopped";
    case Refusal::InputEndedEarly:
        return "the input file ended before the image's data (it shrank while read)";
    case Refusal::Jbig2TooLarge: return "its JBIG2 data declares too many pixels";
    case Refusal::DocumentPadding:
        return "the document's padded images would exceed its padding limit";
    case Refusal::MaskTooLarge: return "its mask would exceed the memory limit for masks";
    // Points into m_strEncoderFailure, so that string has to be set before Refusal::Encoder is
    // used, and the text is good until the string changes.
    case Refusal::Encoder: return m_strEncoderFailure.c_str();
    }
    return "";
}

// On false the image has already been reported and closed by EndImage, so the caller only has to
// return.
bool ImageOutputDev::OpenFile(ImageFile& file) {
    const std::string& path = m_pCurrent->file;
    // With a folder descriptor only the last component is passed, to be opened in that folder:
    // "out/doc-000.png" becomes "doc-000.png". For a path without '/' rfind gives npos, and npos +
    // 1 is 0, so the whole path is kept.
    const FileResult opened =
        m_nFolderFd >= 0
            ? file.Open(path.substr(path.rfind('/') + 1), m_nFolderFd, m_pFileSink, m_pFileKeeper)
            : file.Open(path, -1, m_pFileSink);
    if (opened)
        return true;
    m_errors.Report(-1, "Couldn't open image file '%s'", m_pCurrent->file.c_str());
    NoteWriteError(opened);
    EndImage(false, std::strerror(opened.error));
    return false;
}

// Reports the refusal and ends the image, with the flag that adds it to refusedByLimit. FinishFile
// handles a stop and a shrunken input itself because neither belongs in that count. A file that is
// already open has to be discarded first, as FinishFile does.
void ImageOutputDev::Refuse(Refusal refusal) {
    m_errors.Report(-1, "Couldn't write image file '%s': %s", m_pCurrent->file.c_str(),
                    RefusalText(refusal));
    EndImage(false, RefusalText(refusal), true);
}

// Only a full output sets m_bOutputFull, which makes TakeImage turn away the images that follow.
// Other write errors end just the one image. The text of the first such error is kept.
void ImageOutputDev::NoteWriteError(const FileResult& result) {
    if (result.failure == FileFailure::OutputFull && !m_bOutputFull) {
        m_bOutputFull = true;
        m_strStopText = std::strerror(result.error);
    }
}

// Sorts out why an encoder call failed. When the file itself has failed the answer is None, and
// FinishFile reports the system's error; otherwise the encoder's message is saved for RefusalText.
// Since None can thus follow a failure, callers have to look at file.Status() as well.
ImageOutputDev::Refusal ImageOutputDev::EncoderFailure(const ImageFile& file,
                                                       const ImageEncoder& encoder) {
    if (!file.Status())
        return Refusal::None; // the file's own failure, which FinishFile reports
    m_strEncoderFailure = encoder.Failure();
    return Refusal::Encoder;
}

void ImageOutputDev::FinishFile(ImageFile& file, Refusal failure) {
    // Bytes the file gave short of the image's end are not the image: the file changed.
    if (failure == Refusal::None && m_pInput && m_pInput->HasEndedEarly())
        failure = Refusal::InputEndedEarly;
    // The file gets its place only when neither the image nor the file has failed. If Commit
    // itself fails, control falls through to Discard and the report at the end.
    if (failure == Refusal::None && file.Status() && file.Commit()) {
        m_pCurrent->bytes = file.Size();
        EndImage(true, "");
        return;
    }
    file.Discard();
    switch (failure) {
    case Refusal::None:
        break;
    // A stop is neither reported on the error channel nor counted as a limit refusal.
    case Refusal::Stopped:
        // Nothing of the file stays.
        EndImage(false, RefusalText(failure));
        return;
    case Refusal::InputEndedEarly:
        m_errors.Report(-1, "Couldn't write image file '%s': %s", m_pCurrent->file.c_str(),
                        RefusalText(failure));
        EndImage(false, RefusalText(failure));
        return;
    default:
        Refuse(failure);
        return;
    }
    // This point is reached when the file failed or Commit did. If Commit left no error in Status,
    // EIO supplies a text for the message.
    const FileResult failed =
        file.Status() ? FileResult{FileFailure::CannotWrite, EIO} : file.Status();
    m_errors.Report(-1, "Couldn't write image file '%s': %s", m_pCurrent->file.c_str(),
                    std::strerror(failed.error));
    NoteWriteError(failed);
    EndImage(false, std::strerror(failed.error));
}

// A negative limit means none, and a file of exactly the limit still passes.
bool ImageOutputDev::IsOverFileSize(const ImageFile& file) const {
    return m_limits.maxFileBytes >= 0 && file.Size() > m_limits.maxFileBytes;
}

// The engine calls this before it draws a page, and false keeps the page from being drawn. Both a
// refusal and a stop return false; m_bPageRefused, cleared at the start, tells them apart.
bool ImageOutputDev::checkPageSlice(Page* page, double /*hDPI*/, double /*vDPI*/, int /*rotate*/,
                                    bool /*useMediaBox*/, bool /*crop*/, int /*sliceX*/,
                                    int /*sliceY*/, int /*sliceW*/, int /*sliceH*/,
                                    bool /*printing*/, bool (* /*abortCheckCbk*/)(void*),
                                    void* /*abortCheckCbkData*/,
                                    bool (* /*annotDisplayDecideCbk*/)(Annot*, void*),
                                    void* /*annotDisplayDecideCbkData*/) {
    m_bPageRefused = false;
    m_strPageRefusal.clear();
    if (!m_pContentCheck) {
        // Built at the first page and kept for the later ones. BeginImage also asks it for profile
        // notes, and IsOverDrawCap for the cross-reference table and the forms.
        m_pContentCheck =
            std::make_unique<ContentCheck>(m_limits, [this] { return ShouldStop(); },
                                           m_pInflateWitness);
    }
    switch (m_pContentCheck->CheckPage(page)) {
    case ContentCheck::Verdict::Ok:
        return true;
    case ContentCheck::Verdict::Refused:
        m_bPageRefused = true;
        m_strPageRefusal = m_pContentCheck->Reason();
        return false;
    case ContentCheck::Verdict::Stopped:
        return false;
    }
    return false;
}

// Tests the padding one image needs against its own limit and against what is left of the
// document's. On success the amount is only noted; CountImage adds it to the total if the file is
// written.
ImageOutputDev::Refusal ImageOutputDev::CheckPadding(int64_t padding) {
    if (padding > m_limits.maxPaddingBytes)
        return Refusal::EndsEarly;
    // Written as a difference, so a huge padding cannot overflow a sum. With a document limit of
    // 100 and 70 used, 30 passes and 31 is refused.
    if (padding > m_limits.maxDocumentPaddingBytes - m_nDocumentPadding)
        return Refusal::DocumentPadding;
    m_nCurrentPadding = padding;
    return Refusal::None;
}

// The tile range and steps are not passed on to DrawPatternCell. Returning true tells the engine
// that the fill is done, so it does not tile the pattern itself.
bool ImageOutputDev::tilingPatternFill(GfxState* /*state*/, Gfx* gfx, Catalog* /*cat*/,
                                       GfxTilingPattern* tPat, const double* mat, int /*x0*/,
                                       int /*y0*/, int /*x1*/, int /*y1*/, double /*xStep*/,
                                       double /*yStep*/) {
    DrawPatternCell(gfx, tPat, mat);
    return true;
}

void ImageOutputDev::drawImageMask(GfxState* state, Object* ref, Stream* str, int width,
                                   int height, bool /*invert*/, bool /*interpolate*/,
                                   bool inlineImg) {
    if (IsCapped(ref, inlineImg))
        return;
    NotePlacement(state, width, height);
    // The order matters. Small images are turned away before IsRepeat counts the draw, and
    // TakeImage comes last, so a repeat cannot set off the image limit.
    if (IsSkipped(ref, inlineImg, str, width, height, nullptr, true) || IsRepeat(ref, inlineImg) ||
        !TakeImage())
        return;
    // The encoded data beneath the decoder is what gets copied, so without a next stream the mask
    // goes on to be written as pixels.
    if (str->getKind() == strDCT && !inlineImg && str->getNextStream()) {
        BeginImage(ImageKind::Jpeg, str, width, height, nullptr, inlineImg, true);
        WriteStored(str, width, height);
        return;
    }
    if (WroteNative(str, width, height, nullptr, inlineImg))
        return;
    BeginImage(ImageKind::Pbm, str, width, height, nullptr, inlineImg, true);
    WritePixels({str, width, height, nullptr, false}, ImageEncoder::Input::Bilevel);
}

// Picks the writer; the first case that fits wins. Opacity comes first, since the other forms
// would lose it, then data kept as stored (JPEG, native formats, ICC samples), then one-bit
// pixels, and last 8-bit RGB, which takes whatever is left.
void ImageOutputDev::drawImage(GfxState* state, Object* ref, Stream* str, int width,
                               int height, GfxImageColorMap* colorMap, bool /*interpolate*/,
                               const int* maskColors, bool inlineImg) {
    if (IsCapped(ref, inlineImg))
        return;
    NotePlacement(state, width, height);
    if (IsSkipped(ref, inlineImg, str, width, height, colorMap, false) ||
        IsRepeat(ref, inlineImg) || !TakeImage())
        return;
    const int comps = colorMap->getNumPixelComps();
    if (m_bAlpha) {
        MaskSource mask;
        // A colour key goes before opacity inside JPEG 2000 data. That data counts as opacity only
        // if exactly one sample comes beyond the colour; otherwise the kind stays None and the
        // image is written by the cases below.
        if (maskColors) {
            mask.kind = ImageMask::ColourKey;
            mask.ranges = maskColors;
        } else if (str->getKind() == strJPX && JpxSamplesPerPixel(str, comps) == comps + 1) {
            mask.kind = ImageMask::SoftMaskInData;
        }
        if (mask.kind != ImageMask::None)
            return DrawWithAlpha({str, width, height, colorMap, false}, inlineImg, mask);
    }
    // JPEGs of one or three components are copied as they are. Four components need m_bNative and
    // the consent of KeepsStoredCmyk; a CMYK JPEG that fails this, or one of two components, falls
    // through to the other cases.
    if (str->getKind() == strDCT && !inlineImg && str->getNextStream() &&
        (comps == 1 || comps == 3 || (comps == 4 && m_bNative && KeepsStoredCmyk(str, colorMap)))) {
        BeginImage(ImageKind::Jpeg, str, width, height, colorMap, inlineImg, false);
        WriteStored(str, width, height);
    } else if (WroteNative(str, width, height, colorMap, inlineImg)) {
        // stored as JPEG 2000 or fax data
    } else if (m_bNative && !inlineImg && WroteIccSamples(str, width, height, colorMap)) {
        // its samples as stored, with its profile
    } else if (comps == 1 && colorMap->getBits() == 1) {
        BeginImage(ImageKind::Pbm, str, width, height, colorMap, inlineImg, false);
        // The last value is bInvert. One-bit grey samples hold 1 for white while PBM writes 1 for
        // black, so a picture's bits are turned over; drawImageMask passes false and leaves a
        // stencil mask's bits as stored.
        WritePixels({str, width, height, colorMap, true}, ImageEncoder::Input::Bilevel);
    } else {
        BeginImage(ImageKind::Ppm, str, width, height, colorMap, inlineImg, false);
        WritePixels({str, width, height, colorMap, false}, ImageEncoder::Input::Rgb8);
    }
}

// The tests all come before BeginImage, so false leaves no record and no number behind and
// drawImage can try its next case. Once BeginImage has run the answer is true even if writing
// fails, because the image then has its one record.
bool ImageOutputDev::WroteIccSamples(Stream* str, int width, int height,
                                     GfxImageColorMap* colorMap) {
    const int comps = colorMap->getNumPixelComps();
    if (colorMap->getColorSpace()->getMode() != csICCBased || colorMap->getBits() != 8 ||
        (comps != 1 && comps != 3) || !str->getDict())
        return false;
    // A decode array of [1 0], for example, inverts the component, and the bytes written unchanged
    // would show a negative.
    for (int c = 0; c < comps; ++c)
        if (colorMap->getDecodeLow(c) != 0.0 || colorMap->getDecodeHigh(c) != 1.0)
            return false; // the samples would not be the picture
    std::vector<unsigned char> profile;
    if (!StoredIccProfile(colorMap->getColorSpace(), str->getDict()->getXRef(), comps,
                          m_limits.maxRowBytes, profile))
        return false;
    BeginImage(ImageKind::Png, str, width, height, colorMap, false, false);
    WriteSamples({str, width, height, colorMap, false},
                 comps == 1 ? ImageEncoder::Input::Grey8 : ImageEncoder::Input::Rgb8, profile);
    return true;
}

// Writes 8-bit samples row by row without converting their colour; the profile stored with them
// says what they mean. The image must have been begun as a PNG.
void ImageOutputDev::WriteSamples(const Picture& picture, ImageEncoder::Input input,
                                  std::vector<unsigned char>& profile) {
    // BeginImage has already filled in the record, so listing ends the image before any of its
    // data is read.
    if (m_bListOnly) {
        EndImage(false, "");
        return;
    }
    // The PNG level of --png, or the fast one when only --native asked for the PNG.
    std::unique_ptr<ImageEncoder> encoder = MakeImageEncoder(
        ImageKind::Png, input, picture.str, m_pPng, m_nPngLevel >= 0 ? m_nPngLevel : 1);
    const int samples = input == ImageEncoder::Input::Grey8 ? 1 : 3;
    Refusal refusal = CheckLimits(picture, *encoder, samples);
    if (refusal != Refusal::None)
        return Refuse(refusal);
    ImageFile file;
    if (!OpenFile(file))
        return;
    // Set before Begin, since a PNG holds its profile ahead of the pixel data, and after the
    // refusals above, so that a refused image leaves no profile behind in m_pPng.
    m_pPng->SetProfile(std::move(profile));
    Refusal failure = encoder->Begin(file, picture.width, picture.height)
                          ? Refusal::None
                          : EncoderFailure(file, *encoder);
    EndNotingStream data(picture.str);
    ImageStream pixels(&data, picture.width, samples, 8);
    pixels.reset();
    const int64_t rowBytes = InputRowBytes(input, picture.width);
    for (int y = 0; y < picture.height && failure == Refusal::None && file.Status(); ++y) {
        unsigned char* row = pixels.getLine();
        // The last argument is the padding if the data has ended: this row and the ones below it.
        // When the end shows at y = 90 of 100 rows with 300 bytes each, that is 10 * 300 = 3000
        // bytes.
        if ((failure = CheckRow(row, data.HasEnded(), nullptr, (picture.height - y) * rowBytes)) !=
            Refusal::None)
            break;
        if (!encoder->Write(row, static_cast<size_t>(rowBytes)))
            failure = EncoderFailure(file, *encoder);
        else if (IsOverFileSize(file))
            failure = Refusal::FileTooLarge;
        else if (ShouldStop())
            failure = Refusal::Stopped;
    }
    pixels.close();
    // No ISA-L stream is used here, so EndPixels cannot ask for a second pass and its result needs
    // no test.
    EndPixels(file, *encoder, picture, nullptr, failure);
}

// Decides from the JPEG's own markers and the image's decode array. The encoded data is read for
// this, so the method has to run before WriteStored resets that stream for copying.
bool ImageOutputDev::KeepsStoredCmyk(Stream* str, GfxImageColorMap* colorMap) {
    if (colorMap->getColorSpace()->getMode() != csDeviceCMYK || colorMap->getBits() != 8)
        return false;
    Stream* encoded = str->getNextStream();
    encoded->reset();
    const JpegMarkers markers = InspectJpeg([encoded](unsigned char* buffer, size_t size) {
        // A count of 0 or less is handed on as 0, because a negative one turned into size_t would
        // look like a huge read.
        const int got = encoded->doGetChars(static_cast<int>(size), buffer);
        return got > 0 ? static_cast<size_t>(got) : size_t(0);
    });
    encoded->close();
    // Low and high value for each of the four components, in the order of a decode array.
    double decode[8];
    for (int c = 0; c < 4; ++c) {
        decode[2 * c] = colorMap->getDecodeLow(c);
        decode[2 * c + 1] = colorMap->getDecodeHigh(c);
    }
    return KeepsCmykJpeg(markers, true, decode);
}

// Tries to keep the image in its stored form. As in WroteIccSamples, false means that nothing was
// begun, and true that the image has its record and its end, written or not.
bool ImageOutputDev::WroteNative(Stream* str, int width, int height,
                                 GfxImageColorMap* colorMap, bool bInline) {
    if (!m_bNative || bInline)
        return false;
    // Chosen before BeginImage because the kind decides the file's extension. In the cases below a
    // missing colour map marks a stencil mask.
    const NativeData data =
        ChooseNativeData(str, colorMap, width, height, [this] { return ShouldStop(); });
    switch (data.file) {
    case NativeFile::None:
        return false;
    case NativeFile::Jp2:
        BeginImage(ImageKind::Jp2, str, width, height, colorMap, bInline, !colorMap);
        break;
    case NativeFile::J2k:
        BeginImage(ImageKind::J2k, str, width, height, colorMap, bInline, !colorMap);
        break;
    case NativeFile::Tiff:
        BeginImage(ImageKind::Tif, str, width, height, colorMap, bInline, !colorMap);
        break;
    }
    WriteStored(str, width, height);
    return true;
}

// Copies the encoded data into a file without decoding the pixels. There are two ways: directly
// from file to file, or in chunks through the encoder when the encoder changes the data or a
// filter lies in between. Both end in Finish and FinishFile.
void ImageOutputDev::WriteStored(Stream* str, int width, int height) {
    if (m_bListOnly) {
        EndImage(false, "");
        return;
    }
    std::unique_ptr<ImageEncoder> encoder = MakeImageEncoder(
        m_pCurrent->kind, ImageEncoder::Input::Stored, str, m_pPng, m_nPngLevel);
    if (!encoder) {
        m_strEncoderFailure = "no encoder writes this kind of image";
        return Refuse(Refusal::Encoder);
    }
    ImageFile file;
    if (!OpenFile(file))
        return;
    // The data beneath the last decoder: the encoded image, earlier filters already applied.
    Stream* pEncoded = str->getNextStream();
    pEncoded->reset();
    Refusal failure =
        encoder->Begin(file, width, height) ? Refusal::None : EncoderFailure(file, *encoder);
    // The direct copy needs two things: an encoder that adds nothing to the bytes, and encoded
    // data that is itself a piece of the input file. With another filter in between, the cast
    // gives null and the loop below does the work.
    auto* pFileData = encoder->CopiesVerbatim()
                          ? dynamic_cast<pdfobjects::CBufferedFileStream*>(pEncoded)
                          : nullptr;
    if (failure != Refusal::None || !file.Status()) {
        // Nothing to copy into a file that failed.
    } else if (pFileData) {
        // Stored as is in the input file: copied file to file.
        const Goffset length = pFileData->getLength();
        // The length is known here, so a file that would be too large is refused before a byte is
        // copied.
        if (m_limits.maxFileBytes >= 0 && length > m_limits.maxFileBytes) {
            failure = Refusal::FileTooLarge;
        } else if (file.Flush()) {
            // CopyTo writes to the descriptor, past the buffer in ImageFile. Hence the Flush
            // before it, which keeps the bytes in order, and AddDirectBytes after it, which keeps
            // Size() right.
            switch (pFileData->CopyTo(file.Fd())) {
            case pdfobjects::CBufferedFileStream::CopyResult::Copied:
                file.AddDirectBytes(length);
                if (pFileData->IsCutShort()) {
                    // A JPEG cut by the end of a truncated file: what is there, closed by an
                    // end-of-image marker so that viewers show the part that arrived.
                    static const unsigned char kEndOfImage[] = {0xFF, 0xD9};
                    file.Write(kEndOfImage, sizeof kEndOfImage);
                    // Counts the image as padded while m_nCurrentPadding stays 0, so the two
                    // marker bytes use up nothing of the padding limits.
                    m_pCurrent->bPadded = true;
                }
                break;
            case pdfobjects::CBufferedFileStream::CopyResult::EndedEarly:
                failure = Refusal::InputEndedEarly;
                break;
            case pdfobjects::CBufferedFileStream::CopyResult::Failed:
                // errno is read at once, before another call can change it.
                file.NoteDirectFailure(errno);
                break;
            }
        }
    } else {
        // The buffer is a member, so its megabyte is allocated once and used again for later
        // images.
        std::vector<unsigned char>& buffer = m_copyBuffer;
        buffer.resize(kCopyBytes);
        int got;
        // A result of 0 or less ends the copy without a failure here. Whether the input file ran
        // out is asked in FinishFile, through m_pInput.
        while ((got = pEncoded->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0) {
            if (!encoder->Write(buffer.data(), static_cast<size_t>(got))) {
                failure = EncoderFailure(file, *encoder);
                break;
            }
            if (IsOverFileSize(file)) {
                failure = Refusal::FileTooLarge;
                break;
            }
            if (ShouldStop()) {
                failure = Refusal::Stopped;
                break;
            }
        }
    }
    pEncoded->close();
    // Finish completes the file, so it is left out after a failure or a stop, when the file is
    // going to be discarded.
    if (failure == Refusal::None && file.Status() && !encoder->Finish())
        failure = EncoderFailure(file, *encoder);
    if (failure == Refusal::None && IsOverFileSize(file))
        failure = Refusal::FileTooLarge; // an encoder that writes its file at the end
    FinishFile(file, failure);
}

// Judges an image by its declared sizes alone, before a file is opened or a row is allocated. None
// does not settle the file size when the encoder cannot foretell it.
ImageOutputDev::Refusal ImageOutputDev::CheckLimits(const Picture& picture,
                                                    const ImageEncoder& encoder, int samples) {
    const int width = picture.width;
    if (IsOversized(width, picture.height))
        return Refusal::TooManyPixels;
    // An image without a colour map is a stencil mask of one bit. Samples over 8 bits are reckoned
    // at two bytes and others at one: 1000 pixels of three 16-bit samples make 1000 * 3 * 2 = 6000
    // bytes a row.
    const int bits = picture.colorMap ? picture.colorMap->getBits() : 1;
    // Refused before the pixel reader allocates its row.
    if (encoder.GetInput() != ImageEncoder::Input::Bilevel &&
        static_cast<int64_t>(width) * samples * (bits > 8 ? 2 : 1) > m_limits.maxRowBytes)
        return Refusal::RowsTooLong;
    // Encoders that take whole rows need the output row in memory too, and it can be longer than
    // the input: 1000 grey pixels become 3000 bytes of RGB.
    if (encoder.WholeRows() && InputRowBytes(encoder.GetInput(), width) > m_limits.maxRowBytes)
        return Refusal::RowsTooLong;
    // A negative size means that the encoder cannot tell beforehand; the row loops then compare
    // the file's real size as it grows.
    const int64_t dataBytes = encoder.DataBytes(width, picture.height);
    if (dataBytes >= 0 && m_limits.maxFileBytes >= 0 && dataBytes > m_limits.maxFileBytes)
        return Refusal::FileTooLarge;
    return Refusal::None;
}

// Writes an image from decoded pixels. bEngineFlate is true only on a second pass, after the ISA-L
// stream has failed. That pass makes no such stream, so EndPixels cannot ask for a third.
void ImageOutputDev::WritePixels(const Picture& picture, ImageEncoder::Input input,
                                 bool bEngineFlate) {
    if (m_bListOnly) {
        EndImage(false, "");
        return;
    }
    Stream* str = picture.str;
    std::unique_ptr<ImageEncoder> encoder =
        MakeImageEncoder(m_pCurrent->kind, input, str, m_pPng, m_nPngLevel);
    if (!encoder) {
        m_strEncoderFailure = "no encoder writes this kind of image";
        return Refuse(Refusal::Encoder);
    }
    // Samples per pixel in the rows; only the first of them are colour.
    int samples = 1;
    if (picture.colorMap) {
        const int comps = picture.colorMap->getNumPixelComps();
        samples = str->getKind() == strJPX ? JpxSamplesPerPixel(str, comps) : comps;
    }
    // JBIG2 data is looked into after the cheap checks and before the file is opened. The engine
    // decodes it whole at the reset below, so a bitmap that is too large has to be refused before
    // then.
    Refusal refusal = CheckLimits(picture, *encoder, samples);
    Jbig2Input jbig2;
    if (refusal == Refusal::None)
        refusal = ReadJbig2(str, jbig2); // JBIG2 data of any depth
    if (refusal != Refusal::None)
        return Refuse(refusal);
    ImageFile file;
    if (!OpenFile(file))
        return;
    Refusal failure = encoder->Begin(file, picture.width, picture.height)
                          ? Refusal::None
                          : EncoderFailure(file, *encoder);
    // Flate data is inflated by ISA-L; should it fail, the engine's decoder writes it again.
    std::unique_ptr<pdfobjects::CZlibFlateStream> pZlib;
    if (!bEngineFlate)
        pZlib = pdfobjects::CZlibFlateStream::Create(str, m_pInflateWitness);
    Stream* source = pZlib ? pZlib.get() : str;
    if (input == ImageEncoder::Input::Bilevel) {
        // Needed here because ReadBilevel reads the stream directly. In the colour branch the
        // ImageStream that ReadColour makes does the reset.
        source->reset();
        // The engine decodes JBIG2 data whole when the stream is reset, so its errors are known
        // here.
        std::unique_ptr<Stream> redecoded = DecodeJbig2Again(jbig2);
        if (failure == Refusal::None)
            failure = ReadBilevel(redecoded ? redecoded.get() : source, pZlib.get(), file,
                                  *encoder, picture);
        source->close();
    } else {
        if (failure == Refusal::None)
            failure = ReadColour(source, pZlib.get(), file, *encoder, picture, samples);
        if (pZlib)
            pZlib->close();
    }
    // The second pass goes on with the same record, number and file name; BeginImage is not called
    // again.
    if (EndPixels(file, *encoder, picture, pZlib.get(), failure))
        return WritePixels(picture, input, true);
}

// Copies packed rows, eight pixels to a byte and each row filled up to a whole byte, so 3 rows of
// 10 pixels make 6 bytes. The data is read in steps that need not end at a row's end, except for
// encoders that take whole rows.
ImageOutputDev::Refusal ImageOutputDev::ReadBilevel(Stream* data,
                                                    pdfobjects::CZlibFlateStream* pZlib,
                                                    ImageFile& file, ImageEncoder& encoder,
                                                    const Picture& picture) {
    const int64_t rowBytes = InputRowBytes(ImageEncoder::Input::Bilevel, picture.width);
    int64_t remaining = static_cast<int64_t>(picture.height) * rowBytes;
    // A zero or negative size gives no rows at all rather than a negative count.
    if (picture.height <= 0 || rowBytes <= 0)
        remaining = 0;
    // Exactly height rows of whole bytes, whatever the data holds: the end of the data reads as
    // -1, which is written as 0xFF (0x00 once inverted), unless that padding is too large.
    const int64_t step = encoder.WholeRows() ? rowBytes : static_cast<int64_t>(kChunkBytes);
    // Holds one step, or less for a small image, and at least one byte even when nothing remains.
    std::vector<unsigned char> buffer(
        static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(remaining, 1), step)));
    // Two inversions cancel out: a picture with bInvert set goes unchanged to an encoder for which
    // black is 0.
    const bool bFlip = encoder.BlackIsZero() ? !picture.bInvert : picture.bInvert;
    const bool bSizeKnown = encoder.DataBytes(picture.width, picture.height) >= 0;
    Refusal failure = Refusal::None;
    bool bAtEnd = false;
    while (remaining > 0 && file.Status() && failure == Refusal::None) {
        const int chunk = static_cast<int>(std::min<int64_t>(remaining, step));
        // After the first short read the source is not asked again; the remaining steps are filled
        // with padding alone.
        int got = bAtEnd ? 0 : data->doGetChars(chunk, buffer.data());
        // Leaves with failure still None. EndPixels sees that the stream failed and starts the
        // second pass, so the bytes of this read are not written.
        if (pZlib && pZlib->Failed())
            break;
        if (got < chunk) {
            if (!bAtEnd) {
                bAtEnd = true;
                m_pCurrent->bPadded = true;
                // What this read still brought is not padding: with 1000 bytes remaining and 300
                // read, 700 are checked. The check is made once, for everything up to the image's
                // end.
                if ((failure = CheckPadding(remaining - std::max(got, 0))) != Refusal::None)
                    break;
            }
            std::fill(buffer.begin() + std::max(got, 0), buffer.begin() + chunk, 0xFF);
        }
        if (bFlip) {
            for (int i = 0; i < chunk; ++i)
                buffer[static_cast<size_t>(i)] ^= 0xFF;
        }
        if (!encoder.Write(buffer.data(), static_cast<size_t>(chunk))) {
            failure = EncoderFailure(file, encoder);
            break;
        }
        // When the size was known beforehand, CheckLimits has already compared it with the limit.
        if (!bSizeKnown && IsOverFileSize(file)) {
            failure = Refusal::FileTooLarge;
            break;
        }
        remaining -= chunk;
        if (ShouldStop()) {
            failure = Refusal::Stopped;
            break;
        }
    }
    return failure;
}

// Ends a pixel writer's file. True means that the inflated data was faulty and the file has been
// discarded, and that the caller must write the image again with the engine's decoder. On false
// the image is closed, whether written or failed.
bool ImageOutputDev::EndPixels(ImageFile& file, ImageEncoder& encoder, const Picture& picture,
                               const pdfobjects::CZlibFlateStream* pZlib, Refusal failure) {
    // After a stop, or when the file itself failed, a second pass would be of no use, so those
    // cases go on to FinishFile.
    if (pZlib && pZlib->Failed() && failure != Refusal::Stopped && file.Status()) {
        file.Discard();
        // What the failed pass noted about padding has to go. CheckRow takes a set bPadded to mean
        // that the padding was checked already and would let the second pass go unchecked.
        m_pCurrent->bPadded = false;
        m_nCurrentPadding = 0;
        return true;
    }
    // Finish can itself write or fail, so it comes before the last size test and before FinishFile
    // decides.
    if (failure == Refusal::None && file.Status()) {
        if (!encoder.Finish())
            failure = EncoderFailure(file, encoder);
        else if (encoder.DataBytes(picture.width, picture.height) < 0 && IsOverFileSize(file))
            failure = Refusal::FileTooLarge; // the file's size is only final now
    }
    FinishFile(file, failure);
    return false;
}

// Judges one row from the pixel reader, for the loops with and without opacity. A null row
// together with None means that the ISA-L stream failed: the loop must end without writing, and
// EndPixels then asks for the second pass.
ImageOutputDev::Refusal ImageOutputDev::CheckRow(unsigned char*& row, bool bEnded,
                                                 const pdfobjects::CZlibFlateStream* pZlib,
                                                 int64_t paddingBytes) {
    if (pZlib && pZlib->Failed()) {
        row = nullptr;
        return Refusal::None;
    }
    if (!row)
        return Refusal::RowsTooLong; // the pixel reader cannot hold one row (its size overflows)
    // bPadded makes this happen at the first short row only, when paddingBytes covers everything
    // down to the last row. A row that the data fills in part counts in full.
    if (bEnded && !m_pCurrent->bPadded) {
        // From this row on the rows are padding; refuse when that is too much.
        m_pCurrent->bPadded = true;
        return CheckPadding(paddingBytes);
    }
    return Refusal::None;
}

// Converts rows to 8-bit RGB and passes them to the encoder, slice by slice or as whole rows, as
// the encoder wants. The ISA-L stream is given besides the source so that its failure can be
// noticed after each row.
ImageOutputDev::Refusal ImageOutputDev::ReadColour(Stream* source,
                                                   pdfobjects::CZlibFlateStream* pZlib,
                                                   ImageFile& file, ImageEncoder& encoder,
                                                   const Picture& picture, int samples) {
    const int width = picture.width;
    const int height = picture.height;
    GfxImageColorMap* colorMap = picture.colorMap;
    const int comps = colorMap->getNumPixelComps();
    EndNotingStream data(source);
    ImageStream pixels(&data, width, samples, colorMap->getBits());
    pixels.reset();
    RowConverter converter(colorMap);
    // The output buffer covers a slice of a row, so memory stays bounded for any declared width;
    // rows handed over whole have a width bounded by the limits.
    const bool bWhole = encoder.WholeRows();
    const bool bSizeKnown = encoder.DataBytes(width, height) >= 0;
    // A row 40000 pixels wide is converted in slices of 16384, 16384 and 7232. At least 1, so that
    // the loop over x has a step.
    const int slice = std::max(1, std::min(width, kChunkPixels));
    std::vector<unsigned char> rgb(static_cast<size_t>(bWhole ? std::max(width, 1) : slice) * 3);
    // Needed only when the reader delivers more samples than the colour has; otherwise the row is
    // converted in place and this stays empty.
    std::vector<unsigned char> colour(samples != comps ? static_cast<size_t>(slice) * comps : 0);
    const int64_t rowOutBytes = static_cast<int64_t>(width) * 3;
    Refusal failure = Refusal::None;
    for (int y = 0; y < height && file.Status() && failure == Refusal::None; ++y) {
        unsigned char* row = pixels.getLine();
        if ((failure = CheckRow(row, data.HasEnded(), pZlib, (height - y) * rowOutBytes)) !=
                Refusal::None ||
            !row)
            break;
        for (int x = 0; x < width; x += slice) {
            const int count = std::min(slice, width - x);
            // The pixel reader gives one byte for each sample whatever the bit depth, so a pixel's
            // offset is simply x * samples.
            unsigned char* in = row + static_cast<size_t>(x) * samples;
            if (samples != comps) {
                // Drops the samples after the colour (opacity).
                for (int i = 0; i < count; ++i)
                    std::memcpy(&colour[static_cast<size_t>(i) * comps],
                                in + static_cast<size_t>(i) * samples, static_cast<size_t>(comps));
                in = colour.data();
            }
            // For whole rows the slices are laid side by side and written after the loop.
            // Otherwise each slice goes to the front of the buffer and is written at once.
            unsigned char* out = bWhole ? rgb.data() + static_cast<size_t>(x) * 3 : rgb.data();
            converter.Convert(in, out, count);
            if (!bWhole && !encoder.Write(out, static_cast<size_t>(count) * 3)) {
                failure = EncoderFailure(file, encoder);
                break;
            }
        }
        // The break above left only the loop over slices; this one leaves the loop over rows.
        if (failure != Refusal::None)
            break;
        if (bWhole && !encoder.Write(rgb.data(), static_cast<size_t>(rowOutBytes))) {
            failure = EncoderFailure(file, encoder);
            break;
        }
        if (!bSizeKnown && IsOverFileSize(file)) {
            failure = Refusal::FileTooLarge;
            break;
        }
        if (ShouldStop()) {
            failure = Refusal::Stopped;
            break;
        }
    }
    return failure;
}

// Reads the image's JBIG2 data and its globals into memory and refuses the image when they declare
// too many pixels. The count comes from the data and not from the image's dictionary, as the two
// need not agree. Other streams and inline images pass untouched.
ImageOutputDev::Refusal ImageOutputDev::ReadJbig2(Stream* str, Jbig2Input& input) {
    Stream* encoded = str->getNextStream();
    if (str->getKind() != strJBIG2 || !encoded || m_pCurrent->bInline)
        return Refusal::None;
    const int64_t maxBytes = m_limits.maxJbig2DecoderBytes;
    input.bComplete = ReadStreamData(encoded, maxBytes, input.data);
    Object globals = Jbig2GlobalsOf(str);
    // The old bComplete stands last in the condition so that the globals are read even when the
    // data was already incomplete. Both have to be whole for a second decode.
    if (globals.isStream())
        input.bComplete =
            ReadStreamData(globals.getStream(), maxBytes, input.globals) && input.bComplete;
    const uint64_t pixels = Jbig2Decoder::DeclaredPixels(
        input.data.data(), input.data.size(), input.globals.data(), input.globals.size());
    // The max keeps a negative limit from turning into a huge unsigned one; it counts as 0.
    return pixels > static_cast<uint64_t>(std::max<int64_t>(m_limits.maxJbig2Pixels, 0))
               ? Refusal::Jbig2TooLarge
               : Refusal::None;
}

// Decodes the image a second time with Jbig2Decoder when the engine has reported an error. Null
// means that the engine's own output is to be used, because there was no error, the data is not
// held whole or this decoder failed too. It has to be called after the reset that makes the engine
// decode.
std::unique_ptr<Stream> ImageOutputDev::DecodeJbig2Again(const Jbig2Input& input) {
    if (!input.bComplete || !m_errors.HasEngineError())
        return nullptr;
    Jbig2Decoder decoder(m_limits.maxJbig2DecoderBytes);
    Jbig2Decoder::Bitmap bitmap;
    if (!decoder.Decode(input.data.data(), input.data.size(), input.globals.data(),
                        input.globals.size(), bitmap))
        return nullptr;
    // The engine's filter hands over its page bitmap row by row with 0 for black.
    for (unsigned char& byte : bitmap.rows)
        byte ^= 0xFF;
    m_pCurrent->bSecondDecoder = true;
    return std::make_unique<BytesStream>(std::move(bitmap.rows));
}

void ImageOutputDev::drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width,
                                     int height, GfxImageColorMap* colorMap, bool interpolate,
                                     Stream* maskStr, int maskWidth, int maskHeight,
                                     bool maskInvert, bool /*maskInterpolate*/) {
    // Without m_bAlpha the mask is dropped and the picture is drawn as a plain image. drawImage
    // passes all the gates itself, so none may run before this test, or the draw would be counted
    // twice.
    if (!m_bAlpha)
        return drawImage(state, ref, str, width, height, colorMap, interpolate, nullptr, false);
    if (IsCapped(ref, false))
        return;
    NotePlacement(state, width, height);
    if (IsSkipped(ref, false, str, width, height, colorMap, false))
        return;
    DrawMasked(ref, {str, width, height, colorMap, false},
               {ImageMask::StencilMask, maskStr, maskWidth, maskHeight, nullptr, maskInvert});
}

void ImageOutputDev::drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width,
                                         int height, GfxImageColorMap* colorMap, bool interpolate,
                                         Stream* maskStr, int maskWidth, int maskHeight,
                                         GfxImageColorMap* maskColorMap,
                                         bool /*maskInterpolate*/) {
    // As in drawMaskedImage, this comes before the gates, which drawImage runs itself.
    if (!m_bAlpha)
        return drawImage(state, ref, str, width, height, colorMap, interpolate, nullptr, false);
    if (IsCapped(ref, false))
        return;
    NotePlacement(state, width, height);
    if (IsSkipped(ref, false, str, width, height, colorMap, false))
        return;
    // bInvert is not given because MaskOpacities reads it only for a mask without a colour map.
    DrawMasked(ref, {str, width, height, colorMap, false},
               {ImageMask::SoftMask, maskStr, maskWidth, maskHeight, maskColorMap});
}

// The last two gates for a picture with a separate mask; both callers have already run the cap,
// placement and size gates.
void ImageOutputDev::DrawMasked(Object* ref, const Picture& picture, const MaskSource& mask) {
    if (IsRepeat(ref, false) || !TakeImage())
        return;
    DrawWithAlpha(picture, false, mask);
}

void ImageOutputDev::DrawWithAlpha(const Picture& picture, bool bInline, const MaskSource& mask) {
    BeginImage(ImageKind::Png, picture.str, picture.width, picture.height, picture.colorMap,
               bInline, false, mask.kind);
    WriteWithAlpha(picture, mask);
}

namespace {
// The mask row (or sample) under the centre of image row (or column) i of count, for a mask of
// maskCount rows (or columns): nearest-sample resampling.
int NearestSample(int64_t i, int64_t count, int64_t maskCount) {
    // Takes the centre of position i, (i + 0.5) / count, in whole numbers. Going from 4 to 2, the
    // positions 0, 1, 2, 3 give 0, 0, 1, 1; going from 2 to 6, they give 1 and 4. For i below
    // count the result stays below maskCount and does not fall as i grows. count must not be 0.
    return static_cast<int>((2 * i + 1) * maskCount / (2 * count));
}
} // namespace

// Writes a picture together with its opacity. A separate mask is read whole first and the picture
// is then read row by row beside it. As in WritePixels, bEngineFlate marks the second pass, which
// starts over and reads the mask again.
void ImageOutputDev::WriteWithAlpha(const Picture& picture, const MaskSource& mask,
                                    bool bEngineFlate) {
    if (m_bListOnly) {
        EndImage(false, "");
        return;
    }
    Stream* str = picture.str;
    GfxImageColorMap* colorMap = picture.colorMap;
    const int comps = colorMap->getNumPixelComps();
    const ImageEncoder::Input input = comps == 1 && colorMap->getBits() == 1
                                          ? ImageEncoder::Input::GreyAlpha8
                                          : ImageEncoder::Input::Rgba8;
    std::unique_ptr<ImageEncoder> encoder =
        MakeImageEncoder(m_pCurrent->kind, input, str, m_pPng, m_nPngLevel);
    const int samples = str->getKind() == strJPX ? JpxSamplesPerPixel(str, comps) : comps;
    Refusal refusal = CheckLimits(picture, *encoder, samples);
    // mask.str is set only for a separate mask. A colour key and opacity inside the image data are
    // found in the picture's own samples and need no memory here.
    if (refusal == Refusal::None && mask.str) {
        const int maskBits = mask.colorMap ? mask.colorMap->getBits() : 1;
        // ReadMask keeps one byte for each image column and at most as many rows as the smaller
        // height. An image of 1000 x 2000 with a mask 500 rows high can take 1000 * 500 = 500000
        // bytes.
        if (IsOversized(mask.width, mask.height))
            refusal = Refusal::TooManyPixels;
        else if (static_cast<int64_t>(mask.width) * (maskBits > 8 ? 2 : 1) > m_limits.maxRowBytes)
            refusal = Refusal::RowsTooLong;
        else if (static_cast<int64_t>(picture.width) * std::min(picture.height, mask.height) >
                 m_limits.maxMaskBytes)
            refusal = Refusal::MaskTooLarge;
    }
    Jbig2Input jbig2;
    if (refusal == Refusal::None)
        refusal = ReadJbig2(str, jbig2);
    std::vector<unsigned char> maskRows;
    // Done before the file is opened, so a mask that cannot be used leaves no file to discard.
    if (refusal == Refusal::None && mask.str)
        refusal = ReadMask(mask, picture.width, picture.height, maskRows);
    // Refuse would report the stop and count it as a limit refusal, so the image is ended
    // directly.
    if (refusal == Refusal::Stopped)
        return EndImage(false, RefusalText(refusal));
    if (refusal != Refusal::None)
        return Refuse(refusal);
    ImageFile file;
    if (!OpenFile(file))
        return;
    Refusal failure = encoder->Begin(file, picture.width, picture.height)
                          ? Refusal::None
                          : EncoderFailure(file, *encoder);
    std::unique_ptr<pdfobjects::CZlibFlateStream> pZlib;
    if (!bEngineFlate)
        pZlib = pdfobjects::CZlibFlateStream::Create(str, m_pInflateWitness);
    Stream* source = pZlib ? pZlib.get() : str;
    if (failure == Refusal::None)
        failure = ReadColourWithAlpha(source, pZlib.get(), file, *encoder, picture, samples, mask,
                                      maskRows);
    if (pZlib)
        pZlib->close();
    if (EndPixels(file, *encoder, picture, pZlib.get(), failure))
        return WriteWithAlpha(picture, mask, true);
}

namespace {
// The opacity of each sample value the pixel reader can hand over for a mask of bits per sample:
// 2^bits values (16-bit samples reach it as their high byte). The colour map's lookup holds
// exactly that many entries, so no other value is asked of it.
void MaskOpacities(GfxImageColorMap* colorMap, bool bInvert, int bits,
                   std::vector<unsigned char>& opacity) {
    const int values = 1 << std::min(std::max(bits, 1), 8);
    // The table has an entry for each byte value. Those beyond the mask's range stay opaque, so a
    // lookup with a sample byte cannot leave the table.
    opacity.assign(256, 255);
    for (int v = 0; v < values; ++v) {
        // Without a colour map sample 0 gives 255 and sample 1 gives 0; with bInvert the two
        // change places.
        if (colorMap) {
            unsigned char sample = static_cast<unsigned char>(v);
            GfxGray grey;
            colorMap->getGray(&sample, &grey);
            opacity[static_cast<size_t>(v)] = colToByte(grey);
        } else {
            // An image mask paints where its sample is 0 (1 with the decode array [1 0]).
            opacity[static_cast<size_t>(v)] = ((v != 0) != bInvert) ? 0 : 255;
        }
    }
}
} // namespace

// Turns a separate mask into rows of opacity as wide as the image. Only mask rows that some image
// row falls on are kept, each once and in order. ReadColourWithAlpha finds its way through them
// with the same NearestSample calls, so a change here has to be made there too.
ImageOutputDev::Refusal ImageOutputDev::ReadMask(const MaskSource& mask, int width, int height,
                                                 std::vector<unsigned char>& rows) {
    rows.clear();
    // With an empty image or mask no rows are kept, and ReadColourWithAlpha then treats the
    // picture as opaque.
    if (width <= 0 || height <= 0 || mask.width <= 0 || mask.height <= 0)
        return Refusal::None;
    const int bits = mask.colorMap ? mask.colorMap->getBits() : 1;
    std::vector<unsigned char> opacity;
    MaskOpacities(mask.colorMap, mask.bInvert, bits, opacity);
    // The mask column for each image column is worked out once, as it is the same in every row.
    std::vector<int> column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        column[static_cast<size_t>(x)] = NearestSample(x, width, mask.width);
    EndNotingStream data(mask.str);
    ImageStream samples(&data, mask.width, 1, bits);
    samples.reset();
    int maskRow = -1;
    int lastKept = -1;
    const unsigned char* line = nullptr;
    Refusal failure = Refusal::None;
    for (int y = 0; y < height && failure == Refusal::None; ++y) {
        const int wanted = NearestSample(y, height, mask.height);
        // Neighbouring image rows can fall on the same mask row, which is stored once. wanted does
        // not fall as y grows, so comparing with the last one is enough.
        if (wanted == lastKept)
            continue;
        // Rows the mask's data does not hold whole are opaque; past its end nothing more is
        // read, however many rows the mask declares.
        while (maskRow < wanted && !data.HasEnded()) {
            // The mask is read forward only, so rows that no image row needs are still read to get
            // past them.
            line = samples.getLine();
            ++maskRow;
            if (!line)
                break;
        }
        if (!line && !data.HasEnded()) {
            failure = Refusal::RowsTooLong; // the reader could not hold one row
            break;
        }
        if (data.HasEnded()) {
            rows.insert(rows.end(), static_cast<size_t>(width), 255);
            m_pCurrent->bPadded = true;
        } else {
            for (int x = 0; x < width; ++x)
                rows.push_back(opacity[line[column[static_cast<size_t>(x)]]]);
        }
        lastKept = wanted;
        if (ShouldStop())
            failure = Refusal::Stopped;
    }
    samples.close();
    return failure;
}

// Writes the rows of a picture with their opacity, as grey and alpha or as RGB and alpha. The
// opacity comes from the rows ReadMask kept, from the sample after the colour, or from the
// colour-key ranges; with none of these a pixel is opaque. Whole rows are held in memory, within
// the limits checked before.
ImageOutputDev::Refusal ImageOutputDev::ReadColourWithAlpha(
    Stream* source, pdfobjects::CZlibFlateStream* pZlib, ImageFile& file, ImageEncoder& encoder,
    const Picture& picture, int samples, const MaskSource& mask,
    const std::vector<unsigned char>& maskRows) {
    const int width = picture.width;
    const int height = picture.height;
    GfxImageColorMap* colorMap = picture.colorMap;
    const int comps = colorMap->getNumPixelComps();
    const int bits = colorMap->getBits();
    const bool bGrey = encoder.GetInput() == ImageEncoder::Input::GreyAlpha8;
    const size_t pixelBytes = bGrey ? 2 : 4;
    EndNotingStream data(source);
    ImageStream pixels(&data, width, samples, bits);
    pixels.reset();
    RowConverter converter(colorMap);
    std::vector<unsigned char> rgb(static_cast<size_t>(std::max(width, 1)) * 3);
    std::vector<unsigned char> colour(samples != comps ? static_cast<size_t>(width) * comps : 0);
    std::vector<unsigned char> out(static_cast<size_t>(std::max(width, 1)) * pixelBytes);
    // A soft mask's matte: the colour was pre-multiplied with it, c' = m + a (c - m), and is
    // taken back out in the image's colour space (where the colour map's components are its own).
    const GfxColor* matte = mask.colorMap ? mask.colorMap->getMatteColor() : nullptr;
    GfxColorSpace* space = colorMap->getColorSpace();
    const GfxColorSpaceMode mode = space->getMode();
    // For these three modes the matte is ignored. A sample of an Indexed image, for one, is a
    // place in a table and not a colour that could be unmixed.
    if (mode == csIndexed || mode == csSeparation || mode == csDeviceN)
        matte = nullptr;
    // Colour-key ranges are of stored sample values; the reader holds 8 bits of each.
    const int keyShift = bits > 8 ? bits - 8 : 0;
    const int64_t rowOutBytes = static_cast<int64_t>(width) * static_cast<int64_t>(pixelBytes);
    const bool bResampled = mask.str && !maskRows.empty();
    size_t maskRow = 0;
    int lastMaskRow = -1;
    Refusal failure = Refusal::None;
    for (int y = 0; y < height && file.Status() && failure == Refusal::None; ++y) {
        unsigned char* row = pixels.getLine();
        if ((failure = CheckRow(row, data.HasEnded(), pZlib, (height - y) * rowOutBytes)) !=
                Refusal::None ||
            !row)
            break;
        const unsigned char* alphaRow = nullptr;
        if (bResampled) {
            const int wanted = NearestSample(y, height, mask.height);
            // maskRow counts the kept rows, not the mask's own, and goes up when the wanted row
            // changes. For 2 image rows and 6 mask rows the wanted rows are 1 and 4, which
            // ReadMask stored as 0 and 1.
            if (lastMaskRow >= 0 && wanted != lastMaskRow)
                ++maskRow;
            lastMaskRow = wanted;
            alphaRow = maskRows.data() + maskRow * static_cast<size_t>(width);
        }
        unsigned char* in = row;
        if (samples != comps) {
            for (int i = 0; i < width; ++i)
                std::memcpy(&colour[static_cast<size_t>(i) * comps],
                            row + static_cast<size_t>(i) * samples, static_cast<size_t>(comps));
            in = colour.data();
        }
        if (!bGrey)
            converter.Convert(in, rgb.data(), width);
        for (int x = 0; x < width; ++x) {
            // Points into the full row and not into in, from which the opacity sample may have
            // been dropped.
            const unsigned char* pixel = row + static_cast<size_t>(x) * samples;
            unsigned char alpha = 255;
            if (alphaRow) {
                alpha = alphaRow[x];
            } else if (mask.kind == ImageMask::SoftMaskInData) {
                alpha = pixel[comps];
            } else if (mask.kind == ImageMask::ColourKey) {
                // A pixel is transparent only when each of its components lies in its range, both
                // ends included. For 16-bit samples the bounds lose their low byte like the
                // samples do: 0x1200 to 0x12FF becomes 0x12 to 0x12.
                bool bInside = true;
                for (int c = 0; c < comps && bInside; ++c)
                    bInside = pixel[c] >= (mask.ranges[2 * c] >> keyShift) &&
                              pixel[c] <= (mask.ranges[2 * c + 1] >> keyShift);
                alpha = bInside ? 0 : 255;
            }
            unsigned char* o = out.data() + static_cast<size_t>(x) * pixelBytes;
            if (bGrey) {
                // As the bilevel files: the stored bit, 1 white.
                o[0] = pixel[0] ? 255 : 0;
                o[1] = alpha;
                continue;
            }
            const unsigned char* c = rgb.data() + static_cast<size_t>(x) * 3;
            o[0] = c[0];
            o[1] = c[1];
            o[2] = c[2];
            o[3] = alpha;
            // Alpha 0 would divide by zero, and at 255 the formula gives back the same colour, so
            // only values in between are unmixed.
            if (matte && alpha > 0 && alpha < 255) {
                GfxColor pixelColour;
                // in holds exactly comps bytes for each pixel, whether it is the row itself or the
                // copy without opacity. The work starts again from the samples because rgb no
                // longer holds the image's own components.
                colorMap->getColor(in + static_cast<size_t>(x) * comps, &pixelColour);
                const double a = alpha / 255.0;
                for (int k = 0; k < comps; ++k) {
                    const double m = colToDbl(matte->c[k]);
                    // With a matte of 0, an alpha of 128 (a = 0.502) and a stored value of 0.4,
                    // this gives 0.4 / 0.502 = 0.797.
                    const double value = m + (colToDbl(pixelColour.c[k]) - m) / a;
                    // Rounding, or a picture that does not fit its mask, can lead outside 0 to 1:
                    // a stored 0.6 with a = 0.5 and a matte of 0 gives 1.2, which is cut to 1.
                    pixelColour.c[k] = dblToCol(std::min(1.0, std::max(0.0, value)));
                }
                GfxRGB unmixed;
                space->getRGB(&pixelColour, &unmixed);
                o[0] = colToByte(unmixed.r);
                o[1] = colToByte(unmixed.g);
                o[2] = colToByte(unmixed.b);
            }
        }
        if (!encoder.Write(out.data(), static_cast<size_t>(rowOutBytes))) {
            failure = EncoderFailure(file, encoder);
            break;
        }
        if (IsOverFileSize(file)) {
            failure = Refusal::FileTooLarge;
            break;
        }
        if (ShouldStop()) {
            failure = Refusal::Stopped;
            break;
        }
    }
    return failure;
}
