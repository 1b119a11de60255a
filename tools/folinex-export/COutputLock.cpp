/*
 * Locks an output folder against runs that would disturb each other, and removes image files left
 * there by earlier runs. The lock is an flock on the open folder, shared or exclusive, and once
 * taken it is held until the COutputLock closes its descriptor. RemoveStaleFiles starts from an
 * open descriptor of the folder and goes down one level at a time, deleting only regular files
 * that pass as images of the root's title and are not in the written set.
 */
#include "COutputLock.h"

#include "ImageFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

COutputLock::~COutputLock() {
    if (m_fd >= 0)
        close(m_fd);
}

bool COutputLock::Take(const std::string& folder, bool bExclusive, std::string& error) {
    m_folder = folder;
    m_fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        error = "cannot open the output folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    // Shared locks go together, an exclusive one goes with no other; LOCK_NB makes a conflict fail
    // at once instead of waiting.
    if (flock(m_fd, (bExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
        return true;
    // close() may change errno, so it is saved first.
    const int saved = errno;
    close(m_fd);
    m_fd = -1;
    if (saved == EWOULDBLOCK)
        error = bExclusive ? "another folinex-export run is writing into the output folder " +
                                 folder + "; --clean needs it alone (wait for that run to end)"
                           : "a folinex-export run with --clean holds the output folder " +
                                 folder + " (wait for it to end)";
    else
        error = "cannot lock the output folder " + folder + ": " + std::strerror(saved);
    return false;
}

// With folder "out/" and root "out/a/T", prefix is "out/", title "T", levels "a" and
// written_prefix "out/a/". Returns how many files were removed; a folder that cannot be opened
// gives 0.
int RemoveStaleFiles(int folderFd, const std::string& folder, const std::string& root,
                     const std::set<std::string>& written) {
    std::string base = folder.empty() ? "." : folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string prefix = base == "/" ? base : base + "/";
    // The root's folder below folder, and the title its files start with.
    std::string relative = root;
    if (root.compare(0, prefix.size(), prefix) == 0)
        relative = root.substr(prefix.size());
    else if (base != "." || root.find('/') != std::string::npos)
        return 0; // not below the folder locked: nothing of ours to clean
    const size_t slash = relative.rfind('/');
    const std::string title = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const std::string levels = slash == std::string::npos ? "" : relative.substr(0, slash);
    const std::string written_prefix = root.substr(0, root.size() - title.size());

    int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (fd >= 0 && start < levels.size()) {
        size_t end = levels.find('/', start);
        if (end == std::string::npos)
            end = levels.size();
        const std::string name = levels.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        // O_NOFOLLOW checks only the last part of a path, so each level is opened by itself; a
        // symbolic link or ".." ends the walk.
        const int next = name == ".." ? -1
                                      : openat(fd, name.c_str(),
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    if (fd < 0)
        return 0;
    // Once this succeeds dir owns fd, and closedir() closes it.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return 0;
    }
    // Names are gathered first so that this loop does not delete entries while readdir() goes
    // through the folder.
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (ImageFile::IsImageFileOf(name, title) && !written.count(written_prefix + name) &&
            fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            stale.push_back(name);
    }
    int removed = 0;
    for (const std::string& name : stale)
        removed += unlinkat(dirfd(dir), name.c_str(), 0) == 0;
    closedir(dir);
    return removed;
}
