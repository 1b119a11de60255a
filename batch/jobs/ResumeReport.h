#pragma once
// --resume: what a line of an earlier --json report says of a document, and whether this run
// may take that line in place of exporting the document again. Pure: reads no file.
#include "ExportOutcome.h"
#include "StatusLine.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class ReportLineKind {
    Document,   // a document's line
    Summary,    // the run's last line ({"summary": ...})
    Unreadable, // not a whole JSON object of either kind (a line cut short by a crash)
};

// What one document line of a report records, as far as --resume needs it.
// Paths are the exact bytes: those of "input_bytes", "root_bytes" or "file_bytes" when the line
// has them (a name that is not UTF-8), else the text.
struct ReportedDocument {
    std::string input;
    std::string root;  // "" when null
    int64_t size = -1; // -1: null
    std::string mtime; // "": null
    DocumentStatus status = DocumentStatus::Failed;
    bool bListing = false;                   // a --list line: its images were never written
    bool bAllDigested = true;                // every written image has its sha256
    unsigned kinds = 0;                      // the kinds written, 1 << ImageKind
    int written[kImageKinds] = {0, 0, 0, 0}; // images_written
    int64_t bytes = 0;                       // the bytes of its written images
    std::vector<std::pair<std::string, int64_t>> files; // written files and their sizes
    std::string filesKey; // "files_key": the options that changed its files; "" when absent
    int skippedSmall = 0; // its image records that say "skipped" (--min-size): no file
};

// Reads one line (without its line end) of a --json report. Document lines need input, root,
// size, mtime, images and status of the types written, and any *_bytes field in base64 (padded);
// anything else is Unreadable.
ReportLineKind ParseReportLine(const std::string& line, ReportedDocument& document);

// The document of this run that a report line is matched against.
struct ResumeCandidate {
    std::string input; // its exact bytes
    std::string root;
    int64_t size = -1;
    std::string mtime;
};

// What of this run's options shapes the files and lines of a document.
struct ResumeChoices {
    bool bPng = false;    // --png: .png where there were .pbm and .ppm
    bool bSha256 = false; // --sha256: lines carry each file's digest
    // --native: .jp2, .j2k, .tif, and .png (an ICC-based image) may stand where others would
    bool bNative = false;
    // The options that change the files a document gets (JobOptions::filesKey): the earlier
    // line's must be the same.
    std::string filesKey;
};

enum class ResumeCheck {
    Resume,      // take the earlier line
    NotDone,     // the earlier run failed it (or was stopped on it)
    OtherInput,  // another input, or its size or modification time changed (or is unknown)
    OtherRoot,   // another output folder or layout gives it another root
    OtherFormat, // written as another kind than this run's options would (--png, --native),
                 // with other options that change the files (--unique, --pages, --name,
                 // --min-size, ...), or listed
    NoDigests,   // --sha256 asked for, and the earlier line lacks digests
};

// Whether this run may take document's line for candidate. Files are not looked at here.
ResumeCheck CheckResume(const ReportedDocument& document, const ResumeCandidate& candidate,
                        const ResumeChoices& choices);

// line with "resumed": true after its "elapsed" (unchanged when it is there already), the rest
// byte for byte; line must have been read as a Document.
std::string ResumedLine(const std::string& line);

// The status line of a resumed document, e.g. "Resumed: in/a.pdf -> out/a (done in an earlier
// run)" or "... (done with problems in an earlier run)".
std::string ResumedStatusLine(const std::string& input, const std::string& root,
                              DocumentStatus status);
