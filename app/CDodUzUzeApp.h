#pragma once
// The application: parses the command line, answers "--help" and "--version" on standard output,
// runs the start-up check when an input is named, and otherwise (or when the check passes) runs
// the main dialog with the command line's PDF files and folders in its list. The process ends
// with the dialog.
#include "Afx.h"
#include "CCustomCommandLineInfo.h"

// Applies the defaults (output: the input's folder; format: "JPEG") and runs the start-up checks
// in order: input accessible, output accessible, format one of the eleven names (case-sensitive).
// Returns the diagnostic of the first failed check, ending in a line break, or "" when all pass.
// Call only when info.m_strInput is not empty.
CString CheckStartupOptions(CCustomCommandLineInfo& info);

// The text "folinex --help" prints: the command line, and folinex-export for batch use.
extern const char* const g_szHelpText;
// The text "folinex --version" prints: "folinex VERSION" and a line break.
extern const char* const g_szVersionText;

class CDodUzUzeApp : public CWinApp {
public:
    CDodUzUzeApp() = default;

    // Always FALSE. "--help" or "--version" alone prints its text on standard output and sets the
    // exit status 0 (1 when that output fails), creating no window and no Qt application. A failed
    // start-up check prints its diagnostic on standard error and sets the exit status 1 without
    // showing the dialog; otherwise the dialog runs modally, its list filled from the bare paths
    // (made absolute against the current folder) in the order given.
    BOOL InitInstance() override;
    // The process's exit status: 1 after a failed start-up check or when the help or version text
    // could not be written, else 0.
    int ExitInstance() override;

    DECLARE_MESSAGE_MAP()

private:
    int m_nExitCode = 0;
};

extern CDodUzUzeApp theApp;
