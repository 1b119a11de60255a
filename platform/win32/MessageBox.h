#pragma once
// The message box: system code calls MessageBoxA, and the desktop services in place show it
// (CDesktopServices: the GUI layer's modal box, a line on stderr without one).
#include "WinTypes.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONERROR 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Shows text under caption with the buttons and icon of type, owned by owner, through the
// desktop services in place; returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO). Without
// services it writes "caption: text" to stderr and returns IDOK (IDNO for the Yes/No forms).
// Null text or caption count as "". Any thread.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The calling thread's active window as the desktop services in place report it; nullptr
// without services. Any thread.
HWND GetActiveWindow();
