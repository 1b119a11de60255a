#pragma once
// The message box: system code calls MessageBoxA, and the desktop services in place show it
// (CDesktopServices: the GUI layer's modal box, a line on stderr without one), whose header also
// defines the box's types (MB_...) and answers (ID...).
#include "CDesktopServices.h"
#include "WinTypes.h"

// Shows text under caption with the buttons and icon of type, owned by owner, through the
// desktop services in place; returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO). Without
// services it writes "caption: text" to stderr and returns IDOK (IDNO for the Yes/No forms).
// Null text or caption count as "". Any thread.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The calling thread's active window as the desktop services in place report it; nullptr
// without services. Any thread.
HWND GetActiveWindow();
