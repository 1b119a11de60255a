#pragma once
// File-system calls of the platform: the executable's own path, one-level folder creation,
// the access test, and the user's documents and configuration folders. No GUI, any thread.
#include "CString.h"
#include "WinTypes.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_PROFILE 0x0028
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// Full path of the running executable (module must be null) copied into buffer; returns its
// length. When it does not fit, the path is cut to size - 1 bytes and size is returned; 0 on error.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Creates the folder path (one level: a missing parent is not created). An existing folder or
// file stays untouched and gives FALSE, as does any other failure. securityAttributes is ignored.
BOOL CreateDirectoryA(LPCSTR path, void* securityAttributes);

// 0 when path exists and allows mode (0 exists, 2 write, 4 read, 6 read and write), else -1.
// Unlike Windows, a folder the user may not write into fails mode 2 and 6: it cannot take files.
int _access(LPCSTR path, int mode);

// For CSIDL_PERSONAL: the desktop's documents folder (XDG_DOCUMENTS_DIR from user-dirs.dirs
// under $XDG_CONFIG_HOME or ~/.config) when it exists, else the home folder; for CSIDL_PROFILE:
// the home folder ($HOME, else the user database). Without a trailing separator, into path
// (MAX_PATH bytes). E_FAIL for other folders, no home, or a path too long.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// The user's configuration folder: $XDG_CONFIG_HOME when it is absolute, else ~/.config (the home
// folder from $HOME, else the password database), without a trailing separator; empty when there
// is no home folder. The folder need not exist.
CString UserConfigFolder();
