#pragma once
// Deflates one block of bytes as one part of a raw deflate stream, so that parts made apart (on
// other threads, in any order) join into one stream: a part that is not the last ends with a full
// flush (byte aligned, an empty stored block, no reference into earlier parts), the last ends the
// stream. Every part starts from a state set up afresh, so its bytes depend only on the input,
// the level and whether it is the last, never on the compressor's address, on what it
// compressed before or on the memory it was given. ISA-L at level 1, zlib at the others. Used by
// one thread at a time; large (about 350 KiB: the compressors' state lives in the object).
#include <isa-l/igzip_lib.h>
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
    // False when the compressor fails (out of memory); out then holds an undefined part.
    bool Deflate(const unsigned char* in, size_t size, bool bLast, int level,
                 std::vector<unsigned char>& out);

private:
    bool DeflateIsal(const unsigned char* in, size_t size, bool bLast,
                     std::vector<unsigned char>& out);
    bool DeflateZlib(const unsigned char* in, size_t size, bool bLast, int level,
                     std::vector<unsigned char>& out);

    isal_zstream m_isal;
    uint8_t m_isalLevel[ISAL_DEF_LVL1_DEFAULT]; // ISA-L's level-1 hash table and token buffer
    z_stream m_z;
    int m_nZlibLevel = -1; // the level m_z was set up for; -1: not set up
};
