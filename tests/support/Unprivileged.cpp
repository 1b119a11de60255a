/*
 * Drops root's rights in two ways: for good in a forked child, or for a while in the whole process
 * through the effective ids. Without root neither way changes an id.
 */
#include "Unprivileged.h"

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
} // namespace

uid_t UnprivilegedUid() { return geteuid() == 0 ? kNobody : geteuid(); }

void GiveToUnprivileged(const std::string& path) {
    if (geteuid() == 0 && chown(path.c_str(), kNobody, kNoGroup) != 0)
        std::perror("chown");
}

int RunAsUnprivileged(const std::function<int()>& body) {
    // Empties the stdio buffers first, or the child would inherit pending output and print it a
    // second time.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (geteuid() == 0) {
            // The groups go before the user id, because giving up root ends the right to change
            // them.
            if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0)
                _exit(125);
        }
        int rc = body();
        std::fflush(nullptr);
        _exit(rc);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

UnprivilegedScope::UnprivilegedScope() {
    if (geteuid() != 0)
        return;
    // The group first: once the user id is not root, the group can no longer be changed.
    m_gid = getegid();
    if (setegid(kNoGroup) != 0 || seteuid(kNobody) != 0) {
        std::perror("seteuid");
        std::abort();
    }
    m_bSwitched = true;
}

UnprivilegedScope::~UnprivilegedScope() {
    // User id 0 comes back first, since restoring the group needs root.
    if (m_bSwitched && (seteuid(0) != 0 || setegid(m_gid) != 0)) {
        std::perror("seteuid");
        std::abort();
    }
}
