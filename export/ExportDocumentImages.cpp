#include "ExportDocumentImages.h"

#include "CEngineStarter.h"
#include "CExportProgress.h"
#include "CPdfEngineScope.h"
#include "ImageFile.h"
#include "ImageOutputDev.h"
#include "OutputFolder.h"
#include "PageDrawing.h"

#include <CDocumentRescue.h>
#include <CPage.h>
#include <CPdf.h>
#include <CErrorChannel.h>
#include <PdfExceptions.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

namespace {

// A write to a closed pipe or past the file size limit must fail with an error the export
// reports, not end the process.
void IgnoreWriteSignals() {
    static std::once_flag once;
    // Signal dispositions belong to the whole process: setting them once covers later exports and
    // does not overwrite a handler the host installs afterwards.
    std::call_once(once, [] {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
    });
}

// The pages to draw, in order; a range that runs past the last page ends there. False when a
// range starts outside 1..pageCount.
bool ResolvePages(const std::vector<PageRange>& ranges, int pageCount, std::vector<int>& pages,
                  std::string& problem) {
    if (ranges.empty()) {
        for (int n = 1; n <= pageCount; ++n)
            pages.push_back(n);
        return true;
    }
    std::vector<bool> wanted(static_cast<size_t>(pageCount) + 1, false);
    for (const PageRange& range : ranges) {
        const int last = range.last == 0 ? pageCount : std::min(range.last, pageCount);
        if (range.first < 1 || range.first > pageCount || last < range.first) {
            problem = "pages " + std::to_string(range.first) +
                      (range.last == 0 ? "-" : "-" + std::to_string(range.last)) +
                      " are not in the document (it has " + std::to_string(pageCount) +
                      (pageCount == 1 ? " page)" : " pages)");
            return false;
        }
        for (int n = range.first; n <= last; ++n)
            wanted[static_cast<size_t>(n)] = true;
    }
    for (int n = 1; n <= pageCount; ++n)
        if (wanted[static_cast<size_t>(n)])
            pages.push_back(n);
    return true;
}

// Part share of pages cut into shares contiguous parts, the first parts one page longer when
// the pages do not divide evenly.
std::vector<int> SharePages(const std::vector<int>& pages, int share, int shares) {
    if (share < 0 || share >= shares)
        return {};
    const size_t count = pages.size(), n = static_cast<size_t>(shares);
    const size_t k = static_cast<size_t>(share), base = count / n, extra = count % n;
    const size_t first = k * base + std::min(k, extra);
    const size_t length = base + (k < extra ? 1 : 0);
    return std::vector<int>(pages.begin() + static_cast<std::ptrdiff_t>(first),
                            pages.begin() + static_cast<std::ptrdiff_t>(first + length));
}

// Latches the first reason to stop. It keeps references, so options and dev must outlive it, and
// it has to be shared by reference: a copy would latch a reason of its own.
class StopCheck {
public:
    StopCheck(const ExportOptions& options, const ImageOutputDev& dev) : m_options(options), m_dev(dev) {
        // Time runs from construction, before the document is opened, so parsing counts against
        // the limit. The cast is needed because a time point in fractional seconds does not
        // convert implicitly to the clock's own.
        if (options.timeLimitSeconds > 0)
            m_deadline = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(options.timeLimitSeconds));
    }
    // True once the document must stop; the first reason stays.
    bool operator()() {
        if (m_reason != DocumentFailure::None)
            return true;
        // When several reasons hold at the same check, a full output wins over a requested stop,
        // and that over the time limit.
        if (m_dev.IsOutputFull())
            m_reason = DocumentFailure::OutputFull;
        else if (m_options.progress && m_options.progress->ShouldStop())
            m_reason = DocumentFailure::Aborted;
        else if (m_options.timeLimitSeconds > 0 && std::chrono::steady_clock::now() >= m_deadline)
            m_reason = DocumentFailure::TimeLimit;
        return m_reason != DocumentFailure::None;
    }
    DocumentFailure Reason() const { return m_reason; }

private:
    const ExportOptions& m_options;
    const ImageOutputDev& m_dev;
    // Set only for a positive time limit; the check tests the limit before it compares this.
    std::chrono::steady_clock::time_point m_deadline;
    DocumentFailure m_reason = DocumentFailure::None;
};

// Opens the folder of root once, from options.fenceFolder when root lies below it. False with
// the document's failure set when the fenced folder cannot be used; an unfenced folder that
// cannot be opened leaves the files to fail one by one, by path.
bool OpenRootFolder(const std::string& root, const ExportOptions& options, COutputFolder& folder,
                    ExportOutcome& outcome) {
    const size_t slash = root.rfind('/');
    const std::string rootFolder =
        slash == std::string::npos ? "." : slash == 0 ? "/" : root.substr(0, slash);
    bool bFenced = false;
    if (folder.OpenFolderOfRoot(root, options.fenceFolder, &bFenced) || !bFenced)
        return true;
    outcome.failure = DocumentFailure::OutputFolder;
    outcome.folderFailure = folder.Failure();
    outcome.failureText = folder.Failure() == FolderFailure::ForeignLink
                              ? folder.Reason()
                              : "its folder " + rootFolder + " cannot be opened: " + folder.Reason();
    return false;
}

// format must consume exactly one int.
void Announce(const ExportOptions& options, const char* format, int number) {
    if (options.announcements)
        std::fprintf(options.announcements, format, number);
}

// Why the document stopped early, from the stop check's reason.
void NoteStop(const StopCheck& stop, const ImageOutputDev& dev, ExportOutcome& outcome) {
    if (stop.Reason() == DocumentFailure::None)
        return;
    outcome.failure = stop.Reason();
    switch (stop.Reason()) {
    case DocumentFailure::OutputFull:
        outcome.failureText = dev.StopText();
        break;
    case DocumentFailure::TimeLimit:
        outcome.failureText = "time limit reached";
        break;
    case DocumentFailure::None:
    case DocumentFailure::CannotOpen:
    case DocumentFailure::Damaged:
    case DocumentFailure::NeedsPassword:
    case DocumentFailure::EngineNotStarted:
    case DocumentFailure::Aborted:
    case DocumentFailure::BadPageRange:
    case DocumentFailure::ProcessEnded:
    case DocumentFailure::MemoryLimit:
    case DocumentFailure::OutputFolder:
    case DocumentFailure::EngineCrash:
        outcome.failureText = "aborted";
        break;
    }
}

// Draws the image objects of a damaged document that no drawn page reached, after the drawn
// ones, through the same device. Failures of the repair leave the outcome as it is.
void Rescue(const char* inputPath, CPdfEngineScope& scope, ImageOutputDev& dev,
            pdfobjects::CErrorChannel& errors,
            pdfobjects::DisplayParams& params, StopCheck& stop) {
    pdfobjects::CDocumentRescue::Result rescue;
    try {
        rescue = pdfobjects::CDocumentRescue::Open(inputPath, dev.DrawnObjects());
    } catch (const std::exception& e) {
        errors.ReportText(-1, e.what());
        return;
    }
    if (!rescue.pdf)
        return;
    // Never switched back, so the rescue has to be the last to draw through dev.
    dev.SetRescuing();
    // Page k + 1 of the rescue document stands for images[k].
    for (size_t k = 0; k < rescue.images.size(); ++k) {
        if (stop())
            break;
        try {
            scope.DisplayPage(rescue.pdf->getPage(static_cast<int>(k) + 1), dev, params);
        } catch (const std::exception& e) {
            // One image object that cannot be drawn does not stop the others.
            errors.ReportText(-1, e.what());
        }
    }
}

void ExportWithEngine(const char* inputPath, const std::string& root, const ExportOptions& options,
                      ExportOutcome& outcome) {
    pdfobjects::CErrorChannel errors(options.bQuiet, kErrorLinesPerDocument);
    CEngineStarter ownEngine;
    CEngineStarter& engine = options.engine ? *options.engine : ownEngine;
    CPdfEngineScope scope(engine);
    if (!scope.IsOk()) {
        outcome.failure = DocumentFailure::EngineNotStarted;
        outcome.failureText = "the PDF engine could not be started";
        return;
    }
    COutputFolder folder;
    if (!options.bListOnly && !OpenRootFolder(root, options, folder, outcome))
        return;
    // Hidden names a killed earlier export of this root left behind; only this root's, so that
    // other documents' files in the same folder are left alone.
    if (folder.Fd() >= 0)
        ImageFile::RemoveLeftTemporaries(folder.Fd(), root.substr(root.rfind('/') + 1));
    CExportProgress* progress = options.progress;
    ImageOutputDev dev(root.c_str(), options.limits, errors);
    dev.SetFolder(folder.Fd());
    dev.SetFileSink(options.fileSink);
    dev.SetFileKeeper(options.fileKeeper);
    dev.SetInflateWitness(options.inflateWitness);
    StopCheck stop(options, dev);
    dev.Attach(outcome, options.bRecordImages, options.bListOnly, [&stop] { return stop(); });
    dev.SetOutput(options.format.DeviceLevel(), options.bUniqueImages, options.format.bNative);
    dev.SetAlpha(options.format.bAlpha);
    dev.SetMinSize(options.minWidth, options.minHeight);
    dev.SetNamePattern(options.namePattern);
    if (options.cores)
        dev.SetDeflateCores(options.cores);
    if (options.onImage)
        dev.SetImageSink(options.onImage);
    pdfobjects::DisplayParams params;
    params.abortCheck = [&stop] { return stop(); };
    params.onAnnotations = [&dev] { dev.SetInAnnotations(); };
    bool bDamaged = false; // no trailer, or the page walk was incomplete
    try {
        std::shared_ptr<pdfobjects::CPdf> pdf;
        try {
            pdf = engine.Open(inputPath, options.password);
        } catch (const pdfobjects::MalformedException& e) {
            outcome.failure = DocumentFailure::Damaged;
            outcome.failureText = e.what();
            bDamaged = true;
        }
        if (pdf) {
            outcome.pageCount = pdf->getPageCount();
            std::vector<int> pages;
            std::string problem;
            outcome.damage = pdf->getPageTreeProblem();
            bDamaged = !outcome.damage.empty();
            if (!ResolvePages(options.pages, outcome.pageCount, pages, problem)) {
                outcome.failure = DocumentFailure::BadPageRange;
                outcome.failureText = problem;
            } else {
                if (options.shareCount > 1)
                    pages = SharePages(pages, options.shareIndex, options.shareCount);
                if (progress)
                    progress->OnDocumentPages(outcome.pageCount);
                int missing = 0; // declared pages the page tree does not yield
                for (int n : pages) {
                    if (stop())
                        break;
                    Announce(options, "\nPage %d:", n);
                    dev.SetPage(n);
                    std::string pageProblem;
                    bool bRefused = false; // by a bound on its content: not damage
                    try {
                        const pdfobjects::CPage::Drawing drawing =
                            DrawPagePastErrors(*pdf, n, scope, dev, params, errors, outcome);
                        if (drawing.extent == pdfobjects::CPage::Extent::InPart) {
                            pageProblem = drawing.reason;
                        } else if (dev.IsPageRefused()) {
                            pageProblem = dev.PageRefusal();
                            bRefused = true;
                        }
                    } catch (const pdfobjects::MalformedException& e) {
                        pageProblem = e.what();
                        ++missing;
                    } catch (const std::exception& e) {
                        pageProblem = e.what();
                    }
                    if (!pageProblem.empty()) {
                        // Confined to this page: recorded, and the export goes on.
                        errors.ReportText(-1, pageProblem.c_str());
                        outcome.failedPages.push_back({n, pageProblem});
                        bDamaged = bDamaged || !bRefused;
                    }
                    if (stop())
                        break;
                    if (pageProblem.empty())
                        ++outcome.pagesDrawn;
                    if (progress)
                        progress->OnPageDone(n);
                }
                if (missing > 0)
                    outcome.damage = "the page tree yields " +
                                     std::to_string(outcome.pageCount - missing) + " of the " +
                                     std::to_string(outcome.pageCount) + " pages it declares";
            }
            outcome.bRepaired = pdf->wasRepaired();
        }
        // Pages the engine reported errors on may have named images it could not reach.
        if ((bDamaged || !outcome.pageErrors.empty()) && options.bRescue &&
            options.shareCount <= 1 && !stop() && outcome.failure != DocumentFailure::BadPageRange)
            Rescue(inputPath, scope, dev, errors, params, stop);
        NoteStop(stop, dev, outcome);
    } catch (const pdfobjects::OpenException& e) {
        outcome.failure = DocumentFailure::CannotOpen;
        outcome.failureText = e.what();
        outcome.failureDetail = e.reason();
    } catch (const pdfobjects::EncryptedException& e) {
        outcome.failure = DocumentFailure::NeedsPassword;
        outcome.failureText = e.what();
    } catch (const std::exception& e) {
        outcome.failure = DocumentFailure::Damaged;
        outcome.failureText = e.what();
    }
    if (outcome.failure == DocumentFailure::Damaged && outcome.rescuedImages + outcome.failedImages > 0) {
        // Images came out of a document the engine could not open: damaged, not lost.
        outcome.damage = "it could not be opened as it is: " + outcome.failureText;
        outcome.failure = DocumentFailure::None;
        outcome.failureText.clear();
        outcome.bRepaired = true;
    }
    outcome.suppressedErrors = errors.CloseBudget();
}
} // namespace

void ExportDocumentImages(const char* inputPath, const char* outputRoot,
                          const ExportOptions& options, ExportOutcome& outcome) {
    IgnoreWriteSignals();
    outcome = ExportOutcome();
    const std::string root = outputRoot ? outputRoot : "";
    ExportWithEngine(inputPath, root, options, outcome);
    // The failure text follows the page announcements, once the engine is torn down.
    switch (outcome.failure) {
    case DocumentFailure::None:
    case DocumentFailure::EngineNotStarted:
    case DocumentFailure::Aborted:
    case DocumentFailure::TimeLimit:
    case DocumentFailure::OutputFull:
        break;
    case DocumentFailure::CannotOpen:
    case DocumentFailure::Damaged:
    case DocumentFailure::NeedsPassword:
    case DocumentFailure::BadPageRange:
    case DocumentFailure::ProcessEnded:
    case DocumentFailure::MemoryLimit:
    case DocumentFailure::OutputFolder:
    case DocumentFailure::EngineCrash:
        if (options.announcements)
            std::fprintf(options.announcements, "exception - %s", outcome.failureText.c_str());
        break;
    }
}

int ExportStatus(const ExportOutcome& outcome) {
    if (outcome.failure == DocumentFailure::EngineNotStarted)
        return 2;
    return outcome.IsClean() ? 0 : 1;
}

int ExportDocumentImages(const char* inputPath, const char* outputRoot, CExportProgress* progress) {
    ExportOptions options;
    options.progress = progress;
    ExportOutcome outcome;
    ExportDocumentImages(inputPath, outputRoot, options, outcome);
    return ExportStatus(outcome);
}
