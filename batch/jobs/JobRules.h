#pragma once
// The rules that turn listed PDF files into export jobs, shared by the dialog and the headless
// tool: output folders and roots, names made unique within a batch, and PDF folder listings.
// No GUI here, so that the headless tool can use them.
#include "CString.h"

#include <set>
#include <string>

// Where one document's images go.
struct JobTarget {
    CString strFolder; // folder that receives the images, with a trailing separator
    CString strRoot;   // strFolder plus the document's name; the export appends "-NNN.ext"
};

// Folder for a document named name: outputFolder with a trailing separator, then name and a
// separator when bSubFolder. An empty name, ".", or ".." adds nothing, so the output folder is its
// own sub folder (images never land beside it).
CString MakeDocumentFolder(const CString& outputFolder, const CString& name, bool bSubFolder);

// The name a title gives with suffix (e.g. " (2)") appended, at most
// ImageFile::kMaxRootNameBytes bytes: title is cut to its longest start that fits and ends at a
// character boundary (Utf8Prefix: an invalid byte is a character of its own). So every file of
// the root, and the hidden name used while one is replaced, fits the file system's 255 bytes.
// Pure.
CString TitledName(const CString& title, const std::string& suffix = "");

// root with its name (the part after its last separator) cut as TitledName cuts a title. Pure.
std::string FitRoot(const std::string& root);

// Target for a document whose file title is title: named after the title itself, or after the
// title with " (2)", " (3)", ... appended, the first whose root is not in takenRoots (the roots of
// the earlier jobs of the same batch); a long title is shortened first (TitledName), so that
// titles that share a long start are kept apart by the same suffixes. Does not touch the file
// system or takenRoots.
JobTarget MakeJobTarget(const CString& outputFolder, const CString& title, bool bSubFolder,
                        const std::set<CString>& takenRoots);

// The title that names a document's images: GetPathTitle of inputPath; when that is empty or
// starts with '-', ' ' or '.', the file name itself (the part after the last separator); when
// that is so too, "document". Image files never start with a dash (read as an option), a space or
// a dot (hidden), and a document without extension still gets its name. Any thread.
CString DocumentTitle(const CString& inputPath);

// Outcome of PrepareJob.
enum class JobPreparation {
    Ready,                // root set; the document belongs in the job
    SubFolderFailed,      // its sub folder cannot be created or written into; it is dropped
    SubFolderForeignLink, // its sub folder is another user's link (not followed); dropped too
};

// Builds the root of the document at inputPath (title by DocumentTitle) with MakeJobTarget and,
// when bSubFolder, opens its sub folder from outputFolder, creating it when missing: a sub folder
// that is another user's link is refused (SubFolderForeignLink), and so is one that this
// process may not write into (SubFolderFailed). On Ready the root is added to takenRoots. pTarget,
// when given, receives the target tried (also on failure: its strFolder is the sub folder that
// failed); pReason, on failure, why ("Permission denied", or the link's reason). Runs on any
// thread; touches only the file system.
JobPreparation PrepareJob(const CString& outputFolder, const CString& inputPath, bool bSubFolder,
                          std::set<CString>& takenRoots, CString& root,
                          JobTarget* pTarget = nullptr, std::string* pReason = nullptr);

// Whether name ends in ".pdf" in any letter case.
bool HasPdfExtension(const CString& name);

// path made absolute against currentFolder when relative, with empty and "." parts dropped and
// each ".." removing the part before it (textually: links are not followed; ".." of the root is
// the root); no trailing separator except for the root itself. Two paths name the same listed
// document exactly when their normal forms are equal, letter case included. Pure.
CString NormalizePath(const CString& path, const CString& currentFolder);

// The folder that a typed output folder text names, in its normal form (NormalizePath: "." and
// ".." resolved, no trailing separator): "~" and "~/..." below home, any other relative text
// below home too (the user cannot see the process's current folder), an absolute text as it is;
// "" stays "", and so does a relative text when home is "". Pure.
CString ResolveOutputFolder(const CString& text, const CString& home);

// Whether an output folder can take the images.
enum class OutputFolderState {
    Usable,     // a folder (or a link to one) in which the user may create files
    Missing,    // nothing there, or the path cannot be looked up
    NotAFolder, // something other than a folder
    NotWritable // a folder the user may not create files in, or a missing one whose parent
                // folder the user may not create it in
};

// Looks folder up (links followed) and tests write and search permission. Any thread.
OutputFolderState CheckOutputFolder(const CString& folder);
