/*
 * Lists a folder through a second descriptor, copying each name because readdir may reuse its
 * entry.
 */
#include "FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

std::vector<std::string> FolderNames(int folderFd) {
    std::vector<std::string> names;
    // closedir closes the listing's descriptor, the caller's stays open.
    const int listFd =
        folderFd >= 0 ? openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (listFd < 0)
        return names;
    // On success dir owns listFd and closedir closes it; on failure it must be closed here.
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}
