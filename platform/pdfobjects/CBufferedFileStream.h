#pragma once
// The engine's view of the input file: a base stream that reads the file in large blocks. The
// engine's own file stream reads 256 bytes per system call, which dominates the export of large
// images; this one starts small (objects are small) and doubles its block while reading on
// sequentially, up to 256 KiB, and hands large reads straight to the caller's buffer. Smaller
// reads go through a few 64 KiB blocks of the file shared by the stream and its sub-streams: the
// engine makes a stream for every object it reads, and each would otherwise read the file anew.
#include <Object.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <goo/gfile.h>

#include <memory>
#include <string>
#include <vector>

namespace pdfobjects {

class CBufferedFileStream : public BaseStream {
public:
    // A stream over [start, start + length) of file when limited, else from start to the end.
    // The file is shared by the stream and every sub-stream made from it; fd is its descriptor
    // (owned by file), or -1 when unknown. The file's size now is its end for this stream and
    // every sub-stream: a limited stream that starts before it and runs past it is cut there
    // (IsCutShort). tail, when given, is read as if it followed that end (a repaired copy's
    // added objects); the file's later bytes, if it grows, are then not read.
    CBufferedFileStream(std::shared_ptr<GooFile> file, int fd, std::shared_ptr<GooString> fileName,
                        Goffset start, bool bLimited, Goffset length, Object&& dict,
                        std::shared_ptr<const std::string> tail = nullptr);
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

    enum class CopyResult {
        Copied,     // every byte of the stream
        EndedEarly, // the file ended before the stream did (it shrank since it was opened)
        Failed,     // reading or writing failed; errno tells why
    };
    // Copies every byte of the stream, as reset() and reading to the end would give them, to the
    // descriptor outFd at its current position, inside the kernel where it can. The read
    // position is not changed.
    CopyResult CopyTo(int outFd);

    // True when the stream was cut at the end of the file: it was declared to run further.
    bool IsCutShort() const { return m_bCutShort; }
    // True when a read since reset() found the file ending before the stream's end, that is
    // the file shrank under the reader; the bytes read are then not the stream's.
    bool HasEndedEarly() const { return m_bEndedEarly; }
    // From now on this stream and every sub-stream read nothing, as if the file were empty: for a
    // file refused while the engine is reading it. Sub-streams made later read nothing either.
    void CloseFile();
    // The end of the file as it was opened (tail excluded).
    Goffset GetFileEnd() const { return m_fileEnd; }

private:
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override;

    CBufferedFileStream(std::shared_ptr<GooFile> file, int fd, std::shared_ptr<GooString> fileName,
                        Goffset start, bool bLimited, Goffset length, Object&& dict,
                        std::shared_ptr<const std::string> tail, Goffset fileEnd);

    // Bytes that may still be read from offset on (limited streams end at start + length).
    Goffset Available(Goffset offset) const;
    // Reads up to n bytes at offset from the file, or from the tail past the file's end.
    // Returns the bytes read, 0 at the end, -1 on failure.
    int ReadAt(char* buffer, int n, Goffset offset) const;
    // Reads from the file itself, through the shared blocks.
    int ReadFile(char* buffer, int n, Goffset offset) const;
    // The shared blocks, made at the first need and handed to sub-streams.
    struct Blocks;
    Blocks& SharedBlocks() const;
    // Notes a read that gave nothing before the stream's end.
    void NoteEnd(Goffset offset);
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
    std::shared_ptr<const std::string> m_tail; // read after m_fileEnd; null: none
    Goffset m_fileEnd;                         // the file's size when it was opened
    bool m_bCutShort = false;
    bool m_bEndedEarly = false;
    mutable std::shared_ptr<Blocks> m_blocks;
};

} // namespace pdfobjects
