#include "CBufferedFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pdfobjects {

namespace {
constexpr size_t kFirstBlock = 4 * 1024;
constexpr size_t kLargestBlock = 256 * 1024;
} // namespace

CBufferedFileStream::CBufferedFileStream(std::shared_ptr<GooFile> file, int fd,
                                         std::shared_ptr<GooString> fileName, Goffset start,
                                         bool bLimited, Goffset length, Object&& dict)
    : BaseStream(std::move(dict), length), m_file(std::move(file)), m_fd(fd),
      m_fileName(std::move(fileName)), m_start(start), m_bLimited(bLimited), m_bufferStart(start),
      m_block(kFirstBlock) {}

CBufferedFileStream::~CBufferedFileStream() = default;

BaseStream* CBufferedFileStream::copy() {
    return new CBufferedFileStream(m_file, m_fd, m_fileName, m_start, m_bLimited, length,
                                   dict.copy());
}

Stream* CBufferedFileStream::makeSubStream(Goffset start, bool bLimited, Goffset lengthA,
                                           Object&& dictA) {
    return new CBufferedFileStream(m_file, m_fd, m_fileName, start, bLimited, lengthA,
                                   std::move(dictA));
}

void CBufferedFileStream::MoveTo(Goffset offset) {
    m_bufferStart = offset;
    m_pos = m_end = 0;
    m_block = kFirstBlock;
}

void CBufferedFileStream::reset() {
    m_savedPos = getPos();
    m_bSaved = true;
    MoveTo(m_start);
}

void CBufferedFileStream::close() {
    if (m_bSaved) {
        MoveTo(m_savedPos);
        m_bSaved = false;
    }
}

void CBufferedFileStream::setPos(Goffset pos, int dir) {
    if (dir >= 0) {
        MoveTo(pos);
    } else {
        const Goffset size = m_file->size();
        MoveTo(size - std::min(pos, size));
    }
}

void CBufferedFileStream::moveStart(Goffset delta) {
    m_start += delta;
    MoveTo(m_start);
}

Goffset CBufferedFileStream::Available(Goffset offset) const {
    if (!m_bLimited)
        return INT64_MAX;
    return std::max<Goffset>(0, m_start + length - offset);
}

bool CBufferedFileStream::FillBuffer() {
    m_bufferStart += static_cast<Goffset>(m_end);
    m_pos = m_end = 0;
    const Goffset want = std::min<Goffset>(static_cast<Goffset>(m_block), Available(m_bufferStart));
    if (want <= 0 || m_bufferStart < 0)
        return false;
    if (m_buffer.size() < static_cast<size_t>(want))
        m_buffer.resize(static_cast<size_t>(want));
    const int got = m_file->read(reinterpret_cast<char*>(m_buffer.data()), static_cast<int>(want),
                                 m_bufferStart);
    if (got <= 0)
        return false;
    m_end = static_cast<size_t>(got);
    // Reading on: the next block may be larger.
    m_block = std::min(m_block * 2, kLargestBlock);
    return true;
}

int CBufferedFileStream::getChars(int nChars, unsigned char* buffer) {
    int done = 0;
    while (done < nChars) {
        if (m_pos < m_end) {
            const size_t count = std::min(m_end - m_pos, static_cast<size_t>(nChars - done));
            std::memcpy(buffer + done, m_buffer.data() + m_pos, count);
            m_pos += count;
            done += static_cast<int>(count);
            continue;
        }
        const int rest = nChars - done;
        if (static_cast<size_t>(rest) >= kLargestBlock) {
            // A large read goes straight into the caller's buffer.
            const Goffset offset = m_bufferStart + static_cast<Goffset>(m_end);
            const Goffset want = std::min<Goffset>(rest, Available(offset));
            if (want <= 0 || offset < 0)
                break;
            const int got = m_file->read(reinterpret_cast<char*>(buffer + done),
                                         static_cast<int>(want), offset);
            if (got <= 0)
                break;
            m_bufferStart = offset + got;
            m_pos = m_end = 0;
            done += got;
            continue;
        }
        if (!FillBuffer())
            break;
    }
    return done;
}

bool CBufferedFileStream::CopyTo(int outFd) {
    const Goffset size = m_file->size();
    Goffset offset = std::min(m_start, size);
    const Goffset end = std::min(size, m_bLimited ? m_start + std::max<Goffset>(0, length) : size);
    // In the kernel first; where it cannot (other file systems, old kernels) by blocks.
    while (m_fd >= 0 && offset < end) {
        loff_t in = offset;
        ssize_t n =
            copy_file_range(m_fd, &in, outFd, nullptr, static_cast<size_t>(end - offset), 0);
        if (n > 0) {
            offset += n;
            continue;
        }
        if (n == 0)
            return true; // the file ended early, as a read would
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break;
    }
    if (offset >= end)
        return true;
    // The block is only allocated (and cleared) when the kernel could not copy.
    std::vector<char> block(kLargestBlock);
    while (offset < end) {
        const int got = m_file->read(
            block.data(), static_cast<int>(std::min<Goffset>(end - offset, kLargestBlock)), offset);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (int written = 0; written < got;) {
            ssize_t n = write(outFd, block.data() + written, static_cast<size_t>(got - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += static_cast<int>(n);
        }
        offset += got;
    }
    return true;
}

} // namespace pdfobjects
