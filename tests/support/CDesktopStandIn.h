#pragma once
// A stand-in for the desktop (CDesktopServices), in place while it lives: it answers the message
// boxes, the active window and the launches that the test gives an answer for, and passes the
// rest on to the services it replaced. Give the answers before another thread may call them.
#include "CDesktopServices.h"

#include <functional>

class CDesktopStandIn : public CDesktopServices {
public:
    // Answers each message box in place of the desktop, with the button pressed.
    std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)> messageBox;
    // Answers which window is active.
    std::function<HWND()> activeWindow;
    // Takes each launch in place of starting it; true counts as started.
    std::function<bool(const std::vector<std::string>& argv)> launch;

    int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) override;
    HWND ActiveWindow() override;
    bool Launch(const std::vector<std::string>& argv) override;
};
