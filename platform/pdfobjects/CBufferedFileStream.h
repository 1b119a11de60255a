#pragma once
// The engine's view of the input file: a base stream that reads the file in large blocks. The
// engine's own file stream reads 256 bytes per system call, which dominates the export of large
// images; this one starts small (objects are small) and doubles its block while reading on
// sequentially, up to 256 KiB, and hands large reads straight to the caller's buffer.
#include <Object.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <goo/gfile.h>

#include <memory>
#include <vector>

namespace pdfobjects {

class CBufferedFileStream : public BaseStream {
public:
    // A stream over [start, start + length) of file when limited, else from start to the end.
    // The file is shared by the stream and every sub-stream made from it; fd is its descriptor
    // (owned by file), or -1 when unknown.
    CBufferedFileStream(std::shared_ptr<GooFile> file, int fd, std::shared_ptr<GooString> fileName,
                        Goffset start, bool bLimited, Goffset length, Object&& dict);
    ~CBufferedFileStream() override;

    BaseStream* copy() override;
    Stream* makeSubStream(Goffset start, bool bLimited, Goffset length, Object&& dict) override;
    StreamKind getKind() const override { return strWeird; }
    void reset() override;
    void close() override;
    int getChar() override { return (m_pos >= m_end && !FillBuffer()) ? EOF : m_buffer[m_pos++]; }
    int lookChar() override { return (m_pos >= m_end && !FillBuffer()) ? EOF : m_buffer[m_pos]; }
    Goffset getPos() override { return m_bufferStart + static_cast<Goffset>(m_pos); }
    // dir >= 0: pos is an offset in the file; dir < 0: pos counts back from the end of the file.
    void setPos(Goffset pos, int dir = 0) override;
    Goffset getStart() override { return m_start; }
    void moveStart(Goffset delta) override;
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }
    GooString* getFileName() override { return m_fileName.get(); }

    // Copies every byte of the stream, as reset() and reading to the end would give them, to the
    // descriptor outFd at its current position, inside the kernel where it can. Returns false
    // when reading or writing failed. The read position is not changed.
    bool CopyTo(int outFd);

private:
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override;

    // Bytes that may still be read from offset on (limited streams end at start + length).
    Goffset Available(Goffset offset) const;
    // Reads the next block after the buffered one; false at the end.
    bool FillBuffer();
    // Empties the buffer so that reading goes on at offset with a small block.
    void MoveTo(Goffset offset);

    std::shared_ptr<GooFile> m_file;
    int m_fd;
    std::shared_ptr<GooString> m_fileName;
    Goffset m_start;
    bool m_bLimited;
    std::vector<unsigned char> m_buffer; // allocated at the first read
    Goffset m_bufferStart;               // file offset of m_buffer[0]
    size_t m_pos = 0;                    // next byte in m_buffer
    size_t m_end = 0;                    // bytes in m_buffer
    size_t m_block;                      // size of the next read
    Goffset m_savedPos = 0;              // position before reset, restored by close
    bool m_bSaved = false;
};

} // namespace pdfobjects
