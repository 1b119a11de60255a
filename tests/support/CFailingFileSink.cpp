#include "CFailingFileSink.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

ssize_t CFailingFileSink::Write(int fd, const void* data, size_t size, int64_t offset) {
    if (offset >= m_nBytes) {
        errno = m_nError;
        return -1;
    }
    return write(fd, data, std::min<size_t>(size, static_cast<size_t>(m_nBytes - offset)));
}
