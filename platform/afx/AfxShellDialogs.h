#pragma once
// The desktop's folder picker (Qt's), or the CAfxServices in place.
#include "AfxDefs.h"
#include "CString.h"

// Shows a folder picker owned by hOwner with title, opened on startFolder when it exists.
// Returns the chosen folder's full path without a trailing separator, or "" when cancelled.
// GUI thread.
CString AfxBrowseForFolder(HWND hOwner, LPCSTR title, LPCSTR startFolder);
