#pragma once
// The files below a folder with their bytes, for comparing what runs wrote.
#include <map>
#include <string>

// Every regular file below folder with its bytes, by path relative to folder (sorted); empty
// when folder does not exist.
std::map<std::string, std::string> FileTree(const std::string& folder);
