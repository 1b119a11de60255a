#include "Shell.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
std::mutex g_launcherLock;
ShellLauncher g_launcher;

// Starts argv[0] found on PATH with argv, no shell involved, and reaps it on a detached thread so
// the caller never waits and no zombie is left behind.
bool SpawnDetached(const std::vector<std::string>& argv) {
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
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
} // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
    if (!file || !*file)
        return reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
    if (verb && std::strcmp(verb, "open") != 0)
        return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    std::string target = file;
    // xdg-open has no "--"; a leading "./" keeps a name like "-x" from being read as an option.
    if (target[0] == '-')
        target = "./" + target;
    ShellLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(g_launcherLock);
        launcher = g_launcher;
    }
    std::vector<std::string> argv{"xdg-open", target};
    bool started = launcher ? launcher(argv) : SpawnDetached(argv);
    return reinterpret_cast<HINSTANCE>(started ? 42 : SE_ERR_NOASSOC);
}

void SetShellExecuteHook(ShellLauncher launcher) {
    std::lock_guard<std::mutex> lock(g_launcherLock);
    g_launcher = std::move(launcher);
}
