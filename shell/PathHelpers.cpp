/*
 * Splits paths at their last separator, tests access and shows the information box. The public
 * path functions fix the separator to PATH_SEPARATOR and hand over to the pathdetail versions,
 * which hold the algorithms.
 */
#include "PathHelpers.h"

#include "FileSystem.h"
#include "MessageBox.h"

int ShowInformation(LPCSTR message, int askYesNo) {
    UINT style = askYesNo ? MB_ICONINFORMATION | MB_YESNO : MB_ICONINFORMATION;
    return MessageBoxA(GetActiveWindow(), message, "Information", style);
}

namespace pathdetail {
CString GetPathTitle(const CString& path, char separator) {
    int slash = path.ReverseFind(separator);
    if (slash < 0)
        return CString();
    // The last dot of the whole path, so a dot in a folder name gives an empty title.
    int dot = path.ReverseFind('.');
    if (dot < 0)
        return CString();
    // For "/a/doc.pdf" slash is 2 and dot is 6, so Mid(3, 3) gives "doc".
    return path.Mid(slash + 1, dot - slash - 1);
}

CString GetPathDirectory(const CString& path, char separator) {
    int slash = path.ReverseFind(separator);
    return slash < 0 ? CString() : path.Left(slash + 1);
}

void AddTrailingSeparator(CString& path, char separator) {
    // The empty test must come first, or the index would be -1.
    if (path.IsEmpty() || path[path.GetLength() - 1] != separator)
        path += separator;
}
} // namespace pathdetail

CString GetPathTitle(CString path) {
    return pathdetail::GetPathTitle(path, PATH_SEPARATOR);
}

CString GetPathDirectory(CString path) {
    return pathdetail::GetPathDirectory(path, PATH_SEPARATOR);
}

void AddTrailingBackslash(CString& path) {
    pathdetail::AddTrailingSeparator(path, PATH_SEPARATOR);
}

bool IsPathAccessible(LPCSTR path) {
    // Mode 6 asks for reading (4) and writing (2) together.
    return path && _access(path, 6) == 0;
}
