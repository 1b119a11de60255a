#pragma once
// Output roots of a run, decided once before any export, with the dialog's job rules: titles,
// names made unique within the run, sub folders; plus mirrored folders and the output folder's
// own checks.
#include "InputCollection.h"

#include <string>
#include <vector>

// One line of a run, in input order.
struct PlannedJob {
    std::string input;
    std::string root;    // output root (images are root-NNN.ext); empty when failed beforehand
    std::string failure; // non-empty: not exported, reported with this reason
    std::string failureCode; // the reason code of failure (see ReasonCode)
};

// Makes folder usable as the output folder: creates its missing levels (when bCreate; else a
// missing folder fails) and checks that it is a folder this process may write into. False with "REASON" (the system's
// text, e.g. "Not a directory", "Permission denied") in error.
bool PrepareOutputFolder(const std::string& folder, bool bCreate, std::string& error);

// Plans entries into jobs under outputFolder: a document's folder is outputFolder, joined with
// its mirrorFolder when bMirror; its root follows PrepareJob (title, " (2)" suffixes, sub folder
// with bSubFolders). With bCreateFolders the mirrored and sub folders are created (a failure
// fails that document with the reason); without it nothing on disk is touched (listing).
// Entries that failed already stay failed. Roots depend only on the entries, never on timing.
std::vector<PlannedJob> PlanJobs(const std::vector<InputEntry>& entries,
                                 const std::string& outputFolder, bool bSubFolders, bool bMirror,
                                 bool bCreateFolders);
