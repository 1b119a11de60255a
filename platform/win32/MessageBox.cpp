#include "MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {
// The hooks are installed at start-up by the GUI layer; the lock only keeps a late install from
// racing a call on another thread. Handlers run outside the lock since they are modal.
std::mutex g_hookLock;
MessageBoxHandler g_messageBoxHandler;
ActiveWindowHook g_activeWindowHook;
} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    text = text ? text : "";
    caption = caption ? caption : "";
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        handler = g_messageBoxHandler;
    }
    if (handler)
        return handler(owner, text, caption, type);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    UINT buttons = type & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    return std::exchange(g_messageBoxHandler, std::move(handler));
}

HWND GetActiveWindow() {
    ActiveWindowHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_activeWindowHook;
    }
    return hook ? hook() : nullptr;
}

ActiveWindowHook SetActiveWindowHook(ActiveWindowHook hook) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    return std::exchange(g_activeWindowHook, std::move(hook));
}
