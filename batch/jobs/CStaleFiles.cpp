/*
 * Deletes image files beside a document's root that match its name pattern but are not among those
 * it wrote. Clean takes one document's recorded set and hands it to RemoveStaleFiles, which turns
 * the root into a path below the locked folder, walks there by descriptors, lists the folder and
 * unlinks what is left over.
 */
#include "CStaleFiles.h"

#include "COutputLock.h"
#include "FolderNames.h"
#include "ImageName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void CStaleFiles::Clean(size_t k, const std::string& root, const std::string& pattern,
                        const COutputLock& output) {
    // A document with nothing recorded gives an empty set, so every regular file matching its
    // pattern then counts as stale.
    const std::set<std::string> written = std::move(m_written[k]);
    m_written.erase(k);
    RemoveStaleFiles(output.Fd(), output.Folder(), root, written, pattern);
}

int RemoveStaleFiles(int folderFd, const std::string& folder, const std::string& root,
                     const std::set<std::string>& written, const std::string& pattern) {
    if (folderFd < 0)
        return 0;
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
    // Folder "out/" and root "out/a/doc" give relative "a/doc", title "doc", levels "a" and
    // writtenPrefix "out/a/".
    const size_t slash = relative.rfind('/');
    const std::string title = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const std::string levels = slash == std::string::npos ? "" : relative.substr(0, slash);
    const std::string writtenPrefix = root.substr(0, root.size() - title.size());

    // A separate descriptor, since the walk closes each level it leaves and folderFd must stay
    // open for the caller.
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
        // A ".." could climb out of the locked folder, so it ends the walk with nothing removed.
        const int next = name == ".." ? -1
                                      : openat(fd, name.c_str(),
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    if (fd < 0)
        return 0;
    std::vector<std::string> stale;
    for (const std::string& name : FolderNames(fd)) {
        struct stat st;
        // The set holds whole paths, so the bare name gets the root's folder back in front before
        // the lookup.
        if (IsNameOfPattern(name, pattern, title) && !written.count(writtenPrefix + name) &&
            fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            stale.push_back(name);
    }
    int removed = 0;
    for (const std::string& name : stale)
        removed += unlinkat(fd, name.c_str(), 0) == 0;
    close(fd);
    return removed;
}
