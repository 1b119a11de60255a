#include "ImageOutputDev.h"

#include "ContentCheck.h"
#include "PatternCell.h"
#include "RowConverter.h"

#include "ImageFile.h"
#include "Jbig2Decoder.h"
#include "PngEncoder.h"
#include "StreamData.h"

#include <CBufferedFileStream.h>
#include <CZlibFlateStream.h>
#include <CErrorChannel.h>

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

bool IsOversized(int width, int height) {
    return static_cast<int64_t>(width) * height >= kMaxPixels;
}

const char kTooManyPixels[] = "the image declares 2^32 pixels or more";
const char kEndsEarly[] = "image data ends early";
const char kRowsTooLong[] = "its rows are too long";
const char kFileTooLarge[] = "the file would exceed the size limit";
const char kStopped[] = "stopped";
const char kInputEndedEarly[] = "the input file ended before the image's data (it shrank while read)";
const char kJbig2TooLarge[] = "its JBIG2 data declares too many pixels";
const char kDocumentPadding[] = "the document's padded images would exceed its padding limit";
} // namespace

namespace {

// The stream beneath the pixel reader, noting where its data ends so that padding can be told
// from data. Reads pass straight through; closing is left to the owner of the real stream. (The
// engine's filter base class is not exported by its library, so this derives from Stream.)
class EndNotingStream : public Stream {
public:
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
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override {
        const int got = m_pStr->doGetChars(nChars, buffer);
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
    return "";
}

// The stream's filters as its dictionary names them (inline images may use short names).
std::string FilterNames(Stream* str) {
    Dict* dict = str->getDict();
    if (!dict)
        return "";
    Object filter = dict->lookup("Filter");
    if (filter.isNull())
        filter = dict->lookup("F");
    if (filter.isName())
        return filter.getName();
    std::string names;
    if (filter.isArray()) {
        for (int i = 0; i < filter.arrayGetLength(); ++i) {
            Object item = filter.arrayGet(i);
            if (!item.isName())
                continue;
            if (!names.empty())
                names += ',';
            names += item.getName();
        }
    }
    return names;
}


// Bytes held in memory, read as a stream.
class HeldBytes {
protected:
    explicit HeldBytes(std::vector<unsigned char>&& bytes) : m_bytes(std::move(bytes)) {}
    std::vector<unsigned char> m_bytes;
};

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
    if (!smaskInData.isInt() || smaskInData.getInt() == 0 || !encoded)
        return colourComps;
    // The SIZ segment follows the start of the code stream (FF 4F FF 51): length, capabilities,
    // eight 32-bit sizes and offsets, then the component count. Only one opacity channel beside
    // the colour is taken as such.
    unsigned char head[4096];
    encoded->reset();
    const int got = encoded->doGetChars(sizeof head, head);
    encoded->close();
    for (int i = 0; i + 42 <= got; ++i) {
        if (head[i] == 0xFF && head[i + 1] == 0x4F && head[i + 2] == 0xFF && head[i + 3] == 0x51) {
            const int count = head[i + 40] << 8 | head[i + 41];
            return count == colourComps + 1 ? count : colourComps;
        }
    }
    return colourComps;
}

// Why the PNG encoder stopped: "" when the file failed (FinishFile reports its error), else the
// encoder's own text.
std::string PngFailure(const ImageFile& file, const PngEncoder& png) {
    if (file.Error() != 0)
        return "";
    return "PNG encoder: " + (png.Error().empty() ? std::string("failed") : png.Error());
}

bool IsOutputFullError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}
} // namespace

ImageOutputDev::ImageOutputDev(const char* root, const ExportLimits& limits,
                               pdfobjects::CErrorChannel& errors)
    : m_strRoot(root ? root : ""), m_limits(limits), m_errors(errors) {}

ImageOutputDev::~ImageOutputDev() = default;

void ImageOutputDev::Attach(ExportOutcome* outcome, bool bRecord, bool bListOnly,
                            std::function<bool()> shouldStop) {
    m_pOutcome = outcome ? outcome : &m_ownOutcome;
    m_bListOnly = bListOnly;
    m_bRecord = bRecord || bListOnly;
    m_shouldStop = std::move(shouldStop);
}

void ImageOutputDev::SetImageSink(std::function<void(const ImageRecord&)> onImage) {
    m_onImage = std::move(onImage);
}

void ImageOutputDev::SetOutput(int pngLevel, bool bUnique) {
    m_nPngLevel = std::min(pngLevel, 9);
    m_bUnique = bUnique;
}

void ImageOutputDev::SetPage(int page) {
    m_nPage = page;
    m_bInAnnotations = false;
}

bool ImageOutputDev::ShouldStop() {
    if (!m_bStopped && m_shouldStop && m_shouldStop())
        m_bStopped = true;
    return m_bStopped;
}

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

bool ImageOutputDev::IsRepeat(Object* ref, bool bInline) {
    m_bPendingFirstDraw = false;
    m_currentObject = {-1, -1};
    if (!bInline && ref && ref->isRef()) {
        m_currentObject = {ref->getRef().num, ref->getRef().gen};
        m_drawnObjects.insert(m_currentObject);
    }
    if (!m_bUnique || bInline || !ref || !ref->isRef() || m_bOutputFull || m_bStopped)
        return false;
    const Ref id = ref->getRef();
    const auto first = m_firstDraws.find(std::make_pair(id.num, id.gen));
    if (first == m_firstDraws.end()) {
        m_pendingFirstDraw = std::make_pair(id.num, id.gen);
        m_bPendingFirstDraw = true;
        return false;
    }
    ++m_pOutcome->repeatedDraws;
    if (m_bRecord || m_onImage) {
        // The first draw's file and description; what became of the file is told only once.
        const ImageRecord& firstRecord = first->second;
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
        repeat.objectNumber = id.num;
        repeat.generation = id.gen;
        if (m_onImage)
            m_onImage(repeat);
        else
            m_pOutcome->images.push_back(std::move(repeat));
    }
    return true;
}

ImageRecord& ImageOutputDev::BeginImage(ImageKind kind, Stream* str, int width, int height,
                                        GfxImageColorMap* colorMap, bool bInline, bool bMask) {
    if (m_nPngLevel >= 0 && kind != ImageKind::Jpeg)
        kind = ImageKind::Png;
    if (m_bRecord && !m_onImage) {
        m_pOutcome->images.emplace_back();
        m_pCurrent = &m_pOutcome->images.back();
    } else {
        m_current = ImageRecord();
        m_pCurrent = &m_current;
    }
    ImageRecord& record = *m_pCurrent;
    char number[16];
    std::snprintf(number, sizeof number, "%03d", m_nImage);
    record.page = m_nPage;
    record.number = m_nImage;
    record.kind = kind;
    record.file = m_strRoot + "-" + number + "." + ImageKindExtension(kind);
    record.bInline = bInline;
    record.bRescued = m_bRescuing;
    m_pInput = bInline ? nullptr
                       : dynamic_cast<pdfobjects::CBufferedFileStream*>(str->getBaseStream());
    record.objectNumber = m_currentObject.first;
    record.generation = m_currentObject.second;
    ++m_nImage;
    ++m_pOutcome->imageCount;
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
        m_firstDraws.emplace(m_pendingFirstDraw, record);
        m_bPendingFirstDraw = false;
    }
    m_nCurrentPadding = 0;
    m_errors.MarkEngineErrors();
    return record;
}

void ImageOutputDev::EndImage(bool bWritten, const std::string& reason, bool bLimit) {
    ImageRecord& record = *m_pCurrent;
    m_pInput = nullptr;
    record.warning = m_errors.TakeFirstEngineError();
    if (!record.warning.empty())
        ++m_pOutcome->warnedImages;
    if (m_bRescuing && (bWritten || m_bListOnly))
        ++m_pOutcome->rescuedImages;
    if (!m_bListOnly)
        CountImage(record, bWritten, reason, bLimit);
    else
        ++m_pOutcome->listed[static_cast<int>(record.kind)];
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
        m_nDocumentPadding += m_nCurrentPadding;
        if (record.bSecondDecoder)
            ++m_pOutcome->secondDecoderImages;
        return;
    }
    record.failure = reason;
    ++m_pOutcome->failedImages;
    if (bLimit)
        ++m_pOutcome->refusedByLimit;
    if (m_pOutcome->firstFailedReason.empty()) {
        m_pOutcome->firstFailedFile = record.file;
        m_pOutcome->firstFailedReason = reason;
    }
}

bool ImageOutputDev::OpenFile(ImageFile& file) {
    const std::string& path = m_pCurrent->file;
    const bool bOpened = m_nFolderFd >= 0
                             ? file.Open(path.substr(path.rfind('/') + 1), m_nFolderFd)
                             : file.Open(path);
    if (bOpened)
        return true;
    m_errors.Report(-1, "Couldn't open image file '%s'", m_pCurrent->file.c_str());
    NoteWriteError(file.Error());
    EndImage(false, std::strerror(file.Error()));
    return false;
}

void ImageOutputDev::Refuse(const std::string& reason) {
    m_errors.Report(-1, "Couldn't write image file '%s': %s", m_pCurrent->file.c_str(),
                    reason.c_str());
    EndImage(false, reason, true);
}

void ImageOutputDev::NoteWriteError(int error) {
    if (IsOutputFullError(error) && !m_bOutputFull) {
        m_bOutputFull = true;
        m_strStopText = std::strerror(error);
    }
}

void ImageOutputDev::FinishFile(ImageFile& file, bool bDataOk, const std::string& dataFailure) {
    // Bytes the file gave short of the image's end are not the image: the file changed.
    if (bDataOk && m_pInput && m_pInput->HasEndedEarly())
        return FinishFile(file, false, kInputEndedEarly);
    if (bDataOk && file.Error() == 0 && file.Commit()) {
        m_pCurrent->bytes = file.Size();
        EndImage(true, "");
        return;
    }
    file.Discard();
    if (!dataFailure.empty()) {
        // Refused, stopped or cut short under the reader: nothing of the file stays.
        if (dataFailure == kStopped) {
            EndImage(false, kStopped);
        } else if (dataFailure == kInputEndedEarly) {
            m_errors.Report(-1, "Couldn't write image file '%s': %s", m_pCurrent->file.c_str(),
                            kInputEndedEarly);
            EndImage(false, kInputEndedEarly);
        } else {
            Refuse(dataFailure);
        }
        return;
    }
    const int error = file.Error() ? file.Error() : EIO;
    m_errors.Report(-1, "Couldn't write image file '%s': %s", m_pCurrent->file.c_str(),
                    std::strerror(error));
    NoteWriteError(error);
    EndImage(false, std::strerror(error));
}

std::string ImageOutputDev::StartFile(ImageFile& file, PngEncoder& png, int width, int height,
                                      bool bBilevel) {
    if (m_nPngLevel >= 0) {
        const PngEncoder::Pixels pixels =
            bBilevel ? PngEncoder::Pixels::Grey1 : PngEncoder::Pixels::Rgb8;
        return png.Begin(file, width, height, pixels, m_nPngLevel) ? "" : PngFailure(file, png);
    }
    char header[64];
    const int length = std::snprintf(header, sizeof header,
                                     bBilevel ? "P4\n%d %d\n" : "P6\n%d %d\n255\n", width, height);
    file.Write(header, static_cast<size_t>(length));
    return "";
}

std::string ImageOutputDev::WritePngRow(ImageFile& file, PngEncoder& png,
                                        const unsigned char* row) {
    if (!png.WriteRow(row))
        return PngFailure(file, png);
    if (m_limits.maxFileBytes >= 0 && file.Size() > m_limits.maxFileBytes)
        return kFileTooLarge;
    return "";
}

std::string ImageOutputDev::FinishPng(ImageFile& file, PngEncoder& png) {
    if (!png.Finish())
        return PngFailure(file, png);
    // The encoder holds up to a chunk of deflated bytes: the file's size is only final now.
    if (m_limits.maxFileBytes >= 0 && file.Size() > m_limits.maxFileBytes)
        return kFileTooLarge;
    return "";
}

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
        m_pContentCheck =
            std::make_unique<ContentCheck>(m_limits, [this] { return ShouldStop(); });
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

std::string ImageOutputDev::CheckPadding(int64_t padding) {
    if (padding > m_limits.maxPaddingBytes)
        return kEndsEarly;
    if (padding > m_limits.maxDocumentPaddingBytes - m_nDocumentPadding)
        return kDocumentPadding;
    m_nCurrentPadding = padding;
    return "";
}

bool ImageOutputDev::tilingPatternFill(GfxState* /*state*/, Gfx* gfx, Catalog* /*cat*/,
                                       GfxTilingPattern* tPat, const double* mat, int /*x0*/,
                                       int /*y0*/, int /*x1*/, int /*y1*/, double /*xStep*/,
                                       double /*yStep*/) {
    DrawPatternCell(gfx, tPat, mat);
    return true;
}

void ImageOutputDev::drawImageMask(GfxState* /*state*/, Object* ref, Stream* str, int width,
                                   int height, bool /*invert*/, bool /*interpolate*/,
                                   bool inlineImg) {
    if (IsRepeat(ref, inlineImg) || !TakeImage())
        return;
    if (str->getKind() == strDCT && !inlineImg && str->getNextStream()) {
        BeginImage(ImageKind::Jpeg, str, width, height, nullptr, inlineImg, true);
        WriteJpeg(str);
        return;
    }
    BeginImage(ImageKind::Pbm, str, width, height, nullptr, inlineImg, true);
    WritePbm(str, width, height, false);
}

void ImageOutputDev::drawImage(GfxState* /*state*/, Object* ref, Stream* str, int width,
                               int height, GfxImageColorMap* colorMap, bool /*interpolate*/,
                               const int* /*maskColors*/, bool inlineImg) {
    if (IsRepeat(ref, inlineImg) || !TakeImage())
        return;
    const int comps = colorMap->getNumPixelComps();
    if (str->getKind() == strDCT && (comps == 1 || comps == 3) && !inlineImg &&
        str->getNextStream()) {
        BeginImage(ImageKind::Jpeg, str, width, height, colorMap, inlineImg, false);
        WriteJpeg(str);
    } else if (comps == 1 && colorMap->getBits() == 1) {
        BeginImage(ImageKind::Pbm, str, width, height, colorMap, inlineImg, false);
        WritePbm(str, width, height, true);
    } else {
        BeginImage(ImageKind::Ppm, str, width, height, colorMap, inlineImg, false);
        WritePpm(str, width, height, colorMap);
    }
}

PngEncoder& ImageOutputDev::Png() {
    if (!m_pPng)
        m_pPng = std::make_unique<PngEncoder>();
    return *m_pPng;
}

void ImageOutputDev::WriteJpeg(Stream* str) {
    if (m_bListOnly) {
        EndImage(false, "");
        return;
    }
    ImageFile file;
    if (!OpenFile(file))
        return;
    // The data beneath the JPEG decoder: the encoded JPEG, earlier filters already applied.
    Stream* pEncoded = str->getNextStream();
    pEncoded->reset();
    bool bDataOk = true;
    std::string failure;
    if (auto* pFileData = dynamic_cast<pdfobjects::CBufferedFileStream*>(pEncoded)) {
        // Stored as is in the input file: copied file to file.
        const Goffset length = pFileData->getLength();
        if (m_limits.maxFileBytes >= 0 && length > m_limits.maxFileBytes) {
            bDataOk = false;
            failure = kFileTooLarge;
        } else if (file.Flush()) {
            switch (pFileData->CopyTo(file.Fd())) {
            case pdfobjects::CBufferedFileStream::CopyResult::Copied:
                file.AddDirectBytes(length);
                if (pFileData->IsCutShort()) {
                    // A JPEG cut by the end of a truncated file: what is there, closed by an
                    // end-of-image marker so that viewers show the part that arrived.
                    static const unsigned char kEndOfImage[] = {0xFF, 0xD9};
                    file.Write(kEndOfImage, sizeof kEndOfImage);
                    m_pCurrent->bPadded = true;
                }
                break;
            case pdfobjects::CBufferedFileStream::CopyResult::EndedEarly:
                bDataOk = false;
                failure = kInputEndedEarly;
                break;
            case pdfobjects::CBufferedFileStream::CopyResult::Failed:
                file.NoteDirectFailure(errno);
                break;
            }
        }
    } else {
        std::vector<unsigned char>& buffer = m_copyBuffer;
        buffer.resize(kCopyBytes);
        int got;
        while ((got = pEncoded->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0) {
            if (!file.Write(buffer.data(), static_cast<size_t>(got)))
                break;
            if (m_limits.maxFileBytes >= 0 && file.Size() > m_limits.maxFileBytes) {
                bDataOk = false;
                failure = kFileTooLarge;
                break;
            }
            if (ShouldStop()) {
                bDataOk = false;
                failure = kStopped;
                break;
            }
        }
    }
    pEncoded->close();
    FinishFile(file, bDataOk, failure);
}

void ImageOutputDev::WritePbm(Stream* str, int width, int height, bool bInvert,
                              bool bEngineFlate) {
    const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
    int64_t remaining = static_cast<int64_t>(height) * rowBytes;
    if (height <= 0 || rowBytes <= 0)
        remaining = 0;
    if (m_bListOnly) {
        EndImage(false, "");
        return;
    }
    const bool bPng = m_nPngLevel >= 0;
    std::string refusal;
    if (IsOversized(width, height))
        refusal = kTooManyPixels;
    else if (bPng && rowBytes > m_limits.maxRowBytes)
        refusal = kRowsTooLong; // a PNG row is encoded whole
    else if (!bPng && m_limits.maxFileBytes >= 0 && remaining > m_limits.maxFileBytes)
        refusal = kFileTooLarge;
    Jbig2Input jbig2;
    if (refusal.empty())
        refusal = ReadJbig2(str, jbig2);
    if (!refusal.empty())
        return Refuse(refusal);
    ImageFile file;
    if (!OpenFile(file))
        return;
    PngEncoder& png = Png();
    std::string failure = StartFile(file, png, width, height, true);
    // Flate data is inflated by ISA-L; should it fail, the engine's decoder writes it again.
    std::unique_ptr<pdfobjects::CZlibFlateStream> pZlib;
    if (!bEngineFlate)
        pZlib = pdfobjects::CZlibFlateStream::Create(str);
    Stream* source = pZlib ? pZlib.get() : str;
    source->reset();
    // The engine decodes JBIG2 data whole when the stream is reset, so its errors are known here.
    std::unique_ptr<Stream> redecoded = DecodeJbig2Again(jbig2);
    Stream* data = redecoded ? redecoded.get() : source;
    // Exactly height rows of whole bytes, whatever the data holds: the end of the data reads as
    // -1, which is written as 0xFF (0x00 once inverted), unless that padding is too large.
    // PNG takes one row at a time, with 0 for black where PBM has 1.
    const int64_t step = bPng ? rowBytes : kChunkBytes;
    std::vector<unsigned char> buffer(
        static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(remaining, 1), step)));
    const bool bFlip = bPng ? !bInvert : bInvert;
    bool bAtEnd = false;
    while (remaining > 0 && file.Error() == 0 && failure.empty()) {
        const int chunk = static_cast<int>(std::min<int64_t>(remaining, step));
        int got = bAtEnd ? 0 : data->doGetChars(chunk, buffer.data());
        if (pZlib && pZlib->Failed())
            break;
        if (got < chunk) {
            if (!bAtEnd) {
                bAtEnd = true;
                m_pCurrent->bPadded = true;
                if (!(failure = CheckPadding(remaining - std::max(got, 0))).empty())
                    break;
            }
            std::fill(buffer.begin() + std::max(got, 0), buffer.begin() + chunk, 0xFF);
        }
        if (bFlip) {
            for (int i = 0; i < chunk; ++i)
                buffer[static_cast<size_t>(i)] ^= 0xFF;
        }
        if (bPng) {
            if (!(failure = WritePngRow(file, png, buffer.data())).empty())
                break;
        } else if (!file.Write(buffer.data(), static_cast<size_t>(chunk))) {
            break;
        }
        remaining -= chunk;
        if (ShouldStop()) {
            failure = kStopped;
            break;
        }
    }
    source->close();
    if (pZlib && pZlib->Failed() && failure != kStopped && file.Error() == 0) {
        file.Discard();
        m_pCurrent->bPadded = false;
        m_nCurrentPadding = 0;
        return WritePbm(str, width, height, bInvert, true);
    }
    if (bPng && failure.empty() && file.Error() == 0)
        failure = FinishPng(file, png);
    FinishFile(file, failure.empty(), failure);
}

std::string ImageOutputDev::ReadJbig2(Stream* str, Jbig2Input& input) {
    Stream* encoded = str->getNextStream();
    if (str->getKind() != strJBIG2 || !encoded || m_pCurrent->bInline)
        return "";
    const int64_t maxBytes = m_limits.maxJbig2DecoderBytes;
    input.bComplete = ReadStreamData(encoded, maxBytes, input.data);
    Object globals = Jbig2GlobalsOf(str);
    if (globals.isStream())
        input.bComplete =
            ReadStreamData(globals.getStream(), maxBytes, input.globals) && input.bComplete;
    const uint64_t pixels = Jbig2Decoder::DeclaredPixels(
        input.data.data(), input.data.size(), input.globals.data(), input.globals.size());
    return pixels > static_cast<uint64_t>(std::max<int64_t>(m_limits.maxJbig2Pixels, 0))
               ? kJbig2TooLarge
               : "";
}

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

void ImageOutputDev::WritePpm(Stream* str, int width, int height, GfxImageColorMap* colorMap,
                              bool bEngineFlate) {
    if (m_bListOnly) {
        EndImage(false, "");
        return;
    }
    const int comps = colorMap->getNumPixelComps();
    const int bits = colorMap->getBits();
    // Samples per pixel in the rows; only the first comps are colour.
    const int samples = str->getKind() == strJPX ? JpxSamplesPerPixel(str, comps) : comps;
    const bool bPng = m_nPngLevel >= 0;
    std::string refusal;
    if (IsOversized(width, height))
        refusal = kTooManyPixels;
    else if (static_cast<int64_t>(width) * samples * (bits > 8 ? 2 : 1) > m_limits.maxRowBytes)
        refusal = kRowsTooLong; // refused before the pixel reader allocates its row
    else if (bPng && static_cast<int64_t>(width) * 3 > m_limits.maxRowBytes)
        refusal = kRowsTooLong; // a PNG row is encoded whole
    else if (!bPng && m_limits.maxFileBytes >= 0 &&
             static_cast<int64_t>(width) * height * 3 > m_limits.maxFileBytes)
        refusal = kFileTooLarge;
    Jbig2Input jbig2;
    if (refusal.empty())
        refusal = ReadJbig2(str, jbig2); // JBIG2 data of more than one bit per pixel
    if (!refusal.empty())
        return Refuse(refusal);
    ImageFile file;
    if (!OpenFile(file))
        return;
    PngEncoder& png = Png();
    std::string failure = StartFile(file, png, width, height, false);
    // Flate data is inflated by ISA-L; should it fail, the engine's decoder writes it again.
    std::unique_ptr<pdfobjects::CZlibFlateStream> pZlib;
    if (!bEngineFlate)
        pZlib = pdfobjects::CZlibFlateStream::Create(str);
    EndNotingStream data(pZlib ? pZlib.get() : str);
    ImageStream pixels(&data, width, samples, bits);
    pixels.reset();
    RowConverter converter(colorMap);
    // The output buffer covers a slice of a row, so memory stays bounded for any declared width;
    // PNG rows are encoded whole (their width is bounded above).
    const int slice = std::max(1, std::min(width, kChunkPixels));
    std::vector<unsigned char> rgb(static_cast<size_t>(bPng ? std::max(width, 1) : slice) * 3);
    std::vector<unsigned char> colour(samples != comps ? static_cast<size_t>(slice) * comps : 0);
    const int64_t rowOutBytes = static_cast<int64_t>(width) * 3;
    for (int y = 0; y < height && file.Error() == 0 && failure.empty(); ++y) {
        unsigned char* row = pixels.getLine();
        if (pZlib && pZlib->Failed())
            break;
        if (!row) {
            // The pixel reader could not hold one row (its size overflows): nothing to write.
            failure = kRowsTooLong;
            break;
        }
        if (data.HasEnded() && !m_pCurrent->bPadded) {
            // From this row on the rows are padding; refuse when that is too much.
            m_pCurrent->bPadded = true;
            if (!(failure = CheckPadding((height - y) * rowOutBytes)).empty())
                break;
        }
        for (int x = 0; x < width; x += slice) {
            const int count = std::min(slice, width - x);
            unsigned char* in = row + static_cast<size_t>(x) * samples;
            if (samples != comps) {
                // Drops the samples after the colour (opacity).
                for (int i = 0; i < count; ++i)
                    std::memcpy(&colour[static_cast<size_t>(i) * comps],
                                in + static_cast<size_t>(i) * samples, static_cast<size_t>(comps));
                in = colour.data();
            }
            unsigned char* out = bPng ? rgb.data() + static_cast<size_t>(x) * 3 : rgb.data();
            converter.Convert(in, out, count);
            if (!bPng && !file.Write(out, static_cast<size_t>(count) * 3))
                break;
        }
        if (bPng && !(failure = WritePngRow(file, png, rgb.data())).empty())
            break;
        if (ShouldStop()) {
            failure = kStopped;
            break;
        }
    }
    if (pZlib) {
        pZlib->close();
        if (pZlib->Failed() && failure != kStopped && file.Error() == 0) {
            file.Discard();
            m_pCurrent->bPadded = false;
        m_nCurrentPadding = 0;
            return WritePpm(str, width, height, colorMap, true);
        }
    }
    if (bPng && failure.empty() && file.Error() == 0)
        failure = FinishPng(file, png);
    FinishFile(file, failure.empty(), failure);
}
