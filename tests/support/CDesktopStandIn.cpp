#include "CDesktopStandIn.h"

int CDesktopStandIn::ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return messageBox ? messageBox(owner, text, caption, type)
                      : CDesktopServices::ShowMessageBox(owner, text, caption, type);
}

HWND CDesktopStandIn::ActiveWindow() {
    return activeWindow ? activeWindow() : CDesktopServices::ActiveWindow();
}

bool CDesktopStandIn::Launch(const std::vector<std::string>& argv) {
    return launch ? launch(argv) : CDesktopServices::Launch(argv);
}
