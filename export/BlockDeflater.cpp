#include "BlockDeflater.h"

#include <cstring>
#include <new>

const size_t BlockDeflater::kStateBytes = sizeof(isal_zstream);
const size_t BlockDeflater::kStateAlign = alignof(isal_zstream);

BlockDeflater::BlockDeflater(void* stateMemory) {
    std::memset(&m_isal, 0, sizeof m_isal);
    if (stateMemory)
        m_pIsal = new (stateMemory) isal_zstream();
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
    if (level != 1)
        return DeflateZlib(in, size, bLast, level, out);
    for (std::unique_ptr<isal_zstream>& check : m_pIsalCheck)
        if (!check) {
            check.reset(new (std::nothrow) isal_zstream());
            if (!check)
                return false;
        }
    size_t used[3] = {0, 0, 0};
    if (!DeflateIsal(*m_pIsal, in, size, bLast, m_tries[0], used[0]) ||
        !DeflateIsal(*m_pIsalCheck[0], in, size, bLast, m_tries[1], used[1]))
        return false;
    const auto same = [this, &used](int a, int b) {
        return used[a] == used[b] && std::memcmp(m_tries[a].data(), m_tries[b].data(), used[a]) == 0;
    };
    int agreed = 0;
    if (!same(0, 1)) {
        if (!DeflateIsal(*m_pIsalCheck[1], in, size, bLast, m_tries[2], used[2]))
            return false;
        if (same(2, 1))
            agreed = 1;
        else if (!same(2, 0))
            return false;
    }
    out.insert(out.end(), m_tries[agreed].begin(), m_tries[agreed].begin() + used[agreed]);
    return true;
}

bool BlockDeflater::DeflateIsal(isal_zstream& stream, const unsigned char* in, size_t size,
                                bool bLast, std::vector<unsigned char>& out, size_t& used) {
    // One stateless call over the whole part: ISA-L then reads only the input (no history
    // carried over), and the hash table is cleared first, so that no value left in the level
    // buffer by an earlier part can steer the choice of matches. out only grows: its bytes past
    // used are never read.
    if (out.size() < Bound(size))
        out.resize(Bound(size));
    isal_deflate_stateless_init(&stream);
    std::memset(m_isalLevel, 0, ISAL_DEF_LVL1_REQ);
    stream.level = 1;
    stream.level_buf = m_isalLevel;
    stream.level_buf_size = sizeof m_isalLevel;
    stream.gzip_flag = IGZIP_DEFLATE;
    stream.flush = bLast ? NO_FLUSH : FULL_FLUSH;
    stream.end_of_stream = bLast ? 1 : 0;
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uint32_t>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uint32_t>(Bound(size));
    if (isal_deflate_stateless(&stream) != COMP_OK)
        return false;
    used = stream.total_out;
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
    const bool bOk = bLast ? rc == Z_STREAM_END
                           : rc == Z_OK && m_z.avail_in == 0 && m_z.avail_out > 0;
    out.resize(bOk ? out.size() - m_z.avail_out : start);
    return bOk;
}
