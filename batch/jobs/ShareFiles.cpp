/*
 * Removes files from a folder through its open descriptor, RemoveShareFiles by a pattern of names
 * and RemoveFileIn by the last name of a path. Both ask IsRegular before unlinking, and it does
 * not follow links, so a symbolic link or a folder with a matching name is left in place.
 */
#include "ShareFiles.h"

#include "FolderNames.h"
#include "ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsRegular(int folderFd, const char* name) {
    struct stat st;
    return fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int RemoveShareFiles(int folderFd, const std::string& rootName, long coordinator, size_t doc) {
    if (folderFd < 0)
        return 0;
    // "." ROOT "-share-" PID "-" DOC "-": every share of the document; a temporary of one of its
    // files starts with one more dot.
    std::string prefix = ImageFile::ShareRootName(rootName, coordinator, doc, 0);
    // Share 0 has a one-digit number, so dropping it leaves the part that all shares have in
    // common.
    prefix.pop_back();
    std::vector<std::string> left;
    for (const std::string& name : FolderNames(folderFd)) {
        // Where the share's number starts; 0 can stand for no match because the prefix is never
        // empty.
        const size_t at = name.compare(0, prefix.size(), prefix) == 0          ? prefix.size()
                          : name.compare(0, prefix.size() + 1, "." + prefix) == 0 ? prefix.size() + 1
                                                                                   : 0;
        // The share's number, then its image's "-NNN.ext".
        if (at == 0)
            continue;
        // After the prefix, "12-001.png" matches; "-001.png" has no number and "12" has no dash,
        // so both stay.
        const size_t end = name.find_first_not_of("0123456789", at);
        if (end != std::string::npos && end > at && name[end] == '-')
            left.push_back(name);
    }
    int removed = 0;
    for (const std::string& name : left)
        if (IsRegular(folderFd, name.c_str()) && unlinkat(folderFd, name.c_str(), 0) == 0)
            ++removed;
    return removed;
}

bool RemoveFileIn(int folderFd, const std::string& path) {
    // A path that ends in a slash gives an empty name, and nothing is removed.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folderFd >= 0 && !name.empty() && IsRegular(folderFd, name.c_str()) &&
           unlinkat(folderFd, name.c_str(), 0) == 0;
}
