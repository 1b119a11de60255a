/*
 * Gives tests a private folder and small byte-exact file helpers. The constructor creates the
 * folder and opens it to other users. The destructor first resets the modes inside it and then
 * deletes it, in that order.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
    // final path is known only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "folinex-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // Reachable by the unprivileged user that permission tests switch to.
    chmod(m_path.c_str(), 0777);
}

TempDir::~TempDir() {
    // Each entry's mode is changed before increment() moves on, so a folder left unreadable can be
    // entered on the next step. Iteration and removal errors go to ec, because a destructor must
    // not throw.
    std::error_code ec;
    // Make everything removable again, whatever a test left read-only.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        chmod(it->path().c_str(), 0777);
    std::filesystem::remove_all(m_path, ec);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in its failed state, so the write does nothing and this
    // returns false.
    return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListFolderExcept(const std::string& folder, const std::string& name) {
    std::vector<std::string> names = ListFolder(folder);
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    return names;
}
