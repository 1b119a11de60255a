#pragma once
// Where an ImageFile's bytes go. Without one an ImageFile writes straight to the system; a test
// hands in a sink that fails as a full disk would.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

class CFileSink {
public:
    virtual ~CFileSink() = default;
    // Writes up to size bytes of data to fd, whose file already holds offset bytes before them.
    // Returns the bytes written (at least 1 when size > 0), or -1 with errno set. Called on the
    // writing thread.
    virtual ssize_t Write(int fd, const void* data, size_t size, int64_t offset) = 0;
};
