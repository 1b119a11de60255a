#pragma once
// Words for what the export of one document did, shared by the dialog and the headless tool: a
// short reason for a status column and the full account for a tooltip. Pure; no GUI.
#include "ExportOutcome.h"

#include <string>

// A few words for why the document did not export cleanly: "damaged", "needs a password",
// "disk full", "aborted", ... ; "" when outcome.IsClean().
std::string OutcomeShortReason(const ExportOutcome& outcome);

// "N of M images not written (FILE: REASON)", naming the first image that failed; "" when
// none failed.
std::string FailedImagesText(const ExportOutcome& outcome);

// "page 3 drawn past an engine error: TEXT" or "pages 3, 5 drawn past engine errors (page 3:
// TEXT)", naming at most five pages; "" when no page had one.
std::string PageErrorsText(const ExportOutcome& outcome);

// "N images rescued from a damaged document"; "" when none was.
std::string RescuedImagesText(const ExportOutcome& outcome);

// The list view's status of a finished document, by StatusOf: "Done" when done, "Aborted" when
// stopped on request, "Done with problems: " or "Failed: " and the short reason.
std::string OutcomeStatus(const ExportOutcome& outcome);

// The whole account, one fact a line: the document's failure with the engine's or the system's
// own text, the pages not drawn and the images not written with the first reason, and what was
// written. "" when outcome.IsClean().
std::string OutcomeFullText(const ExportOutcome& outcome);

// How the batch's title counts a finished document.
enum class BatchCount { Exported, Failed, Aborted };
// Exported when StatusOf is Done or Problems, Aborted when stopped on request, else Failed.
BatchCount BatchCountOf(const ExportOutcome& outcome);

// The main window's title after a batch: title alone when every document exported cleanly, else
// "TITLE - N exported, M failed, K aborted", leaving out each part whose count is 0. Counts are
// documents of that batch.
std::string BatchTitle(const std::string& title, int exported, int failed, int aborted);
