#pragma once
// Deflates one block of bytes as one part of a raw deflate stream, so that parts made apart (on
// other threads, in any order) join into one stream: a part that is not the last ends with a full
// flush (byte aligned, an empty stored block, no reference into earlier parts), the last ends the
// stream. Every part starts from a compressor reset afresh, so its bytes depend only on the
// input, the level and whether it is the last. zlib at every level: ISA-L's level 1, several
// times faster, was seen to encode the same part differently from run to run when several
// threads of one process deflated (valid data, the same pixels, other bytes). Used by one thread
// at a time.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class BlockDeflater {
public:
    BlockDeflater();
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // The most bytes Deflate appends for size bytes of input at any level.
    static size_t Bound(size_t size);
    // Appends the part for size bytes at in (size may be 0) to out; level 0 (stored) to 9.
    // False when the compressor fails (out of memory); out is then as it was.
    bool Deflate(const unsigned char* in, size_t size, bool bLast, int level,
                 std::vector<unsigned char>& out);

private:
    z_stream m_z;
    int m_nZlibLevel = -1; // the level m_z was set up for; -1: not set up
};
