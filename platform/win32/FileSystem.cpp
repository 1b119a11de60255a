/*
 * Answers a few Windows file-system calls with POSIX ones and works out the user's folders.
 * HomeFolder is the root of the folder lookups: its result feeds ConfigFolderOf, which locates
 * user-dirs.dirs for DocumentsFromUserDirs, and SHGetFolderPathA falls back to it. Nothing is
 * cached, so a changed environment or user-dirs.dirs takes effect at the next call.
 */
#include "FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module != nullptr || !buffer || size == 0)
        return 0;
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts silently and adds no terminator, so a completely filled buffer may hold a
    // shortened path and counts as an error.
    if (n <= 0 || static_cast<size_t>(n) >= path.size())
        return 0;
    path.resize(static_cast<size_t>(n));
    // The terminator needs a byte too: a 10-byte path with size 10 is cut to 9 bytes and returns
    // 10, while size 11 holds it whole.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

BOOL CreateDirectoryA(LPCSTR path, void*) {
    if (!path || !*path)
        return FALSE;
    return mkdir(path, 0777) == 0 ? TRUE : FALSE;
}

int _access(LPCSTR path, int mode) {
    if (!path || !*path)
        return -1;
    // F_OK is 0, so mode 0 tests existence alone, and mode 6 asks for both permissions in one
    // call.
    int how = F_OK;
    if (mode & 2)
        how |= W_OK;
    if (mode & 4)
        how |= R_OK;
    return access(path, how) == 0 ? 0 : -1;
}

namespace {
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return std::string();
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ConfigFolderOf(const std::string& home) {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && *configHome == '/')
        return configHome;
    return home.empty() ? std::string() : home + "/.config";
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a double-quoted "$HOME/..." or absolute
// path with shell-style backslash escapes. Empty when absent or in another form.
std::string DocumentsFromUserDirs(const std::string& home) {
    std::ifstream in(ConfigFolderOf(home) + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        // 18 is the length of the text compared, including the equals sign, so the value starts
        // right after it.
        if (i == std::string::npos || line.compare(i, 18, "XDG_DOCUMENTS_DIR=") != 0)
            continue;
        i += 18;
        if (i >= line.size() || line[i] != '"')
            continue;
        std::string value;
        bool closed = false;
        for (++i; i < line.size(); ++i) {
            // The escaped character is taken literally, so \" does not end the value.
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed)
            continue;
        // With home /home/u, "$HOME/Docs" becomes /home/u/Docs. A longer variable name such as
        // $HOMEX fails this test and, not starting with a slash, is dropped below.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        found = value; // the last assignment wins, as in the shell
    }
    return found;
}
} // namespace

CString UserConfigFolder() {
    std::string config = ConfigFolderOf(HomeFolder());
    // The size check keeps a bare "/" from becoming empty.
    while (config.size() > 1 && config.back() == '/')
        config.pop_back();
    return CString(config.c_str());
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
    if (!path)
        return E_FAIL;
    path[0] = '\0';
    if (folder != CSIDL_PERSONAL && folder != CSIDL_PROFILE)
        return E_FAIL;
    std::string home = HomeFolder();
    if (home.empty())
        return E_FAIL;
    std::string documents = folder == CSIDL_PROFILE ? std::string() : DocumentsFromUserDirs(home);
    // An empty string is no folder, so CSIDL_PROFILE, an absent setting and a documents folder
    // that does not exist all end up at home.
    if (!IsFolder(documents))
        documents = home;
    while (documents.size() > 1 && documents.back() == '/')
        documents.pop_back();
    // The longest path accepted is MAX_PATH - 1 bytes, leaving room for the terminator.
    if (documents.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, documents.c_str(), documents.size() + 1);
    return S_OK;
}
