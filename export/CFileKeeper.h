#pragma once
// Takes an image file once it is complete but still unnamed, in place of its naming: a share of
// a document cut among workers names its files later, when their final numbers are known.
#include <string>

class CFileKeeper {
public:
    virtual ~CFileKeeper() = default;
    // fd: the complete file, unnamed (open for writing), that would be named path in the open
    // folder folderFd. True: the keeper owns fd from now on and the file counts as written;
    // false: the file is named as usual. Called on the writing thread.
    virtual bool Keep(int fd, int folderFd, const std::string& path) = 0;
};
