#pragma once
// Exports every image of one PDF document as files named outputRoot-NNN.jpg/.pbm/.ppm.
#include "ExportOptions.h"
#include "ExportOutcome.h"

class CExportProgress;

// Engine error lines the export prints per document; the rest are counted in one closing line.
constexpr int kErrorLinesPerDocument = 100;

// Opens inputPath read-only and draws every page (or options.pages) into one ImageOutputDev.
// Prints "\nPage n:" per page and "exception - <text>" for a document failure to
// options.announcements (not flushed). A page that cannot be drawn is recorded and the next one
// drawn. outcome is reset and filled: every failure is recorded in it.
// Calls must not overlap (the engine's state is process-wide); SIGPIPE and SIGXFSZ are ignored
// from the first call on, so that writes fail with an error instead of killing the process.
void ExportDocumentImages(const char* inputPath, const char* outputRoot,
                          const ExportOptions& options, ExportOutcome& outcome);

// The status that the form below returns for outcome: 0 when the document was exported cleanly
// (outcome.IsClean()), 2 when the engine could not be initialised, 1 otherwise.
int ExportStatus(const ExportOutcome& outcome);

// The same with default options, progress may be null; returns the ExportStatus of the outcome,
// which is dropped.
int ExportDocumentImages(const char* inputPath, const char* outputRoot,
                         CExportProgress* progress = nullptr);
