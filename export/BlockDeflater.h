#pragma once
// Deflates one block of bytes as one part of a raw deflate stream, so that parts made apart (on
// other threads, in any order) join into one stream: a part that is not the last ends with a full
// flush (byte aligned, an empty stored block, no reference into earlier parts), the last ends the
// stream. Every part starts from a compressor set up afresh, so its bytes depend only on the
// input, the level and whether it is the last. Level 1 is ISA-L's (several times faster than
// zlib's), the other levels zlib's. ISA-L's level 1 was seen to choose other matches for the
// same part depending on where its compressor state lay in memory (rarely, about one part in
// 10^4 to 10^5, and the same way each time for one place and part: valid data, other bytes); so
// each part is deflated by two states that lie apart and kept when both agree, a third deciding
// when they do not. Used by one thread at a time; large (ISA-L's level buffer lives in the
// object).
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BlockDeflater {
public:
    // The bytes, and the alignment, of the memory a first compressor state may be given.
    static const size_t kStateBytes;
    static const size_t kStateAlign;

    // stateMemory: where the first ISA-L compressor state lives (borrowed, outlives the
    // deflater, kStateBytes at kStateAlign), so that a test can place it; null: in the object.
    explicit BlockDeflater(void* stateMemory = nullptr);
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // The most bytes Deflate appends for size bytes of input at any level.
    static size_t Bound(size_t size);
    // Appends the part for size bytes at in (size may be 0) to out; level 0 (stored) to 9.
    // False when the compressor fails (out of memory, or three level-1 encodings that all
    // differ); out is then as it was.
    bool Deflate(const unsigned char* in, size_t size, bool bLast, int level,
                 std::vector<unsigned char>& out);

private:
    // One ISA-L level-1 encoding of the part by the compressor state stream into the first used
    // bytes of out (grown to the bound when smaller); false on failure.
    bool DeflateIsal(isal_zstream& stream, const unsigned char* in, size_t size, bool bLast,
                     std::vector<unsigned char>& out, size_t& used);
    bool DeflateZlib(const unsigned char* in, size_t size, bool bLast, int level,
                     std::vector<unsigned char>& out);

    // The compressor states compared: one in the object, two more in allocations of their own,
    // so that no two share an address (each is larger than the span the fault depends on).
    isal_zstream m_isal;
    isal_zstream* m_pIsal = &m_isal; // the first state: m_isal or the memory handed in
    std::unique_ptr<isal_zstream> m_pIsalCheck[2];
    uint8_t m_isalLevel[ISAL_DEF_LVL1_DEFAULT]; // ISA-L's level-1 hash table and token buffer
    std::vector<unsigned char> m_tries[3];      // the level-1 encodings compared
    z_stream m_z;
    int m_nZlibLevel = -1; // the level m_z was set up for; -1: not set up
};
