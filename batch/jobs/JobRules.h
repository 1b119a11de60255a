#pragma once
// The rules that turn listed PDF files into export jobs, shared by the dialog and the headless
// tool: output folders and roots, names made unique within a batch, and PDF folder listings.
// No GUI here, so that the headless tool can use them.
#include "CString.h"
#include "CStringArray.h"

#include <set>

// Where one document's images go.
struct JobTarget {
    CString strFolder; // folder that receives the images, with a trailing separator
    CString strRoot;   // strFolder plus the document's name; the export appends "-NNN.ext"
};

// Folder for a document named name: outputFolder with a trailing separator, then name and a
// separator when bSubFolder. An empty name adds nothing, so the output folder is its own sub
// folder.
CString MakeDocumentFolder(const CString& outputFolder, const CString& name, bool bSubFolder);

// Target for a document whose file title is title: named after the title itself, or after the
// title with " (2)", " (3)", ... appended, the first whose root is not in takenRoots (the roots of
// the earlier jobs of the same batch). Does not touch the file system or takenRoots.
JobTarget MakeJobTarget(const CString& outputFolder, const CString& title, bool bSubFolder,
                        const std::set<CString>& takenRoots);

// Outcome of PrepareJob.
enum class JobPreparation {
    Ready,          // root set; the document belongs in the job
    SubFolderFailed // its sub folder could not be created; the document is dropped
};

// Builds the root of the document at inputPath (title by GetPathTitle) with MakeJobTarget and,
// when bSubFolder, creates its sub folder unless that path is already accessible. On Ready the
// root is added to takenRoots. Runs on any thread; touches only the file system.
JobPreparation PrepareJob(const CString& outputFolder, const CString& inputPath, bool bSubFolder,
                          std::set<CString>& takenRoots, CString& root);

// Whether name ends in ".pdf" in any letter case.
bool HasPdfExtension(const CString& name);

// Fills files with the entries of folder whose names end in ".pdf" in any letter case (not
// recursive; folders are skipped), as folder + separator + name, sorted byte-wise by name.
// Returns false, with files empty, when the folder cannot be read.
bool ListPdfFiles(const CString& folder, CStringArray& files);
