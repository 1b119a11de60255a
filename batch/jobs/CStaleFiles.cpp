#include "CStaleFiles.h"

#include "ImageName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void CStaleFiles::Clean(size_t k, const std::string& root, const std::string& pattern) {
    const std::set<std::string> written = std::move(m_written[k]);
    m_written.erase(k);
    const size_t slash = root.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : root.substr(0, slash + 1);
    const std::string title = slash == std::string::npos ? root : root.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? "" : folder;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (IsNameOfPattern(name, pattern, title) && !written.count(prefix + name) &&
            fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            stale.push_back(name);
    }
    for (const std::string& name : stale)
        unlinkat(dirfd(dir), name.c_str(), 0);
    closedir(dir);
}
