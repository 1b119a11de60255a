/*
 * Guards an output folder against conflicting runs by holding a non-blocking flock on its
 * descriptor for as long as the object lives. Take opens and locks; Fd then lends the same
 * descriptor to others, who must not close it.
 */
#include "COutputLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

COutputLock::~COutputLock() {
    if (m_fd >= 0)
        close(m_fd);
}

bool COutputLock::Take(const std::string& folder, bool bExclusive, std::string& error) {
    m_folder = folder;
    m_fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        error = "cannot open the output folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (flock(m_fd, (bExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
        return true;
    // Saved first, because close may overwrite errno, and both the choice of message and its text
    // depend on flock's own error.
    const int saved = errno;
    close(m_fd);
    m_fd = -1;
    if (saved == EWOULDBLOCK)
        error = bExclusive ? "another folinex-export run is writing into the output folder " +
                                 folder + "; --clean needs it alone (wait for that run to end)"
                           : "a folinex-export run with --clean holds the output folder " +
                                 folder + " (wait for it to end)";
    else
        error = "cannot lock the output folder " + folder + ": " + std::strerror(saved);
    return false;
}
