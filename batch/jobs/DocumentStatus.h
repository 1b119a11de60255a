#pragma once
// The one rule that sorts a finished document into done, done with problems, or failed: the
// headless tool's status line and --json, and the dialog's status column and title, all read it.
// Pure; no GUI.
#include "ExportOutcome.h"

enum class DocumentStatus {
    Done,     // exported cleanly (or listed)
    Problems, // exported, but something was lost or damaged on the way (pages not drawn or
              // drawn with errors, a damaged document whose images still came out)
    Failed,   // the document failed, or an image file was not written
};

// The status of outcome: a document failure (a stop included) or an image not written is
// Failed; damage is Problems when images came out of the document, else Failed; failed pages or
// pages drawn with engine errors are Problems; anything else is Done.
DocumentStatus StatusOf(const ExportOutcome& outcome);
// "done", "problems" or "failed".
const char* StatusName(DocumentStatus status);
