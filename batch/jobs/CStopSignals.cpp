/*
 * Records SIGINT and SIGTERM in process-wide variables, since a signal handler is given no object,
 * and writes a byte to a pipe to wake a poll. The object owns the pipe; the record stays after it
 * until Clear.
 */
#include "CStopSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t g_nReceived = 0;
volatile sig_atomic_t g_nCount = 0;
volatile sig_atomic_t g_nWakeFd = -1;
struct sigaction g_previous[2];
const int kSignals[2] = {SIGINT, SIGTERM};

extern "C" void OnStopSignal(int signal) {
    // The write below may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    if (g_nReceived == 0)
        g_nReceived = signal;
    g_nCount = g_nCount + 1;
    const int fd = g_nWakeFd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already wakes the loop; nothing to do on failure.
        [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

CStopSignals::CStopSignals() {
    Clear();
    // The pipe is set up before the handlers, so that even the first signal can wake the loop.
    if (pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) == 0)
        g_nWakeFd = m_wake[1];
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
}

CStopSignals::~CStopSignals() {
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_nWakeFd = -1;
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

int CStopSignals::Received() {
    return g_nReceived;
}

int CStopSignals::Count() {
    return g_nCount;
}

void CStopSignals::Clear() {
    g_nReceived = 0;
    g_nCount = 0;
}

void CStopSignals::DrainWake() const {
    char buffer[64];
    while (m_wake[0] >= 0 && read(m_wake[0], buffer, sizeof buffer) > 0) {
    }
}

void CStopSignals::CloseInChild() {
    // Unset before closing, because the handler stays installed in the child and must not write to
    // a descriptor number that may be reused.
    g_nWakeFd = -1;
    for (int& fd : m_wake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}
