/*
 * Holds the naming and folder rules of export jobs: the title a document gets, the unique root
 * built from it, and the state of the folder it goes to. PrepareJob ties the naming part together:
 * DocumentTitle picks a title, MakeJobTarget finds a root not yet in the caller's set, and the sub
 * folder is opened before the root is reserved. The set is the only state shared between jobs, so
 * each job of a run must be given the same one. NormalizePath and ResolveOutputFolder work on the
 * text of paths alone, while CheckOutputFolder asks the file system.
 */
#include "JobRules.h"

#include "PathHelpers.h"
#include "FileSystem.h"
#include "ImageFile.h"
#include "OutputFolder.h"
#include "Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

CString MakeDocumentFolder(const CString& outputFolder, const CString& name, bool bSubFolder) {
    CString folder = outputFolder;
    AddTrailingBackslash(folder);
    // "." and ".." as a folder name would be the output folder itself or its parent.
    if (bSubFolder && name != "." && name != "..") {
        folder += name;
        AddTrailingBackslash(folder);
    }
    return folder;
}

// The title gives way to the suffix: it gets only the bytes the suffix leaves free. Cutting the
// joined name instead could remove the " (2)" that makes it unique. The suffix must be shorter
// than the limit, as the subtraction is unsigned.
CString TitledName(const CString& title, const std::string& suffix) {
    const size_t room = ImageFile::kMaxRootNameBytes - suffix.size();
    return CString(Utf8Prefix(title.str(), room) + suffix);
}

// Only the part behind the last separator is fitted to the limit; the folder in front is kept
// unchanged.
std::string FitRoot(const std::string& root) {
    const size_t name = root.rfind('/') + 1; // 0 when there is no separator
    return root.substr(0, name) + TitledName(CString(root.substr(name))).str();
}

JobTarget MakeJobTarget(const CString& outputFolder, const CString& title, bool bSubFolder,
                        const std::set<CString>& takenRoots) {
    // Each taken root rules out at most one suffix, so the search ends by takenRoots.size() + 2.
    for (size_t k = 1;; ++k) {
        // The first try has no suffix, the second " (2)". With "out/a" taken, the next document
        // titled "a" gets "out/a (2)". With sub folders the suffix goes into both names: "out/a
        // (2)/a (2)".
        const std::string suffix = k > 1 ? " (" + std::to_string(k) + ")" : "";
        const CString name = TitledName(title, suffix);
        JobTarget target;
        target.strFolder = MakeDocumentFolder(outputFolder, name, bSubFolder);
        target.strRoot = target.strFolder + name;
        if (takenRoots.count(target.strRoot) == 0)
            return target;
    }
}

namespace {
// Refuses names that start with '-', a space or a dot, the first of which command-line tools would
// read as an option and the last of which hides a file on Unix.
bool IsUsableTitle(const CString& title) {
    if (title.IsEmpty())
        return false;
    const char first = title.GetAt(0);
    return first != '-' && first != ' ' && first != '.';
}
} // namespace

CString DocumentTitle(const CString& inputPath) {
    const CString title = GetPathTitle(inputPath);
    if (IsUsableTitle(title))
        return title;
    const std::string path = inputPath.GetString();
    const size_t separator = path.rfind(PATH_SEPARATOR);
    // Second choice is the whole file name with its extension, held to the same test; if that
    // fails too, the fixed name "document" is used, which MakeJobTarget can still number.
    const CString name = path.substr(separator == std::string::npos ? 0 : separator + 1);
    if (IsUsableTitle(name))
        return name;
    return "document";
}

JobPreparation PrepareJob(const CString& outputFolder, const CString& inputPath, bool bSubFolder,
                          std::set<CString>& takenRoots, CString& root, JobTarget* pTarget,
                          std::string* pReason) {
    JobTarget target = MakeJobTarget(outputFolder, DocumentTitle(inputPath), bSubFolder, takenRoots);
    // Handed out before anything can fail, so that a caller such as PlanJobs can name the folder
    // in its error text.
    if (pTarget)
        *pTarget = target;
    if (bSubFolder) {
        // The sub folder's name below the output folder: the target's folder less the prefix.
        CString base = outputFolder;
        AddTrailingBackslash(base);
        const std::string& folderPath = target.strFolder.str();
        // With the base "out/" and the target folder "out/a/", the relative part is "a/". Open
        // takes the output folder and this part separately.
        const std::string relative = folderPath.compare(0, base.str().size(), base.str()) == 0
                                         ? folderPath.substr(base.str().size())
                                         : folderPath;
        COutputFolder folder;
        if (!folder.Open(outputFolder.str(), relative, true)) {
            if (pReason)
                *pReason = folder.Reason();
            return folder.Failure() == FolderFailure::ForeignLink
                       ? JobPreparation::SubFolderForeignLink
                       : JobPreparation::SubFolderFailed;
        }
        if (!folder.IsWritable()) {
            if (pReason)
                *pReason = std::strerror(errno);
            return JobPreparation::SubFolderFailed;
        }
    }
    // Reserved only once the sub folder is usable: a job that fails above leaves its root free for
    // a later document.
    takenRoots.insert(target.strRoot);
    root = target.strRoot;
    return JobPreparation::Ready;
}

bool HasPdfExtension(const CString& name) {
    static const char kExtension[] = ".pdf";
    const int n = static_cast<int>(sizeof kExtension - 1);
    // Keeps the index below from going negative. A name that is just ".pdf" has exactly the four
    // bytes needed and matches.
    if (name.GetLength() < n)
        return false;
    // ASCII folding only: the extension is plain ASCII, and bytes of multi-byte characters
    // never fold onto it.
    for (int i = 0; i < n; ++i) {
        char ch = name.GetAt(name.GetLength() - n + i);
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != kExtension[i])
            return false;
    }
    return true;
}

CString NormalizePath(const CString& path, const CString& currentFolder) {
    const std::string text = path.str();
    std::string whole = text;
    // A relative path is put behind the current folder first, so the parts are always counted from
    // the root: "../x" in "/home/u" becomes "/home/x".
    if (text.empty() || text[0] != PATH_SEPARATOR)
        whole = currentFolder.str() + PATH_SEPARATOR + text;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = whole.find(PATH_SEPARATOR, start);
        if (end == std::string::npos)
            end = whole.size();
        std::string part = whole.substr(start, end - start);
        if (part == "..") {
            // At the root there is nothing to take back, so a surplus ".." is dropped.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += PATH_SEPARATOR + part;
    // When no part is left, as for "/" or "/..", the result is the root itself and not an empty
    // string.
    return result.empty() ? CString(std::string(1, PATH_SEPARATOR).c_str()) : CString(result.c_str());
}

// Relative text is placed below home, not below the process's current folder: with the home
// "/home/u", both "pics" and "~/pics" give "/home/u/pics". Only "~" alone or before a separator
// stands for home, so "~bob" is an ordinary name and gives "/home/u/~bob". Empty text, and
// relative text without a home, come back unchanged.
CString ResolveOutputFolder(const CString& text, const CString& home) {
    if (text.IsEmpty())
        return text;
    // The path is absolute, so NormalizePath does not use its second argument here and an empty
    // home does no harm.
    if (text[0] == PATH_SEPARATOR)
        return NormalizePath(text, home);
    if (home.IsEmpty())
        return text;
    CString below = text;
    if (text == "~")
        below = "";
    else if (text.GetLength() >= 2 && text[0] == '~' && text[1] == PATH_SEPARATOR)
        below = text.Mid(2);
    return NormalizePath(below, home);
}

OutputFolderState CheckOutputFolder(const CString& folder) {
    struct stat st;
    if (folder.IsEmpty())
        return OutputFolderState::Missing;
    if (stat(folder, &st) != 0) {
        // A folder that could not be made in a parent the user may not write into is a matter
        // of permission, not of a missing folder.
        std::string parent = folder.str();
        // Trailing separators must go first, or the last one would be taken for the border to the
        // parent: "/a/b//" is cut to "/a/b" and its parent is "/a". A bare name has the parent
        // ".", and "/x" has "/".
        while (parent.size() > 1 && parent.back() == PATH_SEPARATOR)
            parent.pop_back();
        const size_t slash = parent.rfind(PATH_SEPARATOR);
        parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
        // NotWritable needs a parent that exists, is a folder and refuses access; if the parent is
        // missing as well, the answer stays Missing.
        if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return OutputFolderState::NotWritable;
        return OutputFolderState::Missing;
    }
    if (!S_ISDIR(st.st_mode))
        return OutputFolderState::NotAFolder;
    // Creating files needs both: write to add names, search to open them. Asked for the
    // effective ids, which are the ones that create the files.
    if (faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0)
        return OutputFolderState::NotWritable;
    return OutputFolderState::Usable;
}
