/*
 * Finds the program's own files by probing fixed places relative to one folder. ExecutableFolder
 * derives that folder from the running process; the other functions take it as a parameter, append
 * relative paths by plain concatenation, so it must end in '/', and ask the file system anew on
 * each call.
 */
#include "InstallLayout.h"

#include "FileSystem.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool IsReadableFile(const CString& path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}
} // namespace

CString ExecutableFolder() {
    char exe[PATH_MAX] = {0};
    DWORD length = GetModuleFileNameA(nullptr, exe, sizeof exe);
    // A length that fills the buffer may mean a path cut short, so it counts as unknown.
    if (length == 0 || length >= sizeof exe)
        return CString();
    CString path(exe, static_cast<int>(length));
    int slash = path.ReverseFind('/');
    return slash < 0 ? CString() : path.Left(slash + 1);
}

CString FindReadme(const CString& exeFolder) {
    if (exeFolder.IsEmpty())
        return CString();
    for (const char* relative : {"README.md", "../share/doc/folinex/README.md"}) {
        CString candidate = exeFolder + relative;
        char resolved[PATH_MAX];
        if (IsReadableFile(candidate) && realpath(candidate, resolved))
            return CString(resolved);
    }
    return CString();
}

bool IsInstalledExecutableFolder(const CString& exeFolder) {
    if (exeFolder.IsEmpty())
        return false;
    struct stat st {};
    CString desktopEntry = exeFolder + "../share/applications/folinex.desktop";
    return stat(desktopEntry, &st) == 0 && S_ISREG(st.st_mode);
}

CString FindExportProgram(const CString& exeFolder) {
    if (exeFolder.IsEmpty())
        return CString();
    for (const char* relative : {"folinex-export", "../tools/folinex-export"}) {
        const CString candidate = exeFolder + relative;
        struct stat st {};
        char resolved[PATH_MAX];
        // Folders can pass access with X_OK too, so S_ISREG must rule them out. If realpath fails,
        // the next place is tried.
        if (stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && access(candidate, X_OK) == 0 &&
            realpath(candidate, resolved))
            return CString(resolved);
    }
    return CString();
}
