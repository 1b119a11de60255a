/*
 * Each read or write first makes sure the path is set, then goes to the ini file through the
 * private-profile calls, so the path is worked out at most once.
 */
#include "SettingsStore.h"

#include "FileSystem.h"
#include "MbString.h"
#include "PathHelpers.h"
#include "ProfileFile.h"

CString g_strSettingsPath;

namespace {
constexpr int kSettingsBufferSize = 2600;
constexpr const char* kSection = "Settings";
} // namespace

void GetSettingsPath() {
    if (!g_strSettingsPath.IsEmpty())
        return;
    char module[kSettingsBufferSize] = {};
    GetModuleFileNameA(nullptr, module, kSettingsBufferSize);
    const char* slash = _mbsrchr(module, static_cast<unsigned char>(PATH_SEPARATOR));
    // The length includes the separator: for "/opt/app/folinex" the slash is at 8, so 9
    // characters, "/opt/app/", are kept.
    CString path = slash ? CString(module, static_cast<int>(slash - module) + 1) : CString();
    g_strSettingsPath = path + "settings.ini";
}

CString ReadSetting(LPCSTR key) {
    GetSettingsPath();
    char value[kSettingsBufferSize] = {};
    GetPrivateProfileStringA(kSection, key, nullptr, value, kSettingsBufferSize, g_strSettingsPath);
    return CString(value);
}

BOOL WriteSetting(LPCSTR key, LPCSTR value) {
    GetSettingsPath();
    return WritePrivateProfileStringA(kSection, key, value, g_strSettingsPath);
}
