#pragma once
// The message box seam: system code calls MessageBoxA, and the GUI layer installs the handler that
// shows the real modal box (tests install one that records and answers).
#include "WinTypes.h"

#include <functional>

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

// Shows a box; returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
using MessageBoxHandler = std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)>;
// The calling thread's active window, or nullptr.
using ActiveWindowHook = std::function<HWND()>;

// Shows text under caption with the buttons and icon of type, owned by owner, through the
// installed handler. Without a handler it writes "caption: text" to stderr and returns IDOK
// (IDNO for the Yes/No forms). Null text or caption count as "".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Installs the handler; an empty function restores the stderr fallback. Returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The calling thread's active window as the installed hook reports it; nullptr without a hook.
HWND GetActiveWindow();
// Installs the hook; an empty function restores the default. Returns the previous one.
ActiveWindowHook SetActiveWindowHook(ActiveWindowHook hook);
