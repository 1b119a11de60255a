#pragma once
// Files dropped from the desktop's file manager: a window that accepts them receives WM_DROPFILES
// with an HDROP that names the dropped files, read with DragQueryFileA. GUI thread.
#include "CCmdTarget.h"

#define WM_DROPFILES 0x0233

typedef struct HDROP__* HDROP;

// Lets the window hWnd take drops of local files (TRUE) or stops it (FALSE). A dropped set of
// files reaches the window's procedure as WM_DROPFILES; for a control of a dialog it reaches the
// dialog, as the control's notifications do. Other data (text, links to remote places) is refused.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);

// iFile 0xFFFFFFFF: the number of files. Otherwise the full path of file iFile (empty when out of
// range): with a null buffer its length in bytes without the terminator; else it is copied into
// lpszFile (cch bytes with the terminator, cut to fit) and the bytes copied are returned.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);

// Ends the use of hDrop. The layer owns the drop and releases it when the WM_DROPFILES handler
// returns, so this only marks the end; hDrop must not be used after the handler.
void DragFinish(HDROP hDrop);

// Message-map entry: void OnDropFiles(HDROP hDropInfo).
#define ON_WM_DROPFILES()                                                                          \
    {WM_DROPFILES, 0, 0, [](CCmdTarget* p, WPARAM wParam, LPARAM) -> LRESULT {                     \
         static_cast<ThisClass*>(p)->OnDropFiles(reinterpret_cast<HDROP>(wParam));                 \
         return 0;                                                                                 \
     }},
