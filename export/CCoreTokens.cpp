/*
 * Hands out cores as bytes in a non-blocking pipe, so the kernel does the sharing between threads
 * and forked processes and no lock is needed. The constructor fills the pipe with one byte per
 * token; Take reads a byte out and Give writes one back, so each Give must follow a successful
 * Take. CoresGiven stands apart from the pipe and works out a core count from the affinity mask
 * and the cgroup quotas.
 */
#include "CCoreTokens.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace {

// The CPU quota of this process's control group (cgroup v2) and of those above it,
// in whole cores rounded up; 0 when none limits the process.
int CgroupCores() {
    std::FILE* file = std::fopen("/proc/self/cgroup", "re");
    if (!file)
        return 0;
    char line[4096];
    std::string path;
    while (std::fgets(line, sizeof line, file)) {
        const std::string text = line;
        if (text.compare(0, 3, "0::") == 0) { // the cgroup v2 hierarchy
            path = text.substr(3);
            // The root group "/" becomes an empty path, which ends the climb below.
            while (!path.empty() && (path.back() == '\n' || path.back() == '/'))
                path.pop_back();
        }
    }
    std::fclose(file);
    int cores = 0;
    for (;;) {
        if (std::FILE* max = std::fopen(("/sys/fs/cgroup" + path + "/cpu.max").c_str(), "re")) {
            char quota[32] = {};
            long long period = 0;
            if (std::fscanf(max, "%31s %lld", quota, &period) == 2 && period > 0 &&
                std::string(quota) != "max") {
                const long long limit = std::atoll(quota);
                // Rounds up: quota 150000 over period 100000 gives 2 cores.
                const int here = static_cast<int>(std::max(1LL, (limit + period - 1) / period));
                cores = cores == 0 ? here : std::min(cores, here);
            }
            std::fclose(max);
        }
        if (path.empty())
            return cores;
        // Climbs to the parent, "/a/b" to "/a" to "", since a tighter quota above also binds.
        path.resize(path.rfind('/'));
    }
}

} // namespace

CCoreTokens::CCoreTokens(int count) {
    if (count <= 0 || pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    const std::string tokens(static_cast<size_t>(count), 't');
    const ssize_t written = write(m_fds[1], tokens.data(), tokens.size());
    // A non-blocking write may take fewer bytes than asked when the pipe is full, so the count is
    // what went in.
    m_nCount = written > 0 ? static_cast<int>(written) : 0;
}

CCoreTokens::~CCoreTokens() {
    for (int fd : m_fds)
        if (fd >= 0)
            close(fd);
}

bool CCoreTokens::Take(int timeoutMs) {
    if (m_nCount == 0)
        return false;
    for (;;) {
        char token;
        if (read(m_fds[0], &token, 1) == 1)
            return true;
        if (errno == EINTR)
            continue;
        // EAGAIN means the pipe is empty at the moment; other errors end the attempt at once.
        if (errno != EAGAIN || timeoutMs <= 0)
            return false;
        pollfd wait = {m_fds[0], POLLIN, 0};
        if (poll(&wait, 1, timeoutMs) <= 0)
            return false;
        timeoutMs = 0; // one wait; another thread may have taken the token meanwhile
    }
}

void CCoreTokens::Give() {
    const char token = 't';
    while (write(m_fds[1], &token, 1) < 0 && errno == EINTR) {
    }
}

int CCoreTokens::CoresGiven() {
    int cores = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
    if (cores <= 0)
        cores = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    const int quota = CgroupCores();
    return quota > 0 ? std::min(cores, quota) : cores;
}
