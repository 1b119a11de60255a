#include "CCustomCommandLineInfo.h"

#include "PathHelpers.h"

#include <filesystem>

namespace {
const char* const kOptionNames[] = {"i", "o", "f", "w", "h", "csd", "apn", "pfn", "qlt"};

bool IsOptionName(const CString& token) {
    for (const char* name : kOptionNames)
        if (token == name)
            return true;
    return false;
}
} // namespace

void CCustomCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    m_arrParams.Add(pszParam);
    m_arrFlags.push_back(bFlag != FALSE);
    if (!bLast)
        return;
    const INT_PTR count = m_arrParams.GetSize();
    if (count == 1 && m_arrFlags[0] &&
        (m_arrParams[0] == "-help" || m_arrParams[0] == "-version")) {
        m_bShowHelp = m_arrParams[0] == "-help";
        m_bShowVersion = !m_bShowHelp;
        return;
    }

    // Split into option pairs and bare paths. A token in a value's place is always a value, so
    // "-i -x.pdf" and "-o i" keep their meaning.
    std::vector<INT_PTR> names;
    bool complete = true;
    for (INT_PTR k = 0; k < count;) {
        if (m_arrFlags[static_cast<size_t>(k)] || IsOptionName(m_arrParams[k])) {
            if (k + 1 == count) {
                complete = false; // a name without its value: the options are ignored whole
                break;
            }
            names.push_back(k);
            k += 2;
        } else {
            m_arrPaths.Add(m_arrParams[k]);
            ++k;
        }
    }
    if (!complete)
        return;
    for (INT_PTR k : names) {
        const CString& name = m_arrParams[k];
        const CString& value = m_arrParams[k + 1];
        if (name == "i") {
            // Kept as given: on a case-sensitive file system another case names another file.
            m_strInput = value;
        } else if (name == "o") {
            m_strOutput = value;
            AddTrailingBackslash(m_strOutput);
        } else if (name == "f") {
            m_strFormat = value;
        } else if (name == "w") {
            m_strWidth = value;
        } else if (name == "h") {
            m_strHeight = value;
        } else if (name == "csd") {
            m_bCsd = value == "1";
        } else if (name == "apn") {
            m_strApn = value;
        } else if (name == "pfn") {
            m_strPfn = value;
        } else if (name == "qlt") {
            m_strQlt = value;
        }
    }
}

CString AbsoluteCommandLinePath(const CString& path, const CString& currentFolder) {
    if (path.IsEmpty())
        return CString();
    std::filesystem::path p(path.GetString());
    if (p.is_relative())
        p = std::filesystem::path(currentFolder.GetString()) / p;
    return CString(p.lexically_normal().string().c_str());
}
