#pragma once
// Exports every image of one PDF document as files named outputRoot-NNN.jpg/.pbm/.ppm.
#include "ExportOptions.h"
#include "ExportOutcome.h"

class CExportProgress;

// Opens inputPath read-only and draws every page (or options.pages) into one ImageOutputDev.
// Prints "\nPage n:" per page and "exception - <text>" for a document failure to
// options.announcements (not flushed). A page that cannot be drawn is recorded and the next one
// drawn. outcome is reset and filled. Returns 0 when the document was exported cleanly
// (outcome.IsClean()), 2 when the engine could not be initialised, 1 otherwise.
// Calls must not overlap (the engine's state is process-wide); SIGPIPE and SIGXFSZ are ignored
// from the first call on, so that writes fail with an error instead of killing the process.
int ExportDocumentImages(const char* inputPath, const char* outputRoot,
                         const ExportOptions& options, ExportOutcome& outcome);

// The same with default options, progress may be null; the outcome is dropped.
int ExportDocumentImages(const char* inputPath, const char* outputRoot,
                         CExportProgress* progress = nullptr);
