#pragma once
// The settings store: keys of the section "Settings" in settings.ini, read and written straight
// through the file (no cache). The file lies beside the executable when it can be written there
// (a portable copy); otherwise in the user's configuration folder, with a settings.ini beside the
// executable read first as the administrator's defaults. GUI thread only; failures are silent.
#include "CString.h"
#include "WinTypes.h"

// Full path of the settings file that is read and written, once GetSettingsPath has run; empty
// before. Tests may set it first to point the store at another file (no defaults file then).
extern CString g_strSettingsPath;
// The administrator's defaults (settings.ini beside an executable whose settings live in the
// user's folder), read for the keys that g_strSettingsPath leaves empty; empty when none.
extern CString g_strSettingsDefaultsPath;

// Where the settings of an executable in exeFolder (ending in a separator) live.
struct SettingsFiles {
    CString strFile;        // read and written
    CString strDefaults;    // read for keys strFile leaves empty; empty when there is none
    bool bUserFile = false; // strFile is in the user's folder: its missing folders are created
};
// Beside the executable (exeFolder + "settings.ini", no defaults) when that file can be written
// there by this process: the folder takes new files and the file is missing or a writable regular
// file, and the executable is not an installed one (IsInstalledExecutableFolder). Otherwise
// configFolder + "/folinex/settings.ini", with the file beside the executable as defaults. With an
// empty configFolder (no home folder) the file beside the executable is used as it is.
SettingsFiles ChooseSettingsFiles(const CString& exeFolder, const CString& configFolder);

// Fills g_strSettingsPath and g_strSettingsDefaultsPath from the running executable's folder and
// the user's configuration folder (the current directory plays no part); does nothing once the
// path is set.
void GetSettingsPath();
// The value of key (never null) in "Settings", at most 2599 bytes; empty when the file, the
// section or the key is missing or the file cannot be read. A key empty in the settings file is
// read from the defaults file.
CString ReadSetting(LPCSTR key);
// Stores value under key (neither null), creating file, section and key as needed (and, for the
// user's file, its missing folders, private to the user); a value is kept to its first line.
// FALSE when the file could not be written (old content stays). The defaults file is never written.
BOOL WriteSetting(LPCSTR key, LPCSTR value);
