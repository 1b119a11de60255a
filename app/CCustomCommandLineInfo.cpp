#include "CCustomCommandLineInfo.h"

#include "PathHelpers.h"

void CCustomCommandLineInfo::ParseParam(const char* pszParam, BOOL, BOOL bLast) {
    // The option marker is not consulted: "-i" and "i" name the same option.
    m_arrParams.Add(pszParam);
    if (!bLast || m_arrParams.GetSize() % 2 != 0)
        return;
    for (INT_PTR k = 0; k + 1 < m_arrParams.GetSize(); k += 2) {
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
