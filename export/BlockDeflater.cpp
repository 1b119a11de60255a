#include "BlockDeflater.h"

#include <cstring>

BlockDeflater::BlockDeflater() {
    std::memset(&m_isal, 0, sizeof m_isal);
    std::memset(m_isalLevel, 0, sizeof m_isalLevel);
    std::memset(&m_z, 0, sizeof m_z);
}

BlockDeflater::~BlockDeflater() {
    if (m_nZlibLevel >= 0)
        deflateEnd(&m_z);
}

size_t BlockDeflater::Bound(size_t size) {
    // Stored blocks at worst: 5 bytes a 16 KiB piece (zlib's smallest), the flush's empty stored
    // block and a final block's header, with room to spare for the compressors' headers.
    return size + 5 * (size / 16384 + 2) + 64;
}

bool BlockDeflater::Deflate(const unsigned char* in, size_t size, bool bLast, int level,
                            std::vector<unsigned char>& out) {
    return level == 1 ? DeflateIsal(in, size, bLast, out) : DeflateZlib(in, size, bLast, level, out);
}

bool BlockDeflater::DeflateIsal(const unsigned char* in, size_t size, bool bLast,
                                std::vector<unsigned char>& out) {
    // One stateless call over the whole part: ISA-L then reads only the input (no internal
    // buffer, no history carried over), and the hash table is cleared first, so that no value
    // left in the level buffer by an earlier part can steer the choice of matches.
    const size_t start = out.size();
    out.resize(start + Bound(size));
    isal_deflate_stateless_init(&m_isal);
    std::memset(m_isalLevel, 0, ISAL_DEF_LVL1_REQ);
    m_isal.level = 1;
    m_isal.level_buf = m_isalLevel;
    m_isal.level_buf_size = sizeof m_isalLevel;
    m_isal.gzip_flag = IGZIP_DEFLATE;
    m_isal.flush = bLast ? NO_FLUSH : FULL_FLUSH;
    m_isal.end_of_stream = bLast ? 1 : 0;
    m_isal.next_in = const_cast<unsigned char*>(in);
    m_isal.avail_in = static_cast<uint32_t>(size);
    m_isal.next_out = out.data() + start;
    m_isal.avail_out = static_cast<uint32_t>(out.size() - start);
    const int rc = isal_deflate_stateless(&m_isal);
    if (rc != COMP_OK) {
        out.resize(start);
        return false;
    }
    out.resize(start + m_isal.total_out);
    return true;
}

bool BlockDeflater::DeflateZlib(const unsigned char* in, size_t size, bool bLast, int level,
                                std::vector<unsigned char>& out) {
    if (m_nZlibLevel != level) {
        if (m_nZlibLevel >= 0)
            deflateEnd(&m_z);
        std::memset(&m_z, 0, sizeof m_z);
        m_nZlibLevel = -1;
        if (deflateInit2(&m_z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        m_nZlibLevel = level;
    } else if (deflateReset(&m_z) != Z_OK) {
        return false;
    }
    const size_t start = out.size();
    out.resize(start + Bound(size));
    m_z.next_in = const_cast<unsigned char*>(in);
    m_z.avail_in = static_cast<uInt>(size);
    m_z.next_out = out.data() + start;
    m_z.avail_out = static_cast<uInt>(out.size() - start);
    const int rc = deflate(&m_z, bLast ? Z_FINISH : Z_FULL_FLUSH);
    const bool bOk = bLast ? rc == Z_STREAM_END : rc == Z_OK && m_z.avail_in == 0;
    out.resize(bOk ? start + (out.size() - start - m_z.avail_out) : start);
    return bOk;
}
