#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Path of the folder, without a trailing separator.
    const std::string& path() const { return m_path; }
    // path() + "/" + name.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Writes bytes to path (created or replaced); true on success.
bool WriteFile(const std::string& path, const std::string& bytes);
// The whole content of path, or an empty string when it cannot be read.
std::string ReadFile(const std::string& path);
// The names in folder (no "." or ".."), sorted.
std::vector<std::string> ListFolder(const std::string& folder);
// The same without one name (an export's input beside its output files).
std::vector<std::string> ListFolderExcept(const std::string& folder, const std::string& name);
