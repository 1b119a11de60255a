#pragma once
// Gives the bytes of a source as a zlib stream of stored (uncompressed) deflate blocks: the
// engine's own Flate decoder reading it hands back exactly the source's bytes, through its
// predictor when its parameters ask for one. Used by one thread.
#include <Object.h>
#include <Stream.h>

#include <functional>
#include <vector>

namespace pdfobjects {

class CStoredBlockStream : public Stream {
public:
    // source(buffer, n) fills up to n bytes and returns how many; 0 at its end. reset() does not
    // restart the source: its owner does.
    explicit CStoredBlockStream(std::function<int(unsigned char*, int)> source);
    ~CStoredBlockStream() override;

    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    int getChar() override { return m_pos < m_end || Fill() ? m_block[m_pos++] : EOF; }
    int lookChar() override { return m_pos < m_end || Fill() ? m_block[m_pos] : EOF; }
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }
    Goffset getPos() override { return m_offset + static_cast<Goffset>(m_pos); }
    void setPos(Goffset /*pos*/, int /*dir*/ = 0) override {}
    bool isBinary(bool /*last*/ = true) const override { return true; }
    BaseStream* getBaseStream() override { return nullptr; }
    Stream* getUndecodedStream() override { return this; }
    Dict* getDict() override { return nullptr; }
    Object* getDictObject() override { return &m_dict; }

private:
    // Frames the next block (or the final empty one); false after the end.
    bool Fill();

    std::function<int(unsigned char*, int)> m_source;
    std::vector<unsigned char> m_block; // header and data of the current block
    size_t m_pos = 0;
    size_t m_end = 0;
    Goffset m_offset = 0; // bytes framed before m_block
    bool m_bStarted = false;
    bool m_bFinished = false;
    Object m_dict;
};

} // namespace pdfobjects
