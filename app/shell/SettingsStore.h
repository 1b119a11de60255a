#pragma once
// The settings store: keys of the section "Settings" in settings.ini beside the executable, read
// and written straight through the file (no cache). GUI thread only; failures are silent.
#include "CString.h"
#include "WinTypes.h"

// Full path of settings.ini once GetSettingsPath has run; empty before. Tests may set it first to
// point the store at another file.
extern CString g_strSettingsPath;

// Fills g_strSettingsPath with the folder of the running executable plus "settings.ini" (the
// current directory plays no part); does nothing once it is set.
void GetSettingsPath();
// The value of key (never null) in "Settings", at most 2599 bytes; empty when the file, the
// section or the key is missing or the file cannot be read.
CString ReadSetting(LPCSTR key);
// Stores value under key (neither null), creating file, section and key as needed; a value is
// kept to its first line. FALSE when the file could not be written (old content stays).
BOOL WriteSetting(LPCSTR key, LPCSTR value);
