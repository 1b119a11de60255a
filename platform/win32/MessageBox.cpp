/*
 * Both calls look up the services afresh each time, so a replacement takes effect from the next
 * call.
 */
#include "MessageBox.h"

#include "CDesktopServices.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // ShowMessageBox is promised non-null strings, so nulls end here.
    text = text ? text : "";
    caption = caption ? caption : "";
    CDesktopServices* services = GetDesktopServices();
    return services ? services->ShowMessageBox(owner, text, caption, type)
                    : CDesktopServices::SystemMessageBox(text, caption, type);
}

HWND GetActiveWindow() {
    CDesktopServices* services = GetDesktopServices();
    return services ? services->ActiveWindow() : nullptr;
}
