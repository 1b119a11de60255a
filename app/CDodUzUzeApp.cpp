/*
 * Runs the program from command line to exit status. InitInstance parses the arguments and then
 * leaves in one of three ways: it prints the help or version text, prints the diagnostic of a
 * failed start-up check, or runs the modal dialog to its end. Each way returns FALSE, so the
 * framework starts no message loop of its own and goes on to ExitInstance, which hands over the
 * m_nExitCode set on the way.
 */
#include "CDodUzUzeApp.h"

#include "CDodUzUzeDlg.h"
#include "OutputFormats.h"
#include "PathHelpers.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

#ifndef FOLINEX_VERSION
// Must be a quoted string, because g_szVersionText joins it to its neighbours as adjacent
// literals: "0" gives "folinex 0" and a line break.
#define FOLINEX_VERSION "0"
#endif

const char* const g_szHelpText =
    "Usage: folinex [PDF_FILE | FOLDER]...\n"
    "       folinex -i INPUT [-o OUTPUT_FOLDER] [-f FORMAT] [PDF_FILE | FOLDER]...\n"
    "       folinex --help | --version\n"
    "\n"
    "Opens the Folinex dialog, which pulls the images out of PDF documents. Each PDF file\n"
    "named, and the *.pdf files of each folder named, are put in the dialog's list.\n"
    "\n"
    "  -i INPUT          open the dialog only when INPUT, a file or folder, exists and may\n"
    "                    be read and written; otherwise print why and exit with status 1\n"
    "  -o OUTPUT_FOLDER  with -i: a folder that must exist and be writable (default:\n"
    "                    the folder of INPUT)\n"
    "  -f FORMAT         with -i: one of the dialog's format names (default: JPEG)\n"
    "  --help            print this text\n"
    "  --version         print the version\n"
    "\n"
    "An option and its value are two arguments. When the last option has no value, every\n"
    "option is ignored; -w, -h, -csd, -apn, -pfn and -qlt are accepted and ignored.\n"
    "\n"
    "For batch export without the dialog, use folinex-export (see folinex-export --help).\n"
    "\n"
    "Settings are kept in settings.ini beside the program when it can be written there, else\n"
    "in $XDG_CONFIG_HOME/folinex/settings.ini (by default ~/.config/folinex/settings.ini).\n";

const char* const g_szVersionText = "folinex " FOLINEX_VERSION "\n";

CDodUzUzeApp theApp;

BEGIN_MESSAGE_MAP(CDodUzUzeApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CString CheckStartupOptions(CCustomCommandLineInfo& info) {
    // Changes the caller's info: input "/data/a.pdf" without an output gives "/data/".
    if (info.m_strOutput.IsEmpty())
        info.m_strOutput = GetPathDirectory(info.m_strInput);
    if (info.m_strFormat.IsEmpty())
        info.m_strFormat = "JPEG";
    // Tested before the output, so a bad input is reported as such even when the output folder was
    // derived from it.
    if (!IsPathAccessible(info.m_strInput))
        return "Invalid input file or path.\n";
    if (!IsPathAccessible(info.m_strOutput))
        return "Invalid output path.\n";
    for (const char* format : g_arrOutputFormats)
        if (info.m_strFormat == format)
            return CString();
    return "Invalid output format.\n";
}

BOOL CDodUzUzeApp::InitInstance() {
    AfxEnableControlContainer();
    m_nExitCode = 0;

    CCustomCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    if (cmdInfo.m_bShowHelp || cmdInfo.m_bShowVersion) {
        // Standard output may be buffered, so a write error can first show at the flush; ferror
        // also catches one met earlier.
        std::fputs(cmdInfo.m_bShowHelp ? g_szHelpText : g_szVersionText, stdout);
        // Output that could not be written (a full disk, a closed pipe) is a failure.
        m_nExitCode = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        return FALSE;
    }

    // Without an input the other options are not checked at all, and the dialog opens.
    if (!cmdInfo.m_strInput.IsEmpty()) {
        CString diagnostic = CheckStartupOptions(cmdInfo);
        if (!diagnostic.IsEmpty()) {
            std::fputs(diagnostic, stderr);
            std::fflush(stderr);
            m_nExitCode = 1;
            return FALSE;
        }
    }

    CDodUzUzeDlg dlg;
    char current[PATH_MAX];
    // When getcwd fails, the paths go to the dialog as given. Otherwise "docs/../a.pdf" in
    // "/home/u" becomes "/home/u/a.pdf".
    CString currentFolder = getcwd(current, sizeof current) ? current : "";
    for (INT_PTR k = 0; k < cmdInfo.m_arrPaths.GetSize(); ++k)
        dlg.m_arrStartupPaths.Add(
            currentFolder.IsEmpty()
                ? cmdInfo.m_arrPaths[k]
                : AbsoluteCommandLinePath(cmdInfo.m_arrPaths[k], currentFolder));
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog object goes at the end of this scope: no worker may still be using it.
    AfxWaitForWorkerThreads();
    // Cleared after the wait, since a finishing batch may still ask for the main window, and
    // before dlg is destroyed, so the pointer never dangles.
    m_pMainWnd = nullptr;
    return FALSE;
}

int CDodUzUzeApp::ExitInstance() {
    return m_nExitCode;
}
