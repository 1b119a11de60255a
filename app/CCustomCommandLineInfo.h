#pragma once
// The command line of Folinex: option/value pairs "i", "o", "f", "w", "h", "csd", "apn", "pfn",
// "qlt", and bare paths (PDF files and folders for the dialog's list), interpreted once the last
// token has arrived. "--help" or "--version" alone asks for that text instead of the dialog.
#include "Afx.h"

#include <vector>

class CCustomCommandLineInfo : public CCommandLineInfo {
public:
    // Collects pszParam; with bLast, walks the tokens from the start. A token with the option
    // marker, or one of the nine names without it, is an option name and takes the next token as
    // its value; any other token is a bare path (m_arrPaths). When the last option name has no
    // value, no option is stored (the bare paths still are). Known names are case-sensitive; a
    // later pair replaces an earlier one. "i" keeps its letter case; "o" gets a trailing
    // separator; "csd" is true only for "1".
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    CStringArray m_arrParams;
    CString m_strInput;
    CString m_strOutput;
    CString m_strFormat;
    CString m_strWidth;
    CString m_strHeight;
    bool m_bCsd = false;
    CString m_strApn;
    CString m_strPfn;
    CString m_strQlt;
    // The bare paths, as given and in order.
    CStringArray m_arrPaths;
    // The command line was exactly "--help" or exactly "--version".
    bool m_bShowHelp = false;
    bool m_bShowVersion = false;

private:
    std::vector<bool> m_arrFlags; // whether each token of m_arrParams had the option marker
};

// path made absolute against currentFolder (absolute, without a trailing separator unless it is
// "/"), with "." and ".." parts and repeated separators removed lexically; a trailing separator
// stays. An absolute path is only cleaned; an empty path stays empty.
CString AbsoluteCommandLinePath(const CString& path, const CString& currentFolder);
