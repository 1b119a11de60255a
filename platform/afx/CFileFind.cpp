/*
 * Lists the folder once and keeps the matching names, so the walk runs over a snapshot that later
 * changes on disk don't alter. m_next is one past the current entry, with 0 meaning none yet.
 * FindFile resets both before it searches, and IsDirectory goes back to the disk.
 */
#include "CFileFind.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

BOOL CFileFind::FindFile(LPCSTR pstrName) {
    Close();
    std::string pattern = pstrName ? pstrName : "*";
    size_t slash = pattern.rfind('/');
    std::string folder;
    if (slash != std::string::npos) {
        m_root = pattern.substr(0, slash + 1);
        folder = m_root;
        pattern = pattern.substr(slash + 1);
    } else {
        // m_root stays empty here, so paths come back without "./".
        folder = ".";
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return FALSE;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The platform's wildcards ignore letter case; a leading dot is an ordinary character.
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            m_names.push_back(name);
    }
    closedir(dir);
    return m_names.empty() ? FALSE : TRUE;
}

BOOL CFileFind::FindNextFile() {
    // With two names the first call returns TRUE and the second FALSE, yet the second entry is
    // then current and still has to be read.
    if (m_next < m_names.size())
        ++m_next;
    return m_next < m_names.size() ? TRUE : FALSE;
}

CString CFileFind::GetFilePath() const {
    return m_next == 0 ? CString() : CString(m_root + m_names[m_next - 1]);
}

CString CFileFind::GetFileName() const {
    return m_next == 0 ? CString() : CString(m_names[m_next - 1]);
}

BOOL CFileFind::IsDirectory() const {
    struct stat st;
    return m_next != 0 && stat(GetFilePath(), &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

void CFileFind::Close() {
    m_root.clear();
    m_names.clear();
    m_next = 0;
}
