#pragma once
// A search of one folder's entries by a wildcard pattern ("folder/*.pdf"), as the platform's
// find-file calls do it: '*' and '?' match without regard to letter case, folders are entries
// too, nothing below the folder is searched and the order is the file system's. No GUI; any thread.
#include "CString.h"
#include "WinTypes.h"

#include <string>
#include <vector>

class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() { Close(); }
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a search for pstrName: a folder path with its separator, then a pattern of the names
    // (a pattern without a separator searches the current folder; null means "*"). TRUE when at
    // least one entry matches; "." and ".." never do. Call FindNextFile before reading an entry.
    BOOL FindFile(LPCSTR pstrName = nullptr);
    // Makes the next entry the current one; TRUE while more entries follow it.
    BOOL FindNextFile();
    // The current entry: folder part of the pattern plus the name; "" before FindNextFile.
    CString GetFilePath() const;
    CString GetFileName() const;
    // Whether the current entry is a folder (a link to a folder counts as one).
    BOOL IsDirectory() const;
    // Ends the search; the finder can start another.
    void Close();

private:
    std::string m_root;               // the pattern's folder part, with its separator
    std::vector<std::string> m_names; // matching names in the file system's order
    size_t m_next = 0;                // index of the entry FindNextFile makes current
};
