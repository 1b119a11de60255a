#pragma once
// The application: parses the command line, runs the start-up check when an input is named, and
// otherwise (or when the check passes) runs the main dialog. The process ends with the dialog.
#include "Afx.h"
#include "CCustomCommandLineInfo.h"

// Applies the defaults (output: the input's folder; format: "JPEG") and runs the start-up checks
// in order: input accessible, output accessible, format one of the eleven names (case-sensitive).
// Returns the diagnostic of the first failed check, ending in a line break, or "" when all pass.
// Call only when info.m_strInput is not empty.
CString CheckStartupOptions(CCustomCommandLineInfo& info);

class CDodUzUzeApp : public CWinApp {
public:
    CDodUzUzeApp() = default;

    // Always FALSE. A failed start-up check prints its diagnostic on standard error and sets the
    // exit status 1 without showing the dialog; otherwise the dialog runs modally.
    BOOL InitInstance() override;
    // The process's exit status: 1 after a failed start-up check, else 0.
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()

private:
    int m_nExitCode = 0;
};

extern CDodUzUzeApp theApp;
