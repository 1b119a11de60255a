#pragma once
// The command line of Folinex: option/value pairs "i", "o", "f", "w", "h", "csd", "apn", "pfn",
// "qlt", interpreted once the last token has arrived; an odd number of tokens is ignored whole.
#include "Afx.h"

class CCustomCommandLineInfo : public CCommandLineInfo {
public:
    // Collects pszParam; with bLast, walks the tokens in pairs (name, value) and stores the
    // values of the known names (case-sensitive; a later pair replaces an earlier one).
    // "i" keeps its letter case; "o" gets a trailing separator; "csd" is true only for "1".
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
};
