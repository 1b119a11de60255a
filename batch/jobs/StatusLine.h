#pragma once
// What one document's export did, in words: its status line and its failure reason, built only
// from the outcome record (nothing is guessed afterwards).
#include "DocumentStatus.h"
#include "ExportOutcome.h"

#include <string>

// Why the document failed or what went wrong on the way; empty when clean. bPasswordGiven tells
// a wrong password from a missing one. E.g. "needs a password", "time limit reached",
// "3 of 40 images not written (out/a-017.ppm: No space left on device)", "page 2 failed: ...".
std::string ReasonOf(const ExportOutcome& outcome, bool bPasswordGiven);

// The reason codes (kReason...) are declared beside DocumentFailure (ExportOutcome.h).

// The reason code of outcome: the document's failure first, then failed images, then damage
// (damaged when it failed, damaged_in_part when images came out), then failed pages, then pages
// drawn with engine errors; "" only when clean, and never a code of "problems" for a failed
// document. bPasswordGiven tells a wrong password from a missing one.
std::string ReasonCode(const ExportOutcome& outcome, bool bPasswordGiven);

// What was written, e.g. "12 images: 10 jpg, 2 ppm", "1 image: 1 pbm", "no images", with
// "; 2 padded", "; 1 with decoding errors" and "; 1 by the second JBIG2 decoder" when so. bListOnly
// counts the listed records.
std::string ImageSummary(const ExportOutcome& outcome, bool bListOnly);

// The status line without its line end:
//   "Done: INPUT -> ROOT (SUMMARY)", "Done with problems: INPUT -> ROOT (SUMMARY; REASON)",
//   "Failed: INPUT: REASON"; with bListOnly "Listed: INPUT (SUMMARY)" and
//   "Listed with problems: INPUT (SUMMARY; REASON)". INPUT, ROOT and REASON go through
//   pdfobjects::EscapeControls, so the line holds no control character.
std::string StatusLine(const std::string& input, const std::string& root,
                       const ExportOutcome& outcome, bool bListOnly, bool bPasswordGiven);
