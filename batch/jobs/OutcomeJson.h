#pragma once
// Outcome records as JSON: the --json report (one object per document, JSON Lines).
#include "ExportOutcome.h"
#include "StatusLine.h"

#include <cstdint>
#include <string>

// What a report line tells of a document beside its outcome.
struct DocumentFacts {
    std::string reasonCode; // see ReasonCode; "" when clean
    int64_t size = -1;      // the input's size in bytes, taken before its export; -1: unknown
    std::string mtime;      // its modification time then (see FileTimeText); "": unknown
    bool bResumed = false;  // the line is repeated from an earlier report (--resume)
    std::string filesKey;   // JobOptions::filesKey, as "files_key" when not empty
};

// One line (no line end) of the --json report for a document:
//   {"input", "root" (null when none), "size" and "mtime" of the input (null when unknown),
//   "images": [{"page", "number", "file", "kind", "width",
//   "height", "color_space", "bits_per_component", "filters": [...], "stored_size" (null when
//   unknown), "inline", "stencil_mask", "annotation", "warning" (null when none),
//   "second_decoder" (JBIG2 data the engine failed on, written from the second decoder's
//   bitmap), "repeat" (a later draw of an image already handed over, with its number and file),
//   "object" and "generation" (null for inline images), and unless bListOnly "written",
//   "bytes", "padded", "failure" (null when written), "sha256" (null unless asked for and
//   written)}], "status" ("done"/"problems"/"failed"), "reason" (null when none),
//   "reason_code" (null when none), "elapsed" (seconds; null without an outcome), "resumed"
//   (only when true), "pages", "pages_drawn",
//   "failed_pages": [{"page", "reason"}], "page_errors": [{"page", "error"}], "damage",
//   "repaired", "rescued_images", "images_written": {"jpg", "pbm", "ppm", "png", "jp2", "j2k",
//   "tif"}}; docs/report.schema.json has every key.
// The images come before the status so that the line can be written as the images end:
// ReportJsonHead, then ImageJson for each image (comma-separated), then ReportJsonTail.
// outcome may be null for a document that failed before its export. The line is always valid
// UTF-8: a string that is not (file names are bytes) is written with U+FFFD in place of the bad
// bytes, and where that string is the input, the root or an image's file, "input_bytes",
// "root_bytes" or "file_bytes" beside it carries its exact bytes in base64.
std::string ReportJson(const std::string& input, const std::string& root, DocumentStatus status,
                       const std::string& reason, const ExportOutcome* outcome, bool bListOnly,
                       const DocumentFacts& facts);

// A file time as RFC 3339 in UTC with nanoseconds, e.g. "2026-12-16T22:21:17.123456789Z".
std::string FileTimeText(int64_t seconds, long nanoseconds);

// The parts of ReportJson's line, in order.
std::string ReportJsonHead(const std::string& input, const std::string& root,
                           const DocumentFacts& facts);
std::string ImageJson(const ImageRecord& image, bool bListOnly);
std::string ReportJsonTail(DocumentStatus status, const std::string& reason,
                           const ExportOutcome* outcome, const DocumentFacts& facts);
