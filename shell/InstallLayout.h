#pragma once
// Where the program finds its own files, relative to its executable, so that nothing of the build
// machine is compiled in: a build folder holds them beside the executable, an installed program
// under PREFIX/share beside PREFIX/bin. No GUI, any thread.
#include "CString.h"

// The running executable's folder, absolute, with a trailing separator; empty when the system
// cannot tell.
CString ExecutableFolder();

// The README to open as documentation for an executable in exeFolder (ending in a separator):
// exeFolder/README.md (a build folder), else exeFolder/../share/doc/folinex/README.md (installed);
// the first that is a readable regular file, as an absolute path without symbolic links or "."
// and ".." parts. Empty when neither is, or exeFolder is empty.
CString FindReadme(const CString& exeFolder);

// True when exeFolder (ending in a separator) is the bin folder of an installed Folinex: its
// ../share/applications holds folinex.desktop.
bool IsInstalledExecutableFolder(const CString& exeFolder);

// The export program (folinex-export) that a dialog in exeFolder (ending in a separator) runs
// its documents in: exeFolder/folinex-export (an installed bin folder), else
// exeFolder/../tools/folinex-export (the build folder's layout); the first that is an executable
// regular file, as an absolute path without symbolic links or "." and ".." parts. Empty when
// neither is, or exeFolder is empty.
CString FindExportProgram(const CString& exeFolder);
