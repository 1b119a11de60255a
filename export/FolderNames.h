#pragma once
// The names in an open folder, for the sweeps that remove files a run left behind.
#include <string>
#include <vector>

// The names in the folder open on folderFd (borrowed), "." and ".." left out, in the order the
// system lists them. Listed through a descriptor of its own, so folderFd stays open and its
// position untouched; empty when the folder cannot be listed.
std::vector<std::string> FolderNames(int folderFd);
