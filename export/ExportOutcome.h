#pragma once
// What the export of one document did: its pages, every image it handed over and what became of
// it, and the document's own failure. Plain data filled by ExportDocumentImages; copyable.
#include "FolderFailure.h"
#include "ImagePlacement.h"

#include <cstdint>
#include <string>
#include <vector>

// Why a whole document failed or stopped early.
enum class DocumentFailure {
    None,
    CannotOpen,       // the path cannot be opened as a file (missing, unreadable, a folder)
    Damaged,          // not a PDF, or damaged beyond repair
    NeedsPassword,    // encrypted, and no password (or a wrong one) was given
    EngineNotStarted, // the PDF engine could not be initialised
    OutputFull,       // the output's file system, quota or file size limit is full
    Aborted,          // stopped on request (Abort, closing the dialog, a signal)
    TimeLimit,        // stopped by the document's time limit
    BadPageRange,     // the pages asked for are not in the document
    ProcessEnded,     // its export process was ended before the document (a crash, a
                      // signal); failureText says how
    MemoryLimit,      // its export process went over the memory limit and was ended
    OutputFolder,     // its folder below the chosen output folder cannot be used (another
                      // user's link on the way, or it cannot be opened)
    EngineCrash,      // the PDF engine crashed in its export process (SIGSEGV, SIGBUS, SIGABRT,
                      // SIGILL or SIGFPE); failureText says by which signal
};

// The reason codes: one fixed word per kind of failure, the "reason_code" of --json. They are
// part of the tool's interface (README, man page): never renamed, only added to.
constexpr char kReasonCannotOpen[] = "cannot_open";       // the input cannot be opened or read
constexpr char kReasonDamaged[] = "damaged";              // not a PDF, or damaged beyond repair
constexpr char kReasonNeedsPassword[] = "needs_password"; // encrypted, no password given
constexpr char kReasonWrongPassword[] = "wrong_password"; // the password given does not open it
constexpr char kReasonOutputFull[] = "output_full";       // file system, quota or size limit full
constexpr char kReasonTimeLimit[] = "time_limit";         // --timeout reached
constexpr char kReasonBadPageRange[] = "bad_page_range";  // --pages asks for missing pages
constexpr char kReasonInterrupted[] = "interrupted";      // stopped by SIGINT or SIGTERM
constexpr char kReasonEngine[] = "engine";                // the PDF engine could not start
constexpr char kReasonProcessEnded[] = "process_ended";   // its export process ended early
constexpr char kReasonOutOfMemory[] = "out_of_memory";    // ... over the memory limit
constexpr char kReasonEngineCrash[] = "engine_crash";     // the PDF engine crashed on it
constexpr char kReasonImagesFailed[] = "images_failed";   // image files not written (other why)
constexpr char kReasonPagesFailed[] = "pages_failed";     // pages failed; the rest was exported
constexpr char kReasonPageErrors[] = "page_errors";       // pages drawn past engine errors
constexpr char kReasonDamagedInPart[] = "damaged_in_part"; // damaged; its images came out
constexpr char kReasonNoPdfFiles[] = "no_pdf_files";      // a folder input holds no PDF file
constexpr char kReasonCannotWrite[] = "cannot_write";     // its output folder cannot be made
constexpr char kReasonForeignLink[] = "foreign_link";     // its sub folder is another user's link

// The words of each failure, in one table (FailureWords, a switch without default, so that a new
// failure is named here first): its reason code (NeedsPassword and OutputFolder have a second
// one, kReasonWrongPassword and kReasonForeignLink, by the outcome's detail), the few words of a
// dialog row ("Failed: WORDS"), the sentence that opens its full account, and whether its
// failureText says more than that sentence (the others only repeat it: "aborted").
struct DocumentFailureWords {
    const char* reasonCode;
    const char* shortReason;
    const char* sentence;
    bool bTextSaysMore;
};
// All "" (and false) for None.
DocumentFailureWords FailureWords(DocumentFailure failure);

// What an image's file is: JPEG data as stored, 1-bit PBM, 8-bit RGB PPM, or PNG in place of
// PBM or PPM when PNG output is asked for (same pixels: 1-bit grey or 8-bit RGB), or with the
// alpha of its mask (ImageRecord::mask); with native encodings asked for, JPEG 2000 data as
// stored (a JP2 file, or a bare code stream) and CCITT fax data as a TIFF file.
enum class ImageKind { Jpeg, Pbm, Ppm, Png, Jp2, J2k, Tif };
constexpr int kImageKinds = 7;

// File extension of kind: "jpg", "pbm", "ppm", "png", "jp2", "j2k" or "tif".
const char* ImageKindExtension(ImageKind kind);
// The file of image number (from 0) of root: ROOT-NNN.ext, at least three digits.
std::string ImageFileName(const std::string& root, int number, ImageKind kind);

// The mask that became an image's alpha channel (PNG with alpha, when asked for).
enum class ImageMask {
    None,
    SoftMask,       // its /SMask image
    SoftMaskInData, // the opacity channel of its JPEG 2000 data (/SMaskInData)
    StencilMask,    // an image mask as its /Mask
    ColourKey,      // the colour ranges of its /Mask array
};
// "" for None, else "smask", "smask-in-data", "mask" or "color-key".
const char* ImageMaskName(ImageMask mask);

// One image the engine handed over, in export order.
struct ImageRecord {
    int page = 0;           // page number, from 1
    int number = 0;         // the NNN of its file name
    std::string file;       // the file name formed: root-NNN.ext (written or not)
    ImageKind kind = ImageKind::Ppm;
    int width = 0;
    int height = 0;
    std::string colorSpace; // e.g. "DeviceRGB", "Indexed"; empty for a stencil mask
    int bitsPerComponent = 0;
    std::string filters;    // the stream's filters in order, comma-separated; empty when none
    int64_t storedSize = -1; // bytes of the stream's data as stored; -1 when not known
    bool bInline = false;
    bool bStencilMask = false;
    bool bAnnotation = false; // drawn by an annotation's appearance
    bool bWritten = false;    // complete under its final name
    int64_t bytes = 0;        // size of the file written
    bool bPadded = false;     // its data ended early and was padded to the declared size
    std::string failure;      // why it was not written; empty when written (or only listed)
    std::string warning;      // the engine's first error text while decoding it; empty if none
    bool bSecondDecoder = false; // JBIG2 data the engine reported an error on (see warning),
                                 // decoded without error by the second JBIG2 decoder, whose
                                 // bitmap is the one written
    // A later draw of an image object already handed over, when only distinct images are
    // written: nothing is written for it; number, file and kind are those of its first draw.
    bool bRepeat = false;
    // The image object's number and generation in the document; -1 for an inline image, which
    // is no object.
    int objectNumber = -1;
    int generation = -1;
    std::string sha256; // the written file's SHA-256 in hex, when asked for; empty otherwise
    // Found in a damaged document among the image objects that no drawn page reached, and
    // written after the drawn ones (page is then 0).
    bool bRescued = false;
    ImageMask mask = ImageMask::None; // the mask written as its alpha channel
    // Where the page shows it (the draw's own, for a repeat too); not known for a rescued image.
    ImagePlacement placement;
    // Why no file was meant for it ("small": under --min-size); empty otherwise. A skipped image
    // takes no number (number -1, file empty) and is no failure.
    std::string skipped;
};

struct PageFailure {
    int page = 0;
    std::string reason;
};

struct ExportOutcome {
    DocumentFailure failure = DocumentFailure::None;
    std::string failureText;  // the engine's or the system's text for failure
    std::string failureDetail; // the system's reason behind it, when known ("Permission denied")
    FolderFailure folderFailure = FolderFailure::None; // with OutputFolder: what was wrong
    int pageCount = 0;        // pages the document declares
    int pagesDrawn = 0;       // pages drawn to their end
    std::vector<PageFailure> failedPages;
    // Pages drawn to their end while the engine reported errors in them (an operator with bad
    // operands skipped, a resource it could not resolve): the page and the engine's first text.
    std::vector<PageFailure> pageErrors;
    int written[kImageKinds] = {}; // files written, by ImageKind
    int listed[kImageKinds] = {};  // images listed (nothing written), by ImageKind
    int imageCount = 0;         // images handed over (written, failed or listed), repeats aside
    int repeatedDraws = 0;      // later draws of images already handed over (distinct images)
    int failedImages = 0;       // images not written, for whatever reason
    int refusedByLimit = 0;     // of those, refused by a size or count limit
    int paddedImages = 0;
    int warnedImages = 0;       // images during whose decoding the engine reported an error
    int secondDecoderImages = 0; // of those, written from the second JBIG2 decoder's bitmap
    std::string firstFailedFile;   // the first image file not written, and why
    std::string firstFailedReason;
    int suppressedErrors = 0;   // engine error lines not printed (over the per-document cap)
    int64_t bytesWritten = 0;   // the sizes of the files written, summed
    double elapsedSeconds = 0;  // how long the export took, as measured by whoever ran it
    std::vector<ImageRecord> images; // filled only when ExportOptions::bRecordImages
    // Why the document could not be read whole: no trailer, or a page tree that yields no page
    // or fewer pages than it declares; "" when it could. Its images may still be rescued.
    std::string damage;
    bool bRepaired = false;  // the engine rebuilt its cross-reference table (a warning only)
    int rescuedImages = 0;   // images rescued from a damaged document (written, or listed)
    int skippedSmall = 0;    // images left out by the minimum size (ExportOptions::minWidth)

    int WrittenCount() const {
        int count = 0;
        for (int k = 0; k < kImageKinds; ++k)
            count += written[k];
        return count;
    }
    // True when nothing went wrong: no document failure or damage, no failed page or image, no
    // page drawn with engine errors.
    bool IsClean() const {
        return failure == DocumentFailure::None && damage.empty() && failedPages.empty() &&
               pageErrors.empty() && failedImages == 0;
    }
    // Adds what an image's record tells to the counts, as the device counts as it goes: for an
    // outcome made again from records (a worker's reports, a cut document's shares).
    void CountImage(const ImageRecord& record);
};
