#include "ExportDocumentImages.h"

#include "CExportProgress.h"
#include "CPdfEngineScope.h"
#include "ImageOutputDev.h"

#include <CPage.h>
#include <CPdf.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {
// Result of the part that runs while the engine is up; the failure text is printed only after
// the engine has been torn down.
struct DocumentOutcome {
    bool bInitFailed = false;
    bool bFailed = false;
    std::string failure;
    int failedFiles = 0;
};

void ExportWithEngine(const char* inputPath, const std::string& root, CExportProgress* progress,
                      DocumentOutcome& outcome) {
    CPdfEngineScope scope;
    if (!scope.IsOk()) {
        outcome.bInitFailed = true;
        return;
    }
    try {
        std::shared_ptr<pdfobjects::CPdf> pdf =
            pdfobjects::CPdf::getInstance(inputPath, pdfobjects::CPdf::ReadOnly);
        ImageOutputDev dev(root.c_str(), true);
        pdfobjects::DisplayParams params;
        params.hDpi = 72.0;
        params.vDpi = 72.0;
        params.pageRect[0] = 0.0;
        params.pageRect[1] = 0.0;
        params.pageRect[2] = 612.0;
        params.pageRect[3] = 792.0;
        params.rotate = 0;
        params.useMediaBox = true;
        params.crop = false;
        params.upsideDown = true;

        struct FailedFilesCounter {
            ImageOutputDev& dev;
            int& count;
            ~FailedFilesCounter() { count = dev.GetFailedFileCount(); }
        } counter{dev, outcome.failedFiles};

        int pageCount = pdf->getPageCount();
        if (progress)
            progress->OnDocumentPages(pageCount);
        for (int n = 1; n <= pageCount; ++n) {
            std::shared_ptr<pdfobjects::CPage> page = pdf->getPage(n);
            std::printf("\nPage %d:", n);
            scope.DisplayPage(page, dev, params);
            page.reset();
            if (progress)
                progress->OnPageDone(n);
        }
    } catch (const std::exception& e) {
        outcome.bFailed = true;
        outcome.failure = e.what();
    }
}
} // namespace

int ExportDocumentImages(const char* inputPath, const char* outputRoot, CExportProgress* progress) {
    const std::string root = outputRoot ? outputRoot : "";
    DocumentOutcome outcome;
    ExportWithEngine(inputPath, root, progress, outcome);
    if (outcome.bInitFailed)
        return 2;
    if (outcome.bFailed)
        std::printf("exception - %s", outcome.failure.c_str());
    return outcome.bFailed || outcome.failedFiles > 0 ? 1 : 0;
}
