#pragma once
// Exports every image of one PDF document as files named outputRoot-NNN.jpg/.pbm/.ppm.
class CExportProgress;

// Opens inputPath read-only and draws every page into one ImageOutputDev. Prints "\nPage n:"
// per page and "exception - <text>" for an engine failure on standard output (not flushed).
// Returns 0 when every image was written, 1 when the document failed or an image file could not
// be created or fully written, 2 when the engine could not be initialised. progress may be null;
// it is called on this thread. Calls must not overlap (the engine's state is process-wide).
int ExportDocumentImages(const char* inputPath, const char* outputRoot,
                         CExportProgress* progress = nullptr);
