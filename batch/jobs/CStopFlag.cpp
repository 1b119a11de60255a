/*
 * Keeps stop requests as an atomic count and signals them through a non-blocking pipe that a poll
 * can watch.
 */
#include "CStopFlag.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

CStopFlag::CStopFlag() {
    if (pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
}

CStopFlag::~CStopFlag() {
    CloseInChild();
}

void CStopFlag::Request() {
    // Counted before the write, so a pool woken by the byte already finds the request.
    ++m_nCount;
    if (m_wake[1] >= 0) {
        const char byte = 1;
        // A full pipe already wakes the pool.
        [[maybe_unused]] ssize_t ignored = write(m_wake[1], &byte, 1);
    }
}

void CStopFlag::Reset() {
    m_nCount = 0;
    DrainWake();
}

int CStopFlag::StopRequested() const {
    return m_nCount > 0 ? SIGTERM : 0;
}

int CStopFlag::StopCount() const {
    return m_nCount;
}

void CStopFlag::DrainWake() const {
    char buffer[64];
    while (m_wake[0] >= 0 && read(m_wake[0], buffer, sizeof buffer) > 0) {
    }
}

void CStopFlag::CloseInChild() {
    for (int& fd : m_wake) {
        if (fd >= 0)
            close(fd);
        // Marked closed, so that the destructor, which calls this too, does not close it again.
        fd = -1;
    }
}
