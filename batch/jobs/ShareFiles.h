#pragma once
// The files a page split leaves in a root's folder, removed through the folder's descriptor
// (never through a path, which another user may have swapped for a link meanwhile).
#include <cstddef>
#include <string>

// Removes every regular file in the folder folderFd whose name is a hidden share file of
// document doc of coordinator's run for rootName (ImageFile::ShareRootName), or a temporary of
// one that a killed worker left. Returns the number removed.
int RemoveShareFiles(int folderFd, const std::string& rootName, long coordinator, size_t doc);

// Removes the file of path (its last name) in the folder folderFd when it is a regular file;
// false when nothing was removed.
bool RemoveFileIn(int folderFd, const std::string& path);
