#pragma once
// A file sink that fails every file's write with one error once the file holds a given number of
// bytes, as a disk that fills up would.
#include <CFileSink.h>

class CFailingFileSink : public CFileSink {
public:
    // Every file takes bytes bytes, then its writes fail with error.
    CFailingFileSink(int64_t bytes, int error) : m_nBytes(bytes), m_nError(error) {}
    ssize_t Write(int fd, const void* data, size_t size, int64_t offset) override;

private:
    int64_t m_nBytes;
    int m_nError;
};
