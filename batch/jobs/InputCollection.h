#pragma once
// Turns the command line's inputs into the documents of a run: files as given, folders searched
// (optionally recursively) for *.pdf files, lists read from a file, each real file once.
#include <string>
#include <vector>

// One entry of the run, in input order: a document to export, or an input that failed before
// any export (a folder that cannot be read or holds no PDF file).
struct InputEntry {
    std::string path;         // the document's path, or the failed input as given
    std::string mirrorFolder; // the document's folder relative to where it was found, with a
                              // trailing '/', or empty (see MirrorFolderOfFile)
    std::string failure;      // why the input failed; empty for a document
    std::string failureCode;  // its reason code ("cannot_open", "no_pdf_files"); see ReasonCode
};

// Splits the bytes of a path list: entries end with '\n' (a "\r\n" ending loses its '\r'), or
// with NUL when bNul; the last entry needs no end mark; empty entries are skipped.
std::vector<std::string> SplitPathList(const std::string& bytes, bool bNul);

// Reads all of the file at path ("-": standard input). False, with the system's reason in error.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// The mirrored folder of a file given by name: its folder as written when that is relative and
// stays below the current folder once "." and ".." are resolved; otherwise its absolute folder
// (the current folder joined to a relative path) without the leading '/'. "" for a file in the
// current folder; otherwise ends with '/'. Lexical: links are not resolved.
std::string MirrorFolderOfFile(const std::string& path);

// Expands inputs in order. A folder contributes its files whose names end in ".pdf" in any
// letter case, sorted byte-wise by name; with bRecursive its sub folders too, depth first in the
// same order, each real folder once (so link loops end). Anything else is taken as a document
// path as given (a missing file fails in its export, with the export's reason). A file reached
// twice (same device and inode) is kept at its first place only; a folder searched before is
// skipped. A folder that cannot be read fails with "cannot read the folder: REASON"; one
// without PDF files (none below it with bRecursive) fails with "no PDF files in FOLDER".
std::vector<InputEntry> CollectInputs(const std::vector<std::string>& inputs, bool bRecursive);
