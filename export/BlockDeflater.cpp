#include "BlockDeflater.h"

#include <cstring>

BlockDeflater::BlockDeflater() {
    std::memset(&m_z, 0, sizeof m_z);
}

BlockDeflater::~BlockDeflater() {
    if (m_nZlibLevel >= 0)
        deflateEnd(&m_z);
}

size_t BlockDeflater::Bound(size_t size) {
    // Stored blocks at worst: 5 bytes a 16 KiB piece (zlib's smallest), the flush's empty stored
    // block and a final block's header, with room to spare.
    return size + 5 * (size / 16384 + 2) + 64;
}

bool BlockDeflater::Deflate(const unsigned char* in, size_t size, bool bLast, int level,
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
    const bool bOk = bLast ? rc == Z_STREAM_END
                           : rc == Z_OK && m_z.avail_in == 0 && m_z.avail_out > 0;
    out.resize(bOk ? out.size() - m_z.avail_out : start);
    return bOk;
}
