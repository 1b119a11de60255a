#include "FileTree.h"

#include "TempDir.h"

#include <filesystem>

std::map<std::string, std::string> FileTree(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string().substr(folder.size() + 1)] = ReadFile(entry.path());
    return files;
}
