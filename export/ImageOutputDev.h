#pragma once
// The output device of an export: draws nothing and writes every image the engine hands it as
// <root>-NNN.jpg (JPEG data as stored), .pbm (stencil masks, 1-bit single-component images) or
// .ppm (everything else, as 8-bit RGB); or .png in place of .pbm and .ppm when asked, and, when
// asked, .png with alpha for an image drawn with a mask (the mask then no file of its own), and
// JPEG 2000 data as stored (.jp2, .j2k) and fax data as .tif where NativeEncoding.h's rule
// allows, CMYK JPEGs as stored where NativeJpeg.h's rule allows and 8-bit ICC-based grey or RGB
// images as a PNG of their samples with their profile. Each file appears under its name only
// when complete. Every record says where the page shows the image (ImagePlacement.h).
// Used by one thread; lives for one document.
#include "ExportLimits.h"
#include "ExportOutcome.h"
#include "ImageEncoder.h"
#include "ImagePlacement.h"

#include <OutputDev.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

class ContentCheck;
class DrawCap;
class CFileSink;
class CFileKeeper;
class ImageFile;
struct FileResult;
class CCoreTokens;
class PngEncoder;
namespace pdfobjects {
class CBufferedFileStream;
class CErrorChannel;
class CInflateWitness;
class CZlibFlateStream;
}

class ImageOutputDev : public OutputDev {
public:
    // root: path prefix of the files (copied); limits are copied. errors: where the device's
    // diagnostics go and where the engine's errors during an image are found; outlives the device.
    ImageOutputDev(const char* root, const ExportLimits& limits,
                   pdfobjects::CErrorChannel& errors);
    ~ImageOutputDev() override;
    ImageOutputDev(const ImageOutputDev&) = delete;
    ImageOutputDev& operator=(const ImageOutputDev&) = delete;

    // Counts and reasons go to outcome (kept by the caller, outliving the device); each image
    // is also recorded when bRecord; nothing is written when bListOnly. shouldStop is asked
    // between rows and before each image; true stops the image in progress (removed).
    // Call before the first page is drawn.
    void Attach(ExportOutcome& outcome, bool bRecord, bool bListOnly,
                std::function<bool()> shouldStop);
    // Hands each image's record to onImage as the image ends (written, not written, listed, or
    // a repeat), in place of keeping it in the outcome: memory then stays bounded whatever the
    // number of images. The records are complete when recording, else they name the page,
    // number, file and kind and what became of the file.
    void SetImageSink(std::function<void(const ImageRecord&)> onImage);
    // pngLevel 0-9: PNG files (that compression level) in place of PBM and PPM; -1: PBM and PPM.
    // bUnique: an image object drawn again is recorded (when recording) but not written again.
    // bNative: JPEG 2000 and fax data in their standard files where NativeEncoding.h's rule allows.
    void SetOutput(int pngLevel, bool bUnique, bool bNative = false);
    // cores: what the PNG encoder's helper threads may borrow (ExportOptions::cores; borrowed,
    // outlives the device); null: PNG rows are deflated on the drawing thread alone.
    void SetDeflateCores(CCoreTokens* cores);
    // bAlpha: an image drawn with a soft mask (or the opacity in its JPEG 2000 data), an image
    // mask or colour-key ranges is written as one PNG with alpha (ExportOptions::bAlpha).
    void SetAlpha(bool bAlpha) { m_bAlpha = bAlpha; }
    // Images narrower than minWidth or lower than minHeight samples get no file and no number:
    // they are recorded as skipped ("small") and counted in ExportOutcome::skippedSmall.
    void SetMinSize(int minWidth, int minHeight) {
        m_nMinWidth = minWidth;
        m_nMinHeight = minHeight;
    }
    // The file name of an image from its title, page, number and object (ImageName.h); the
    // default names ROOT-NNN.ext.
    void SetNamePattern(const std::string& pattern) { m_strNamePattern = pattern; }
    // folderFd >= 0: files are created in that open folder (the caller keeps it open while pages
    // are drawn), named after root's last component; -1 (the default): in root's folder by path.
    void SetFolder(int folderFd) { m_nFolderFd = folderFd; }
    // sink: where the files' bytes go (borrowed, outlives the device); null (the default):
    // straight to the system.
    void SetFileSink(CFileSink* sink) { m_pFileSink = sink; }
    // keeper: offered each complete file unnamed in place of its naming (borrowed, outlives the
    // device); null (the default): files are named as they end.
    void SetFileKeeper(CFileKeeper* keeper) { m_pFileKeeper = keeper; }
    // witness: told what each Flate stream read through ISA-L inflated (borrowed, outlives the
    // device); may be null (the default).
    void SetInflateWitness(pdfobjects::CInflateWitness* witness) { m_pInflateWitness = witness; }
    // The page whose images follow (from 1); annotations' images follow SetInAnnotations().
    void SetPage(int page);
    void SetInAnnotations() { m_bInAnnotations = true; }
    // Image draws of the page's content so far (since SetPage, annotations aside), and a count
    // of the next draws to pass over unseen: a page drawn again past a damaged operator hands
    // over again the images that came before it.
    int ContentDraws() const { return m_nContentDraws; }
    void SkipDraws(int count) { m_nSkipDraws = count; }
    // The images that follow are rescued from a damaged document (recorded as such, page 0).
    void SetRescuing() {
        m_bRescuing = true;
        m_nPage = 0;
    }
    // The image objects (number, generation) handed to the device so far, inline images aside.
    const std::set<std::pair<int, int>>& DrawnObjects() const { return m_drawnObjects; }
    // Set once the output cannot take more files (disk full, quota, file size limit): the
    // document must stop. Its system error text is in StopText().
    bool IsOutputFull() const { return m_bOutputFull; }
    const std::string& StopText() const { return m_strStopText; }

    // Measures what the page decodes as content (ContentCheck) before the engine draws it; a
    // page beyond the bounds is not drawn: IsPageRefused() until the next page, PageRefusal()
    // saying why.
    bool checkPageSlice(Page* page, double hDPI, double vDPI, int rotate, bool useMediaBox,
                        bool crop, int sliceX, int sliceY, int sliceW, int sliceH, bool printing,
                        bool (*abortCheckCbk)(void* data) = nullptr,
                        void* abortCheckCbkData = nullptr,
                        bool (*annotDisplayDecideCbk)(Annot* annot, void* user_data) = nullptr,
                        void* annotDisplayDecideCbkData = nullptr) override;
    bool IsPageRefused() const { return m_bPageRefused; }
    const std::string& PageRefusal() const { return m_strPageRefusal; }

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    // Type 3 glyph procedures are not run, so images inside glyphs never reach the device.
    bool interpretType3Chars() override { return false; }

    // A tiling pattern's cell is drawn once per fill, not once per tile: a tiny step would
    // otherwise repeat its images millions of times.
    bool useTilingPatternFill() override { return true; }
    bool tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* cat, GfxTilingPattern* tPat,
                           const double* mat, int x0, int y0, int x1, int y1, double xStep,
                           double yStep) override;
    // Once no more images are taken (limit reached, output full, stopped), forms are no longer
    // interpreted, so that forms drawing forms cannot multiply the work: the engine hands them to
    // drawForm, which the device leaves as the engine's own, drawing nothing. The stop is asked
    // here for each form: the engine's own abort check is reset by every nested form it runs.
    bool useDrawForm() override { return m_bLimitReached || m_bOutputFull || ShouldStop(); }

    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                       bool invert, bool interpolate, bool inlineImg) override;
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                   bool inlineImg) override;
    // Without alpha, these draw the image alone, as the engine's default does.
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                         int maskWidth, int maskHeight, bool maskInvert,
                         bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                             int maskWidth, int maskHeight, GfxImageColorMap* maskColorMap,
                             bool maskInterpolate) override;

private:
    // Notes where the draw in hand places its width x height image (ImagePlacement.h).
    void NotePlacement(GfxState* state, int width, int height);
    // With a minimum size: true (the draw recorded as skipped) when the image is smaller.
    bool IsSkipped(Object* ref, bool bInline, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool bMask);
    // The image being handled: its record, kept in the outcome when recording.
    ImageRecord& BeginImage(ImageKind kind, Stream* str, int width, int height,
                            GfxImageColorMap* colorMap, bool bInline, bool bMask,
                            ImageMask mask = ImageMask::None);
    // Ends the current image: written, or not written for reason (refused by a limit when
    // bLimit); the engine's error text during it becomes its warning.
    void EndImage(bool bWritten, const std::string& reason, bool bLimit = false);
    // Counts what became of record's file in the outcome.
    void CountImage(ImageRecord& record, bool bWritten, const std::string& reason, bool bLimit);
    // Why an image's file is not written, besides a failure of the file itself (reported with
    // the system's text).
    enum class Refusal {
        None,
        TooManyPixels,   // 2^32 pixels or more declared
        EndsEarly,       // its padding would exceed the image's padding limit
        RowsTooLong,     // a row the reader or the encoder holds whole exceeds the row limit
        FileTooLarge,    // the file would exceed the size limit
        Stopped,         // stopped on request while written
        InputEndedEarly, // the input file shrank under the reader
        Jbig2TooLarge,   // its JBIG2 segments declare more pixels than the limit
        DocumentPadding, // the document's padding would exceed its limit
        MaskTooLarge,    // its mask, held whole, would exceed the mask limit
        Encoder,         // the encoder's own failure (its text in m_strEncoderFailure)
    };
    // The image in hand as it is read.
    struct Picture {
        Stream* str;
        int width;
        int height;
        GfxImageColorMap* colorMap; // null for a stencil mask
        bool bInvert;               // bilevel data with 0 for black
    };
    // The record's text for refusal; "" for None.
    const char* RefusalText(Refusal refusal) const;
    // Ends the current image unwritten, refused by a limit (reported).
    void Refuse(Refusal refusal);
    // False, reporting the limit when first met, once no more images are taken.
    bool TakeImage();
    // With distinct images only: true (the draw recorded as a repeat) when ref's image was
    // handed over before; else notes ref as the object whose first draw BeginImage records.
    bool IsRepeat(Object* ref, bool bInline);
    // True when this draw of ref's image object is past the draws' bound on the page (see
    // IsOverDrawCap): checked before the minimum size and repeats, so a capped draw gets no
    // record, number or file. Notes ref as the current object.
    bool IsCapped(Object* ref, bool bInline);
    // True (reported once a page) when the current image object's draws on the page are past
    // the limit's bound (DrawCap): the draw is not written.
    bool IsOverDrawCap();
    // Opens the current image's file; false (reported, counted) on failure.
    bool OpenFile(ImageFile& file);
    // Ends the current image with file: committed when nothing failed, else the failure (or the
    // file's own) is reported.
    void FinishFile(ImageFile& file, Refusal failure);
    // After the encoder returned false: None when the file failed (its error tells), else
    // Encoder with the encoder's text kept.
    Refusal EncoderFailure(const ImageFile& file, const ImageEncoder& encoder);
    // True when the file has grown past the size limit.
    bool IsOverFileSize(const ImageFile& file) const;
    // A write failed with error: reported by FinishFile; a full output stops the document.
    void NoteWriteError(const FileResult& result);
    bool ShouldStop();

    // Every image's file is written by one of the two below, through the encoder that the
    // current record's kind and the input pick (MakeImageEncoder).
    // With native encodings asked for: when the image's stored data goes into a standard file
    // (ChooseNativeData), begins the image as that kind and writes it; false otherwise.
    bool WroteNative(Stream* str, int width, int height, GfxImageColorMap* colorMap,
                     bool bInline);
    // With native encodings: an 8-bit ICC-based grey or RGB image begun and written as a PNG of
    // its stored samples with its profile (IccProfile.h); false for any other image.
    bool WroteIccSamples(Stream* str, int width, int height, GfxImageColorMap* colorMap);
    // The samples of picture as stored, rows of input (Grey8 or Rgb8), into a PNG with profile.
    void WriteSamples(const Picture& picture, ImageEncoder::Input input,
                      std::vector<unsigned char>& profile);
    // With native encodings: whether a CMYK (or YCCK) JPEG keeps its data (NativeJpeg.h's rule).
    bool KeepsStoredCmyk(Stream* str, GfxImageColorMap* colorMap);
    // The bytes beneath the last filter, as stored (JPEG, JPEG 2000 or fax data).
    void WriteStored(Stream* str, int width, int height);
    // The decoded pixels as input. The limits are checked first (CheckLimits). Flate data goes
    // through ISA-L unless bEngineFlate; where ISA-L fails, the image is written again from its
    // start with bEngineFlate.
    void WritePixels(const Picture& picture, ImageEncoder::Input input, bool bEngineFlate = false);
    // The limits on the image and on what the encoder holds and writes; samples: per pixel in
    // the pixel reader's rows.
    Refusal CheckLimits(const Picture& picture, const ImageEncoder& encoder, int samples);
    // The bilevel rows from data (padded when it ends early), handed to the encoder.
    Refusal ReadBilevel(Stream* data, pdfobjects::CZlibFlateStream* pZlib, ImageFile& file,
                        ImageEncoder& encoder, const Picture& picture);
    // The colour rows read from source through the colour map as 8-bit RGB, to the encoder.
    Refusal ReadColour(Stream* source, pdfobjects::CZlibFlateStream* pZlib, ImageFile& file,
                       ImageEncoder& encoder, const Picture& picture, int samples);
    // The mask that becomes an image's alpha channel.
    struct MaskSource {
        ImageMask kind = ImageMask::None;
        Stream* str = nullptr; // SoftMask, StencilMask: the mask's image data
        int width = 0;
        int height = 0;
        GfxImageColorMap* colorMap = nullptr; // SoftMask: samples to opacity (its Decode applied)
        bool bInvert = false;                 // StencilMask: 1 paints (its Decode is [1 0])
        const int* ranges = nullptr; // ColourKey: minimum and maximum of each colour component
    };
    // An image drawn with a mask of its own (not inline), unless it is a repeat or no more images
    // are taken: written with the mask as its alpha channel.
    void DrawMasked(Object* ref, const Picture& picture, const MaskSource& mask);
    // Begins and writes an image whose mask becomes its alpha channel.
    void DrawWithAlpha(const Picture& picture, bool bInline, const MaskSource& mask);
    // As WritePixels, to a PNG with alpha: grey and alpha for a 1-bit single-component image
    // (the export writes those grey), else RGBA.
    void WriteWithAlpha(const Picture& picture, const MaskSource& mask, bool bEngineFlate = false);
    // The opacity of the mask's samples, resampled to width x height by nearest sample: the mask
    // sample under each pixel's centre. Only the distinct rows are kept, in order. Rows beyond
    // the end of the mask's data are opaque (the image is then recorded as padded).
    Refusal ReadMask(const MaskSource& mask, int width, int height,
                     std::vector<unsigned char>& rows);
    // The colour rows read as ReadColour does, with the alpha of mask (maskRows from ReadMask).
    Refusal ReadColourWithAlpha(Stream* source, pdfobjects::CZlibFlateStream* pZlib,
                                ImageFile& file, ImageEncoder& encoder, const Picture& picture,
                                int samples, const MaskSource& mask,
                                const std::vector<unsigned char>& maskRows);
    // The raw data of a JBIG2 image and of its JBIG2Globals, read before the engine decodes it.
    struct Jbig2Input {
        bool bComplete = false; // all of it, within the second decoder's cap
        std::vector<unsigned char> data;
        std::vector<unsigned char> globals;
    };
    // For a JBIG2 image that is not inline (its data is the content stream's), reads input;
    // refuses it when its segments declare more pixels than the limit.
    Refusal ReadJbig2(Stream* str, Jbig2Input& input);
    // After the engine reported an error while decoding the JBIG2 data in input (its bitmap then
    // often comes out blank): that data decoded again by the second decoder, as bytes that the
    // engine's filter would hand over; null when there was no error, input is not complete, or
    // the second decoder failed too.
    std::unique_ptr<Stream> DecodeJbig2Again(const Jbig2Input& input);

    // Refuses padding that would take the document's padding past its bound.
    Refusal CheckPadding(int64_t padding);
    // Ends a file of decoded rows: true when the inflater failed and the image must be written again
    // through the engine's decoder (the file discarded); else the encoder is finished and the file
    // committed, or refused for failure.
    bool EndPixels(ImageFile& file, ImageEncoder& encoder, const Picture& picture,
                   const pdfobjects::CZlibFlateStream* pZlib, Refusal failure);
    // Checks a row just read from the pixel reader: row becomes null when the inflater failed (the
    // engine's decoder then writes the image again); a row the reader could not hold, or padding
    // beyond the bounds once the data has ended (bEnded: paddingBytes from this row on), is refused.
    Refusal CheckRow(unsigned char*& row, bool bEnded, const pdfobjects::CZlibFlateStream* pZlib,
                     int64_t paddingBytes);

    std::string m_strRoot;
    int m_nFolderFd = -1;
    CFileSink* m_pFileSink = nullptr;
    CFileKeeper* m_pFileKeeper = nullptr;
    pdfobjects::CInflateWitness* m_pInflateWitness = nullptr;
    ExportLimits m_limits;
    pdfobjects::CErrorChannel& m_errors;
    int m_nImage = 0;
    bool m_bLimitReached = false;
    bool m_bOutputFull = false;
    bool m_bStopped = false;
    std::string m_strStopText;

    ExportOutcome* m_pOutcome = nullptr; // set by Attach
    bool m_bRecord = false;
    bool m_bListOnly = false;
    std::function<bool()> m_shouldStop;
    int m_nPage = 0;
    bool m_bInAnnotations = false;
    int m_nContentDraws = 0;
    int m_nSkipDraws = 0;
    ImageRecord m_current; // the image in hand when not recording
    // The file data beneath the image in hand, when it is read from the input file.
    pdfobjects::CBufferedFileStream* m_pInput = nullptr;
    ImageRecord* m_pCurrent = &m_current;
    std::vector<unsigned char> m_copyBuffer; // reused by every JPEG copy
    int m_nPngLevel = -1;
    std::unique_ptr<PngEncoder> m_pPng; // made at the first PNG, kept with its buffers
    std::string m_strEncoderFailure;    // the text of Refusal::Encoder
    bool m_bUnique = false;
    bool m_bAlpha = false;
    bool m_bNative = false;
    std::function<void(const ImageRecord&)> m_onImage;
    // First draws of image objects (number, generation) and their records as begun.
    std::map<std::pair<int, int>, ImageRecord> m_firstDraws;
    std::pair<int, int> m_pendingFirstDraw; // the object whose first draw BeginImage records
    std::pair<int, int> m_currentObject{-1, -1}; // the object of the image drawn; -1 inline
    bool m_bPendingFirstDraw = false;
    std::unique_ptr<ContentCheck> m_pContentCheck; // made at the first page
    std::unique_ptr<DrawCap> m_pDrawCap;           // made at the first image object
    bool m_bPageRefused = false;
    std::string m_strPageRefusal;
    int64_t m_nDocumentPadding = 0; // padding of the images written so far
    int64_t m_nCurrentPadding = 0;  // padding of the image in hand
    bool m_bRescuing = false;
    std::set<std::pair<int, int>> m_drawnObjects;
    ImagePlacement m_placement; // of the draw in hand
    int m_nMinWidth = 0;
    int m_nMinHeight = 0;
    std::string m_strNamePattern;
};
