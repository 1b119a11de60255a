#pragma once
// Path and message helpers shared by the batch, the dialogs and start-up. Paths are CString bytes
// in the locale's multi-byte encoding; positions count bytes. No state; all reentrant.
#include "CString.h"
#include "WinTypes.h"

// The platform's path separator: '/' here ('\\' on Windows, where the same algorithms apply).
constexpr char PATH_SEPARATOR = '/';

// Shows message modally, captioned "Information" with the information icon, owned by the calling
// thread's active window: an OK button, or Yes and No when askYesNo is not 0. Returns IDOK, IDYES
// or IDNO. Goes through the platform's message box seam; call on the GUI thread.
int ShowInformation(LPCSTR message, int askYesNo = 0);

// The file name between the last separator and the last dot of path; empty when either is missing
// or the dot does not come at least two bytes after the separator. Any thread.
CString GetPathTitle(CString path);
// path up to and including its last separator; empty when there is none. Any thread.
CString GetPathDirectory(CString path);
// Appends a separator unless path already ends in one (a plain last-byte test); "" becomes "/".
void AddTrailingBackslash(CString& path);
// True when path exists and the user may read and write it (a folder the user may not write into
// fails, unlike on Windows). False for an empty or null path.
bool IsPathAccessible(LPCSTR path);

// The same algorithms with the separator as a parameter, so both path forms can be tested.
namespace pathdetail {
CString GetPathTitle(const CString& path, char separator);
CString GetPathDirectory(const CString& path, char separator);
void AddTrailingSeparator(CString& path, char separator);
} // namespace pathdetail
