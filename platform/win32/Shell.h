#pragma once
// The shell's "open" verb: hands a folder or a web address to the desktop's default handler.
#include "WinTypes.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWDEFAULT 10

// Error results below 32, as the shell reports them.
#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31

// Opens file with the desktop's handler: the desktop services in place (CDesktopServices) launch
// "xdg-open" with the argument vector {"xdg-open", file}, never through a shell; a file beginning
// with "-" is passed as "./-..." so it is never read as an option. Returns at once without
// waiting for the handler; the child is reaped in the background. verb must be "open" or null;
// parameters, directory and show are ignored.
// Result above 32 on success, SE_ERR_FNF for a null or empty file, SE_ERR_NOASSOC otherwise.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);
