#include "CStoredBlockStream.h"

#include <utility>

namespace pdfobjects {

namespace {
constexpr int kHeaderBytes = 2;       // zlib header: deflate, 32 KiB window, no dictionary
constexpr int kBlockHeaderBytes = 5;  // final bit and type byte, LEN, NLEN
constexpr int kMaxBlockData = 65535;  // LEN is 16 bits
} // namespace

CStoredBlockStream::CStoredBlockStream(std::function<int(unsigned char*, int)> source)
    : m_source(std::move(source)), m_block(kHeaderBytes + kBlockHeaderBytes + kMaxBlockData),
      m_dict(objNull) {}

CStoredBlockStream::~CStoredBlockStream() = default;

void CStoredBlockStream::reset() {
    m_pos = m_end = 0;
    m_offset = 0;
    m_bStarted = m_bFinished = false;
}

bool CStoredBlockStream::Fill() {
    if (m_bFinished)
        return false;
    m_offset += static_cast<Goffset>(m_end);
    m_pos = m_end = 0;
    if (!m_bStarted) {
        m_bStarted = true;
        m_block[m_end++] = 0x78; // (0x78 << 8 | 0x01) is a multiple of 31
        m_block[m_end++] = 0x01;
    }
    const size_t header = m_end;
    int got = 0;
    while (got < kMaxBlockData) {
        const int n = m_source(&m_block[header + kBlockHeaderBytes + got], kMaxBlockData - got);
        if (n <= 0)
            break;
        got += n;
    }
    // A block of data, or at the end of the source the final empty block (the decoder stops
    // there, before any checksum).
    m_block[header] = got > 0 ? 0x00 : 0x01;
    m_block[header + 1] = static_cast<unsigned char>(got & 0xFF);
    m_block[header + 2] = static_cast<unsigned char>(got >> 8);
    m_block[header + 3] = static_cast<unsigned char>(~got & 0xFF);
    m_block[header + 4] = static_cast<unsigned char>((~got >> 8) & 0xFF);
    m_end = header + kBlockHeaderBytes + static_cast<size_t>(got);
    if (got == 0)
        m_bFinished = true;
    return true;
}

} // namespace pdfobjects
