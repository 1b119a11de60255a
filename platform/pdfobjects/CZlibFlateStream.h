#pragma once
// The Flate layer of an image (zlib format) inflated by ISA-L in place of the engine's own
// decoder, which is several times slower. A PNG or TIFF predictor is still the engine's: the
// inflated bytes are handed to a decoder of the engine's own, built from the same parameters, as
// stored blocks. The header is checked and the checksum ignored as the engine does. The bytes read
// are the engine's bytes for every stream ISA-L decodes to its end or that the reader leaves
// before its end; where ISA-L rejects the data, or the data ends before the deflate stream does,
// Failed() turns true and the image must be read again from the engine's own stream.
#include <Object.h>
#include <Stream.h>

#include <cstdint>
#include <memory>
#include <vector>

struct inflate_state;

namespace pdfobjects {

class CInflateWitness;

class CZlibFlateStream : public Stream {
public:
    // A stream giving the bytes of flate, the engine's Flate stream at the end of an image's
    // filter chain; null when flate is not one, or its data is inline in a content stream (read
    // in blocks here, it would be read past its end).
    // flate is not owned and must outlive the result; the two must not be read at the same time
    // (they share flate's input). witness, when given, is told what each read inflated (borrowed,
    // outlives the result).
    static std::unique_ptr<CZlibFlateStream> Create(Stream* flate,
                                                    CInflateWitness* witness = nullptr);
    ~CZlibFlateStream() override;

    // True once the bytes read since reset() may differ from the engine's: a header the engine
    // refuses, data ISA-L rejects, or data that ends inside the deflate stream. Reading then gives
    // no more bytes.
    bool Failed() const { return m_bFailed; }

    StreamKind getKind() const override { return strFlate; }
    void reset() override;
    void close() override;
    int getChar() override { return m_outPos < m_outEnd || FillOut() ? m_out[m_outPos++] : EOF; }
    int lookChar() override { return m_outPos < m_outEnd || FillOut() ? m_out[m_outPos] : EOF; }
    int getUnfilteredChar() override { return m_pRaw->getUnfilteredChar(); }
    void unfilteredReset() override { m_pRaw->unfilteredReset(); }
    Goffset getPos() override { return m_pRaw->getPos(); }
    void setPos(Goffset /*pos*/, int /*dir*/ = 0) override {}
    bool isBinary(bool /*last*/ = true) const override { return m_pRaw->isBinary(false); }
    BaseStream* getBaseStream() override { return m_pRaw->getBaseStream(); }
    Stream* getUndecodedStream() override { return m_pRaw->getUndecodedStream(); }
    Dict* getDict() override { return m_pRaw->getDict(); }
    Object* getDictObject() override { return m_pRaw->getDictObject(); }
    Stream* getNextStream() const override { return m_pRaw; }

private:
    CZlibFlateStream(Stream* flate, Object&& predictorParams, CInflateWitness* witness);

    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override;

    // Inflates up to n bytes into out; fewer only at the end of the deflate stream or on failure.
    int Inflate(unsigned char* out, int n);
    // Reads the next bytes into m_out; false when there are none.
    bool FillOut();
    // The bytes after the inflate: straight from ISA-L, or through the engine's predictor.
    int ReadDecoded(unsigned char* out, int n);

    Stream* m_pFlate;
    Stream* m_pRaw;                       // the deflate data (flate's input)
    std::unique_ptr<Stream> m_pPredicted; // the engine's predictor over our inflated bytes
    std::unique_ptr<inflate_state> m_pState; // ISA-L's state (87 KB), one per stream
    std::vector<unsigned char> m_in;
    bool m_bRawEnd = false;
    bool m_bEnd = false;
    bool m_bFailed = false;
    std::vector<unsigned char> m_out; // for getChar and lookChar, allocated at their first use
    size_t m_outPos = 0;
    size_t m_outEnd = 0;
    CInflateWitness* m_pWitness;
    uint64_t m_nRead = 0; // bytes handed out since reset (for the witness only)
    uint32_t m_crc = 0;
};

} // namespace pdfobjects
