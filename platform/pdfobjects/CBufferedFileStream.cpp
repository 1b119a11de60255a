#include "CBufferedFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pdfobjects {

namespace {
// The private buffer's read size doubles after each fill, 4, 8, 16 up to 256 KB, so short reads
// stay cheap and long ones need few calls.
constexpr size_t kFirstBlock = 4 * 1024;
constexpr size_t kLargestBlock = 256 * 1024;
constexpr Goffset kSharedBlock = 64 * 1024;
constexpr int kSharedBlocks = 4;
} // namespace

// The blocks of the file read last, shared by a stream and its sub-streams (one thread).
struct CBufferedFileStream::Blocks {
    struct Block {
        Goffset offset = -1; // of its first byte in the file; -1: empty
        int bytes = 0;
        unsigned uses = 0; // when it was last used
        std::vector<char> data;
    } blocks[kSharedBlocks];
    unsigned clock = 0;
    bool bClosed = false; // CloseFile: nothing more is read

    // Reads as file.read does; reads smaller than a block go through the blocks held, the least
    // recently used one being replaced.
    int Read(GooFile& file, char* out, int n, Goffset offset) {
        // Large reads bypass the blocks, which they would otherwise flush; a negative offset has
        // no block and is left to file.read.
        if (n >= kSharedBlock || offset < 0)
            return file.read(out, n, offset);
        int done = 0;
        while (done < n) {
            const Goffset at = offset + done;
            // Rounds down to a block boundary: offset 70000 gives start 65536 and inBlock 4464.
            const Goffset start = at - at % kSharedBlock;
            Block* block = &blocks[0];
            for (Block& candidate : blocks) {
                if (candidate.offset == start) {
                    block = &candidate;
                    break;
                }
                // Blocks never filled have uses 0, so they are taken before any block in use is
                // replaced.
                if (candidate.uses < block->uses)
                    block = &candidate;
            }
            if (block->offset != start) {
                block->data.resize(static_cast<size_t>(kSharedBlock));
                // Marked empty before the read overwrites the data; otherwise a failed read would
                // leave the old offset on bytes that no longer belong to it.
                block->offset = -1;
                const int got = file.read(block->data.data(), static_cast<int>(kSharedBlock), start);
                // Bytes already copied are returned as a short read; the error is reported only
                // when there are none.
                if (got < 0)
                    return done > 0 ? done : got;
                block->offset = start;
                block->bytes = got;
            }
            block->uses = ++clock;
            const int inBlock = static_cast<int>(at - start);
            // In a 100000-byte file the block at 65536 holds 34464 bytes. Reading 100 bytes at
            // 99990 copies 10, then the next round finds count 0 and stops.
            const int count = std::min(n - done, block->bytes - inBlock);
            if (count <= 0)
                break; // the end of the file
            std::memcpy(out + done, block->data.data() + inBlock, static_cast<size_t>(count));
            done += count;
        }
        return done;
    }
};

// Passes file as a copy, not moved, because file->size() is evaluated in the same argument list in
// no fixed order.
CBufferedFileStream::CBufferedFileStream(std::shared_ptr<GooFile> file, int fd,
                                         std::shared_ptr<GooString> fileName, Goffset start,
                                         bool bLimited, Goffset length, Object&& dict,
                                         std::shared_ptr<const std::string> tail)
    : CBufferedFileStream(file, fd, std::move(fileName), start, bLimited, length, std::move(dict),
                          std::move(tail), file->size()) {}

CBufferedFileStream::CBufferedFileStream(std::shared_ptr<GooFile> file, int fd,
                                         std::shared_ptr<GooString> fileName, Goffset start,
                                         bool bLimited, Goffset length, Object&& dict,
                                         std::shared_ptr<const std::string> tail, Goffset fileEnd)
    : BaseStream(std::move(dict), length), m_file(std::move(file)), m_fd(fd),
      m_fileName(std::move(fileName)), m_start(start), m_bLimited(bLimited), m_bufferStart(start),
      m_block(kFirstBlock), m_tail(std::move(tail)), m_fileEnd(fileEnd) {
    // Data declared to run past the end of a truncated file ends there: it must not be read
    // from the added objects of a repaired copy, nor be taken for complete.
    // (Only the tail's own objects lie past the end.)
    const Goffset inFile = std::max<Goffset>(0, m_fileEnd - m_start);
    // With the file end at 1000, a start of 900 and a length of 300, the length becomes 100. A
    // start inside the tail keeps its length.
    if (m_bLimited && m_start >= 0 && (!m_tail || m_start < m_fileEnd) && this->length > inFile) {
        this->length = inFile;
        m_bCutShort = true;
    }
}

CBufferedFileStream::~CBufferedFileStream() = default;

BaseStream* CBufferedFileStream::copy() {
    auto* stream = new CBufferedFileStream(m_file, m_fd, m_fileName, m_start, m_bLimited, length,
                                           dict.copy(), m_tail, m_fileEnd);
    // The blocks must exist before the pointer is shared, or each stream would later create its
    // own set.
    SharedBlocks();
    stream->m_blocks = m_blocks;
    return stream;
}

// start is an offset in the file, not relative to this stream's start.
Stream* CBufferedFileStream::makeSubStream(Goffset start, bool bLimited, Goffset lengthA,
                                           Object&& dictA) {
    auto* stream = new CBufferedFileStream(m_file, m_fd, m_fileName, start, bLimited, lengthA,
                                           std::move(dictA), m_tail, m_fileEnd);
    SharedBlocks();
    stream->m_blocks = m_blocks;
    return stream;
}

CBufferedFileStream::Blocks& CBufferedFileStream::SharedBlocks() const {
    if (!m_blocks)
        m_blocks = std::make_shared<Blocks>();
    return *m_blocks;
}

int CBufferedFileStream::ReadFile(char* buffer, int n, Goffset offset) const {
    return SharedBlocks().Read(*m_file, buffer, n, offset);
}

// Makes offset the next byte to read. The read size restarts small, since little may be read after
// a jump.
void CBufferedFileStream::MoveTo(Goffset offset) {
    m_bufferStart = offset;
    m_pos = m_end = 0;
    m_block = kFirstBlock;
}

void CBufferedFileStream::reset() {
    m_bEndedEarly = false;
    // Must be taken before MoveTo changes the position; close returns to it once, and does nothing
    // without a preceding reset.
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
        // A negative dir counts back from the end, tail included: with size 1000, pos 200 moves to
        // 800 and pos 5000 to 0.
        const Goffset size =
            m_tail ? m_fileEnd + static_cast<Goffset>(m_tail->size()) : m_file->size();
        MoveTo(size - std::min(pos, size));
    }
}

void CBufferedFileStream::moveStart(Goffset delta) {
    // The length stays, so the end of a limited stream moves along with its start.
    m_start += delta;
    MoveTo(m_start);
}

// Bytes left in the declared range: start 100 and length 50 leave 20 at offset 130, and 0 from 150
// on.
Goffset CBufferedFileStream::Available(Goffset offset) const {
    if (!m_bLimited)
        return INT64_MAX;
    return std::max<Goffset>(0, m_start + length - offset);
}

void CBufferedFileStream::CloseFile() {
    SharedBlocks().bClosed = true;
    m_pos = m_end = 0;
}

int CBufferedFileStream::ReadAt(char* buffer, int n, Goffset offset) const {
    if (SharedBlocks().bClosed)
        return 0;
    if (!m_tail)
        return ReadFile(buffer, n, offset);
    if (offset < m_fileEnd)
        return ReadFile(buffer, static_cast<int>(std::min<Goffset>(n, m_fileEnd - offset)), offset);
    const Goffset inTail = offset - m_fileEnd;
    if (inTail >= static_cast<Goffset>(m_tail->size()))
        return 0;
    const size_t count = std::min(static_cast<size_t>(n), m_tail->size() - size_t(inTail));
    std::memcpy(buffer, m_tail->data() + inTail, count);
    return static_cast<int>(count);
}

void CBufferedFileStream::NoteEnd(Goffset offset) {
    if (m_bLimited && Available(offset) > 0)
        m_bEndedEarly = true;
}

bool CBufferedFileStream::FillBuffer() {
    // Steps over the whole buffer, so it may only be called once every buffered byte has been
    // consumed.
    m_bufferStart += static_cast<Goffset>(m_end);
    m_pos = m_end = 0;
    const Goffset want = std::min<Goffset>(static_cast<Goffset>(m_block), Available(m_bufferStart));
    if (want <= 0 || m_bufferStart < 0)
        return false;
    if (m_buffer.size() < static_cast<size_t>(want))
        m_buffer.resize(static_cast<size_t>(want));
    const int got =
        ReadAt(reinterpret_cast<char*>(m_buffer.data()), static_cast<int>(want), m_bufferStart);
    // An error and the end of the data are treated alike; either one marks a limited stream as
    // ended early if declared bytes remain.
    if (got <= 0) {
        NoteEnd(m_bufferStart);
        return false;
    }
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
            const int got =
                ReadAt(reinterpret_cast<char*>(buffer + done), static_cast<int>(want), offset);
            if (got <= 0) {
                NoteEnd(offset);
                break;
            }
            // Leaves an empty buffer positioned just after the bytes delivered, so the next fill
            // or getPos continues from there.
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

CBufferedFileStream::CopyResult CBufferedFileStream::CopyTo(int outFd) {
    const Goffset tailSize = m_tail ? static_cast<Goffset>(m_tail->size()) : 0;
    const Goffset whole = m_tail ? m_fileEnd + tailSize : m_file->size();
    Goffset offset = std::max<Goffset>(0, m_start);
    const Goffset end =
        m_bLimited ? m_start + std::max<Goffset>(0, length) : std::max(offset, whole);
    // In the kernel first, for the bytes in the file; where it cannot (other file systems, old
    // kernels) by blocks.
    const Goffset kernelEnd = m_tail ? std::min(end, m_fileEnd) : end;
    while (m_fd >= 0 && offset < kernelEnd) {
        // Passing an offset keeps the descriptor's own file position unmoved; the output is
        // written at outFd's current position.
        loff_t in = offset;
        ssize_t n = copy_file_range(m_fd, &in, outFd, nullptr,
                                    static_cast<size_t>(kernelEnd - offset), 0);
        if (n > 0) {
            offset += n;
            continue;
        }
        if (n == 0)
            return CopyResult::EndedEarly;
        if (errno == EINTR)
            continue;
        // These errors mean the kernel cannot copy between these files, so the block loop
        // continues from offset, keeping what was already copied. Any other error is a real
        // failure.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return CopyResult::Failed;
        break;
    }
    if (offset >= end)
        return CopyResult::Copied;
    // The block is only allocated (and cleared) when the kernel could not copy.
    std::vector<char> block(kLargestBlock);
    while (offset < end) {
        const int got = ReadAt(
            block.data(), static_cast<int>(std::min<Goffset>(end - offset, kLargestBlock)), offset);
        if (got < 0)
            return CopyResult::Failed;
        if (got == 0)
            return CopyResult::EndedEarly;
        // write may accept only part of the block, so the rest is offered again until all of it is
        // out.
        for (int written = 0; written < got;) {
            ssize_t n = write(outFd, block.data() + written, static_cast<size_t>(got - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return CopyResult::Failed;
            written += static_cast<int>(n);
        }
        offset += got;
    }
    return CopyResult::Copied;
}

} // namespace pdfobjects
