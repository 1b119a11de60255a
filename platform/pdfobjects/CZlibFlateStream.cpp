#include "CZlibFlateStream.h"

#include "CStoredBlockStream.h"
#include "FilterChain.h"

#include <Dict.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

namespace pdfobjects {

namespace {
constexpr int kInBytes = 64 * 1024;
constexpr int kOutBytes = 64 * 1024;
std::atomic<bool> g_bCrossCheck{false};

bool IsFlateName(const std::string& name) {
    return name == "FlateDecode" || name == "Fl";
}

// The decode parameters the engine gave the last filter of dict's chain; false when that filter
// is not FlateDecode.
bool LastFlateParams(Dict* dict, Object* params) {
    std::vector<FilterStep> chain = ReadFilterChain(dict);
    if (chain.empty() || !IsFlateName(chain.back().name))
        return false;
    *params = std::move(chain.back().params);
    return true;
}
} // namespace

void CZlibFlateStream::SetCrossCheck(bool bOn) {
    g_bCrossCheck = bOn;
}

std::unique_ptr<CZlibFlateStream> CZlibFlateStream::Create(Stream* flate) {
    if (!flate || flate->getKind() != strFlate || !flate->getNextStream() || !flate->getDict())
        return nullptr;
    // Inline image data lies in the page's content stream, which must not be read ahead.
    Stream* bottom = flate->getNextStream();
    while (bottom->getNextStream())
        bottom = bottom->getNextStream();
    if (dynamic_cast<EmbedStream*>(bottom))
        return nullptr;
    Object params;
    if (!LastFlateParams(flate->getDict(), &params))
        return nullptr;
    std::unique_ptr<CZlibFlateStream> stream(new CZlibFlateStream(flate, std::move(params)));
    if (!stream->m_pState)
        return nullptr;
    return stream;
}

CZlibFlateStream::CZlibFlateStream(Stream* flate, Object&& params)
    : m_pFlate(flate), m_pRaw(flate->getNextStream()), m_bCrossCheck(g_bCrossCheck) {
    // Raw deflate data: the two-byte header is checked here as the engine checks it, and the
    // checksum after the data is left unread, as the engine leaves it (a check of it would only
    // turn streams the engine reads into failures, and costs time).
    m_pState = std::make_unique<inflate_state>();
    // Data stored in the file is read in blocks no larger than itself: a small image's stream
    // then allocates little.
    Goffset rawBytes = kInBytes;
    if (m_pRaw == m_pRaw->getBaseStream() && m_pRaw->getBaseStream()->getLength() > 0)
        rawBytes = std::min(rawBytes, m_pRaw->getBaseStream()->getLength());
    m_in.resize(static_cast<size_t>(rawBytes));
    // Without a predictor (the engine applies none for 1 or a value that is not an integer) the
    // inflated bytes are the result; with one, the engine's own Flate decoder over them as stored
    // blocks applies it, from the same parameters.
    if (!params.isDict())
        return;
    Object predictor = params.dictLookup("Predictor");
    if (!predictor.isInt() || predictor.getInt() == 1)
        return;
    auto* framing =
        new CStoredBlockStream([this](unsigned char* out, int n) { return Inflate(out, n); });
    Dict* dict = new Dict(flate->getDict()->getXRef());
    Object dictObj(dict);
    dict->add("Filter", Object(objName, "FlateDecode"));
    dict->add("DecodeParms", std::move(params));
    Stream* decoder = framing->addFilters(dict);
    m_pPredicted.reset(decoder);
    if (decoder == framing || decoder->getKind() != strFlate) {
        m_pPredicted.reset();
        m_pState.reset();
    }
}

CZlibFlateStream::~CZlibFlateStream() {
    m_pPredicted.reset();
}

void CZlibFlateStream::reset() {
    m_pRaw->reset();
    isal_inflate_init(m_pState.get());
    m_pState->crc_flag = ISAL_DEFLATE;
    m_pState->hist_bits = 0; // a 32 KiB window
    m_pState->avail_in = 0;
    m_bRawEnd = m_bEnd = m_bFailed = false;
    // The header: deflate, check bits right, no preset dictionary (any window size: the engine
    // decodes with a 32 KiB window whatever the header says, as the raw inflate here does).
    unsigned char header[2];
    if (m_pRaw->doGetChars(2, header) != 2 || (header[0] & 0x0F) != 8 ||
        (header[0] << 8 | header[1]) % 31 != 0 || (header[1] & 0x20) != 0)
        m_bFailed = true;
    m_outPos = m_outEnd = 0;
    m_nRead = 0;
    m_crc = 0;
    if (m_pPredicted)
        m_pPredicted->reset();
}

void CZlibFlateStream::close() {
    if (m_pPredicted)
        m_pPredicted->close();
    m_pRaw->close();
    if (m_bCrossCheck && !m_bFailed)
        CrossCheck();
}

int CZlibFlateStream::Inflate(unsigned char* out, int n) {
    if (m_bEnd || m_bFailed || n <= 0)
        return 0;
    inflate_state* state = m_pState.get();
    state->next_out = out;
    state->avail_out = static_cast<uint32_t>(n);
    while (state->avail_out > 0) {
        bool bRead = false;
        if (state->avail_in == 0 && !m_bRawEnd) {
            const int got = m_pRaw->doGetChars(static_cast<int>(m_in.size()), m_in.data());
            if (got > 0) {
                state->next_in = m_in.data();
                state->avail_in = static_cast<uint32_t>(got);
                bRead = true;
            } else {
                m_bRawEnd = true;
            }
        }
        const uint32_t roomBefore = state->avail_out;
        if (isal_inflate(state) != ISAL_DECOMP_OK) {
            m_bFailed = true; // rejected data
            break;
        }
        // The output count is 32 bits wide and lookbacks are checked against it: kept from
        // wrapping on images of more than 4 GiB (any count above the window serves).
        if (state->total_out > (1u << 30))
            state->total_out = 1u << 30;
        if (state->block_state == ISAL_BLOCK_FINISH) {
            // Bytes after the end are ignored, as the engine's decoder ignores them.
            m_bEnd = true;
            break;
        }
        // Output full: the caller has its bytes. Input used up: read on, unless the data ended
        // inside the deflate stream.
        if (state->avail_out == 0 || (state->avail_in == 0 && !m_bRawEnd))
            continue;
        if (bRead || state->avail_out != roomBefore)
            continue;
        m_bFailed = true;
        break;
    }
    return n - static_cast<int>(state->avail_out);
}

int CZlibFlateStream::ReadDecoded(unsigned char* out, int n) {
    const int got = m_pPredicted ? m_pPredicted->doGetChars(n, out) : Inflate(out, n);
    if (m_bFailed)
        return 0;
    if (m_bCrossCheck && got > 0) {
        m_crc = crc32_gzip_refl(m_crc, out, static_cast<uint64_t>(got));
        m_nRead += static_cast<unsigned>(got);
    }
    return got;
}

bool CZlibFlateStream::FillOut() {
    m_outPos = 0;
    m_out.resize(kOutBytes);
    const int got = ReadDecoded(m_out.data(), kOutBytes);
    m_outEnd = static_cast<size_t>(std::max(got, 0));
    return m_outEnd > 0;
}

int CZlibFlateStream::getChars(int nChars, unsigned char* buffer) {
    int done = 0;
    if (m_outPos < m_outEnd) {
        done = static_cast<int>(std::min<size_t>(m_outEnd - m_outPos, static_cast<size_t>(nChars)));
        std::memcpy(buffer, &m_out[m_outPos], static_cast<size_t>(done));
        m_outPos += static_cast<size_t>(done);
    }
    while (done < nChars) {
        const int got = ReadDecoded(buffer + done, nChars - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

void CZlibFlateStream::CrossCheck() {
    // The engine's decoder over the same input, up to as many bytes as were read here.
    std::vector<unsigned char> buffer(kOutBytes);
    uint32_t crc = 0;
    unsigned long long left = m_nRead;
    m_pFlate->reset();
    while (left > 0) {
        const int want = static_cast<int>(std::min<unsigned long long>(left, buffer.size()));
        const int got = m_pFlate->doGetChars(want, buffer.data());
        if (got <= 0)
            break;
        crc = crc32_gzip_refl(crc, buffer.data(), static_cast<uint64_t>(got));
        left -= static_cast<unsigned>(got);
    }
    m_pFlate->close();
    if (left != 0 || crc != m_crc) {
        std::fprintf(stderr, "ISA-L and the engine's Flate decoder differ\n");
        std::abort();
    }
}

} // namespace pdfobjects
