/*
 * Keeps the live services as a linked list: g_pServices is the newest, and each m_pReplaced leads
 * to the one below. A call enters at the top, and the base class's methods hand it down until an
 * override answers or the chain ends in the system's own version. The lock guards the links, not
 * the objects' lifetime, so no call may be running on a service while it is destroyed.
 */
#include "CDesktopServices.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
// Workers show boxes and open folders; the lock keeps a replacement from racing their reads.
std::mutex g_servicesLock;
CDesktopServices* g_pServices = nullptr;
} // namespace

CDesktopServices::CDesktopServices() {
    std::lock_guard<std::mutex> lock(g_servicesLock);
    m_pReplaced = g_pServices;
    g_pServices = this;
}

CDesktopServices::~CDesktopServices() {
    std::lock_guard<std::mutex> lock(g_servicesLock);
    // Usually the one in place; one further down is taken out of the chain where it stands.
    if (g_pServices == this) {
        g_pServices = m_pReplaced;
        return;
    }
    // With C over B over A, destroying B links C to A; otherwise C would keep a pointer to a
    // destroyed object.
    for (CDesktopServices* s = g_pServices; s; s = s->m_pReplaced)
        if (s->m_pReplaced == this) {
            s->m_pReplaced = m_pReplaced;
            return;
        }
}

CDesktopServices* CDesktopServices::Replaced() const {
    std::lock_guard<std::mutex> lock(g_servicesLock);
    return m_pReplaced;
}

CDesktopServices* GetDesktopServices() {
    std::lock_guard<std::mutex> lock(g_servicesLock);
    return g_pServices;
}

int CDesktopServices::ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Replaced() releases the lock before the next service is called: that one may call Replaced()
    // too, and locking this non-recursive mutex twice on one thread could deadlock.
    CDesktopServices* replaced = Replaced();
    return replaced ? replaced->ShowMessageBox(owner, text, caption, type)
                    : SystemMessageBox(text, caption, type);
}

HWND CDesktopServices::ActiveWindow() {
    CDesktopServices* replaced = Replaced();
    return replaced ? replaced->ActiveWindow() : nullptr;
}

bool CDesktopServices::Launch(const std::vector<std::string>& argv) {
    CDesktopServices* replaced = Replaced();
    return replaced ? replaced->Launch(argv) : SystemLaunch(argv);
}

int CDesktopServices::SystemMessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    // The mask drops the icon bits: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 4, MB_YESNO.
    UINT buttons = type & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
}

bool CDesktopServices::SystemLaunch(const std::vector<std::string>& argv) {
    if (argv.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The caller may be a worker thread with signals blocked or ignored; the opener starts clean.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return false;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return false;
    // pid is captured by value because this function returns while the thread is still waiting.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
