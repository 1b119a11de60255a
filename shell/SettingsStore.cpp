#include "SettingsStore.h"

#include "FileSystem.h"
#include "InstallLayout.h"
#include "ProfileFile.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

CString g_strSettingsPath;
CString g_strSettingsDefaultsPath;

namespace {
constexpr int kSettingsBufferSize = 2600;
constexpr const char* kSection = "Settings";
// Whether g_strSettingsPath is the user's file, whose folders a write may create.
bool g_bSettingsInUserFolder = false;

// The profile writer replaces the file through a new one in the same folder, so both the folder
// and an existing file must take the write.
bool CanWriteBeside(const CString& folder, const CString& file) {
    if (access(folder, W_OK | X_OK) != 0)
        return false;
    struct stat st {};
    if (stat(file, &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 && access(file, W_OK) == 0;
}

// Creates the missing folders of path's parent, each private to the user.
void CreateParentFolders(const CString& path) {
    std::string p = path.GetString();
    for (size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1))
        mkdir(p.substr(0, slash).c_str(), 0700);
}

CString ReadFrom(const CString& file, LPCSTR key) {
    char value[kSettingsBufferSize] = {};
    GetPrivateProfileStringA(kSection, key, nullptr, value, kSettingsBufferSize, file);
    return CString(value);
}
} // namespace

SettingsFiles ChooseSettingsFiles(const CString& exeFolder, const CString& configFolder) {
    SettingsFiles files;
    CString beside = exeFolder + "settings.ini";
    bool portable = !exeFolder.IsEmpty() && !IsInstalledExecutableFolder(exeFolder) &&
                    CanWriteBeside(exeFolder, beside);
    if (portable || configFolder.IsEmpty()) {
        files.strFile = beside;
        return files;
    }
    files.strFile = configFolder + "/folinex/settings.ini";
    files.bUserFile = true;
    if (!exeFolder.IsEmpty())
        files.strDefaults = beside;
    return files;
}

void GetSettingsPath() {
    if (!g_strSettingsPath.IsEmpty())
        return;
    SettingsFiles files = ChooseSettingsFiles(ExecutableFolder(), UserConfigFolder());
    g_strSettingsPath = files.strFile;
    g_strSettingsDefaultsPath = files.strDefaults;
    g_bSettingsInUserFolder = files.bUserFile;
}

CString ReadSetting(LPCSTR key) {
    GetSettingsPath();
    CString value = ReadFrom(g_strSettingsPath, key);
    if (value.IsEmpty() && !g_strSettingsDefaultsPath.IsEmpty())
        value = ReadFrom(g_strSettingsDefaultsPath, key);
    return value;
}

BOOL WriteSetting(LPCSTR key, LPCSTR value) {
    GetSettingsPath();
    if (g_bSettingsInUserFolder)
        CreateParentFolders(g_strSettingsPath);
    return WritePrivateProfileStringA(kSection, key, value, g_strSettingsPath);
}
