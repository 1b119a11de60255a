#pragma once
// The application object and the program's entry: AfxWinMain parses nothing itself; it hands the
// command line to the one CWinApp object, runs its InitInstance and returns ExitInstance's value.
#include "CCmdTarget.h"
#include "CString.h"

class CWnd;

// Receives the command-line tokens one by one (see CWinApp::ParseCommandLine).
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;
    // pszParam: the token without its option marker; bFlag: it had one; bLast: the final token.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);
    CString m_strFileName; // the first non-option token (default parsing only)
};

class CWinApp : public CCmdTarget {
public:
    // Registers this object as the application (the last one constructed wins).
    CWinApp();
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr; // the main window while it runs; read by AfxGetMainWnd

    // Set-up; returning FALSE ends the application (no message loop of its own is run).
    virtual BOOL InitInstance();
    // Clean-up; its result is the process's exit status. The default returns 0.
    virtual int ExitInstance();

    // Walks argv[1..] and calls rCmdInfo.ParseParam once per token. On Linux only "-" marks an
    // option: one leading "-" is removed and bFlag is TRUE; a leading "/" is part of a path.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // The icon resource nID (see AfxLoadIcon), or null.
    HICON LoadIcon(UINT nIDResource) const;

    // ID_HELP: asks the main window for help (its WinHelp).
    void OnHelp();

    DECLARE_MESSAGE_MAP()
};

#define ID_HELP 0xE146

// The application object, or null before one is constructed.
CWinApp* AfxGetApp();

// The program's entry: records the command line, puts the Qt message box and active window
// (CAfxDesktop) in place for the rest of the process, runs InitInstance (and nothing else when it
// returns FALSE) and returns ExitInstance().
int AfxWinMain(int argc, char** argv);

// Kept for the start-up sequence; the Qt widgets need no container set-up.
inline void AfxEnableControlContainer() {}
