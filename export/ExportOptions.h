#pragma once
// How one document is exported: which pages, with what password, whether files are written,
// and who is told of progress. Defaults export every page as the dialog does.
#include "ExportOutcome.h"
#include "ExportLimits.h"
#include "OutputFormat.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CCoreTokens;
class CEngineStarter;
class CFileKeeper;
class CFileSink;
namespace pdfobjects {
class CInflateWitness;
}
class CExportProgress;

struct PageRange {
    int first = 1; // from 1
    int last = 0;  // inclusive; 0 means the document's last page
};

struct ExportOptions {
    // Told of pages and asked whether to stop; may be null. Called on the exporting thread.
    CExportProgress* progress = nullptr;
    // Where "\nPage N:" and "exception - TEXT" go; null prints nothing.
    FILE* announcements = stdout;
    // Pages to draw, in document order; empty: all. A range outside the document fails it.
    std::vector<PageRange> pages;
    // The user password for encrypted documents; empty: none. Never printed or stored.
    std::string password;
    // Record each image in ExportOutcome::images (memory grows with the image count), or hand
    // it to onImage when set.
    bool bRecordImages = false;
    // Called on the exporting thread as each image ends, with its record (see bRecordImages);
    // when set, ExportOutcome::images stays empty. May be empty.
    std::function<void(const ImageRecord&)> onImage;
    // Write no file: only record and count the images (implies bRecordImages).
    bool bListOnly = false;
    // Stop the document after this many seconds (0: no limit).
    double timeLimitSeconds = 0;
    // The kind of file each image becomes (PBM and PPM, PNG, alpha, native encodings).
    OutputFormat format;
    // Images narrower than minWidth or lower than minHeight samples are not written and take no
    // number; their records say "skipped": "small" (ExportOutcome::skippedSmall counts them).
    int minWidth = 0;
    int minHeight = 0;
    // The image files' names (ImageName.h); empty: ROOT-NNN.ext.
    std::string namePattern;
    // Cores that the PNG encoder's helper threads may borrow to deflate the blocks of an image
    // (borrowed; shared with the run's other processes); null: the exporting thread alone. The
    // files' bytes are the same either way.
    CCoreTokens* cores = nullptr;
    // Each image object once, at its first draw; its later draws are only recorded.
    bool bUniqueImages = false;
    // The output folder the user chose (followed as named). When the output root lies below it,
    // the levels between are opened from it once, another user's link among them failing the
    // document (DocumentFailure::OutputFolder); empty: the root's folder is opened as named.
    // Either way every file is created through that one open folder.
    std::string fenceFolder;
    // Bounds on what the document may make the export write.
    ExportLimits limits;
    // No diagnostic is written to standard error (the outcome still records every failure).
    bool bQuiet = false;
    // When the document is damaged (no trailer, or pages missing or failed), write the image
    // objects still in the file that no drawn page reached, after the drawn ones.
    bool bRescue = true;
    // Starts the PDF engine and opens the document (borrowed); null: the engine itself.
    CEngineStarter* engine = nullptr;
    // Where the image files' bytes go (borrowed); null: straight to the system.
    CFileSink* fileSink = nullptr;
    // Offered each complete image file unnamed in place of its naming (borrowed); null: every
    // file is named as it ends.
    CFileKeeper* fileKeeper = nullptr;
    // Told what each Flate stream ISA-L read inflated (borrowed); may be null.
    pdfobjects::CInflateWitness* inflateWitness = nullptr;
    // Draw only part shareIndex (from 0) of the pages cut into shareCount contiguous parts of
    // near-equal size, and never rescue: whoever split the document merges the parts, and
    // exports a damaged one again whole.
    int shareIndex = 0;
    int shareCount = 1;
};
