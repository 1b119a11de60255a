#pragma once
// The desktop as the GUI layer shows it: Qt's modal box behind MessageBoxA and the active Qt
// window behind GetActiveWindow; opening a folder or an address stays with the services it
// replaced. In place while it lives (see CDesktopServices); AfxWinMain puts one in place for the
// process.
#include "CDesktopServices.h"

class CAfxDesktop : public CDesktopServices {
public:
    // A modal QMessageBox with the caption, text, icon and buttons of type, owned by owner (or
    // any live top-level window of that handle), shown on the GUI thread whichever thread calls;
    // closing a box without a Cancel button answers its only, or its No, button.
    int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override;
    // The active modal widget or else the active window, on the GUI thread; nullptr on other
    // threads and before the application exists.
    HWND ActiveWindow() override;
};
