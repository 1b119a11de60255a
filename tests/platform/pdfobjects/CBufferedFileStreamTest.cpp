// The buffered input stream must read exactly what the engine's own file stream reads, for any
// mix of single bytes, look-ahead, bulk reads, seeks and sub-streams.
#include <CBufferedFileStream.h>

#include "FixtureData.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

// Writes one file of pseudo-random bytes for each test and opens it as a GooFile, which the
// streams under test read. The bytes stay in m_bytes as the reference. Compare drives a
// CBufferedFileStream and the engine's FileStream through the same operations, while other tests
// check results directly against m_bytes or against a second read of the same stream. Sub-streams,
// copying to a descriptor, files that shrink and an appended tail each have their own test.
class CBufferedFileStreamTest : public testing::Test {
protected:
    void SetUp() override {
        // 700 * 1024 + 13 is 716813, an odd number, so the file's end falls inside a block for
        // block sizes that are a power of two.
        m_bytes = PseudoRandomBytes(700 * 1024 + 13, 9);
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on the
        // file and on m_file.
        ASSERT_TRUE(WriteFile(m_dir / "data.bin", m_bytes));
        m_file = GooFile::open(m_dir / "data.bin");
        ASSERT_TRUE(m_file);
    }

    // Applies the same random operations to both streams and compares every result.
    void Compare(BaseStream& ours, BaseStream& theirs, unsigned seed) {
        // The seed fixes the whole sequence of operations, so a failure at some step comes back at
        // the same step on the next run.
        std::mt19937 random(seed);
        // Bulk reads ask for less than a.size() bytes, so both buffers are large enough for them.
        std::vector<unsigned char> a(600 * 1024), b(600 * 1024);
        ours.reset();
        theirs.reset();
        // The ASSERT macros only leave this helper, at the first difference; after that the two
        // streams would be out of step and later differences would mean little.
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            // Bulk reads own two of the six values, so they come up about twice as often as each
            // other operation.
            switch (random() % 6) {
            case 0:
                ASSERT_EQ(theirs.getChar(), ours.getChar());
                break;
            case 1:
                ASSERT_EQ(theirs.lookChar(), ours.lookChar());
                break;
            case 2:
            case 3: {
                // Small and large bulk reads, some beyond the largest block.
                int n = random() % 2 ? static_cast<int>(random() % 5000)
                                     : static_cast<int>(random() % a.size());
                // Compares the counts before the bytes, so memcmp looks only at what both streams
                // delivered. The count n can be 0, and near the end of the data fewer than n bytes
                // come back.
                int got = ours.doGetChars(n, a.data());
                ASSERT_EQ(theirs.doGetChars(n, b.data()), got);
                ASSERT_EQ(0, std::memcmp(a.data(), b.data(), static_cast<size_t>(got)));
                break;
            }
            case 4: {
                // Runs from 0 to nine past the file size, so seeks beyond the end are compared as
                // well.
                Goffset pos = static_cast<Goffset>(random() % (m_bytes.size() + 10));
                // About one seek in three uses -1, which counts pos back from the end instead of
                // forward from the beginning.
                int dir = random() % 3 == 0 ? -1 : 0;
                ours.setPos(pos, dir);
                theirs.setPos(pos, dir);
                break;
            }
            case 5:
                ours.reset();
                theirs.reset();
                break;
            }
            // Checked after each operation, so a position that has drifted shows up at the step
            // that caused it and not at some later read.
            ASSERT_EQ(theirs.getPos(), ours.getPos());
        }
    }

    std::string m_bytes;
    TempDir m_dir;
    // FileStream is given only the raw pointer, so this member has to keep the file open while
    // such streams exist. It is declared after m_dir and is therefore released before it.
    std::shared_ptr<GooFile> m_file;
};

TEST_F(CBufferedFileStreamTest, ReadsLikeTheEngineFileStream) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        // The -1 means that no descriptor is given. Both streams are new for each seed, so no
        // buffered block carries over from one round to the next.
        pdfobjects::CBufferedFileStream ours(m_file, -1, nullptr, 0, false,
                                             static_cast<Goffset>(m_bytes.size()), Object(objNull));
        FileStream theirs(m_file.get(), 0, false, static_cast<Goffset>(m_bytes.size()),
                          Object(objNull));
        Compare(ours, theirs, seed);
    }
}

TEST_F(CBufferedFileStreamTest, SubStreamsStopAtTheirLength) {
    pdfobjects::CBufferedFileStream root(m_file, -1, nullptr, 0, false,
                                         static_cast<Goffset>(m_bytes.size()), Object(objNull));
    FileStream theirsRoot(m_file.get(), 0, false, static_cast<Goffset>(m_bytes.size()),
                          Object(objNull));
    // The rows cover a limited range, an empty one, one that runs to the end of the file, and one
    // that asks for 999 bytes where only 13 are left.
    struct {
        Goffset start;
        bool bLimited;
        Goffset length;
    } cases[] = {
        {1000, true, 300 * 1024}, {5, true, 0}, {123456, false, 0}, {700 * 1024, true, 999}};
    // Raised before each use, so the cases run with 101 to 104 and not with the sequences of the
    // test above.
    unsigned seed = 100;
    for (const auto& c : cases) {
        std::unique_ptr<Stream> ours(
            root.makeSubStream(c.start, c.bLimited, c.length, Object(objNull)));
        std::unique_ptr<Stream> theirs(
            theirsRoot.makeSubStream(c.start, c.bLimited, c.length, Object(objNull)));
        Compare(*ours->getBaseStream(), *theirs->getBaseStream(), ++seed);
        // A whole read of the sub-stream gives exactly its bytes.
        ours->reset();
        // As large as the whole file, so that the sub-stream's own end stops the read and not the
        // size of the buffer.
        std::vector<unsigned char> all(m_bytes.size());
        int got = ours->doGetChars(static_cast<int>(all.size()), all.data());
        // Without a limit the length field means nothing and the rest of the file counts: from
        // 123456 that is 716813 - 123456 = 593357 bytes.
        const Goffset expected =
            c.bLimited ? c.length : static_cast<Goffset>(m_bytes.size()) - c.start;
        // The file's end caps the declared length: for the last case min(999, 716813 - 716800)
        // gives 13.
        ASSERT_EQ(std::min<Goffset>(expected, static_cast<Goffset>(m_bytes.size()) - c.start), got);
        EXPECT_EQ(m_bytes.substr(static_cast<size_t>(c.start), static_cast<size_t>(got)),
                  std::string(all.begin(), all.begin() + got));
        EXPECT_EQ(EOF, ours->getChar());
    }
}

// Sub-streams share the blocks of the file read last: many of them, scattered over more blocks
// than are kept and across block edges, read in turns in small steps, each give their own bytes.
TEST_F(CBufferedFileStreamTest, SubStreamsReadInTurnsGiveTheirOwnBytes) {
    pdfobjects::CBufferedFileStream root(m_file, -1, nullptr, 0, false,
                                         static_cast<Goffset>(m_bytes.size()), Object(objNull));
    std::mt19937 random(7);
    struct Sub {
        std::unique_ptr<Stream> stream;
        Goffset start;
        // Collects what this sub-stream has delivered over all turns, to be compared once at the
        // end.
        std::string read;
    };
    std::vector<Sub> subs;
    // Indexes 0, 3, 6 and 9 start seven bytes before a multiple of 64 KiB, for example 3 * 65536 -
    // 7 = 196601. For index 0 that would be -7, which is raised to 0 when the stream is made.
    for (int i = 0; i < 12; ++i) {
        // Starts near block edges and anywhere else, up to the file's last bytes.
        const Goffset start = i % 3 == 0 ? Goffset(i) * 64 * 1024 - 7
                                         : static_cast<Goffset>(random() % m_bytes.size());
        // At 70 KiB a sub-stream is longer than 64 KiB, so it crosses a multiple of 64 KiB unless
        // the file ends first.
        subs.push_back({std::unique_ptr<Stream>(root.makeSubStream(std::max<Goffset>(start, 0), true,
                                                                   70 * 1024, Object(objNull))),
                        std::max<Goffset>(start, 0), ""});
        subs.back().stream->reset();
    }
    std::vector<unsigned char> buffer(5000);
    // A read asks for 1 to 5000 bytes, about 2500 on average, so 200 turns ask for far more than
    // the 71680 bytes of a sub-stream. Reads after its end must add nothing.
    for (int turn = 0; turn < 200; ++turn) {
        for (Sub& sub : subs) {
            const int got = sub.stream->doGetChars(1 + static_cast<int>(random() % buffer.size()),
                                                   buffer.data());
            sub.read.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(got));
        }
    }
    // substr stops at the end of the string, so the expected bytes are also right for a sub-stream
    // that the file's end cuts short.
    for (const Sub& sub : subs)
        EXPECT_EQ(m_bytes.substr(static_cast<size_t>(sub.start), 70 * 1024), sub.read)
            << "at " << sub.start;
}

TEST_F(CBufferedFileStreamTest, CloseReturnsToThePositionBeforeReset) {
    // Starts at byte 100 without a limit, so that the start of the stream differs from the start
    // of the file and reset has to go to 100.
    pdfobjects::CBufferedFileStream stream(m_file, -1, nullptr, 100, false, 0, Object(objNull));
    stream.setPos(5000);
    // getChar returns 0 to 255, whereas a plain char may be signed; without the cast, bytes from
    // 0x80 up would compare as negative numbers.
    EXPECT_EQ(static_cast<unsigned char>(m_bytes[5000]), stream.getChar());
    // The read above moved the position to 5001. The reset has to remember it while going back to
    // 100, because close restores it below.
    stream.reset();
    EXPECT_EQ(static_cast<unsigned char>(m_bytes[100]), stream.getChar());
    stream.close();
    EXPECT_EQ(5001, stream.getPos());
    EXPECT_EQ(static_cast<unsigned char>(m_bytes[5001]), stream.getChar());
}

// CopyTo gives the bytes a full read gives, in the kernel (with a descriptor) and by blocks.
TEST_F(CBufferedFileStreamTest, CopiesExactlyTheStreamBytes) {
    const int fd = open((m_dir / "data.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct {
        Goffset start;
        bool bLimited;
        Goffset length;
    } cases[] = {{0, false, 0}, {777, true, 300000}, {5, true, 0}, {700 * 1024, true, 999999}};
    // The first round passes -1 and copies by blocks; the second passes the descriptor and copies
    // in the kernel. Both must give the same result for each case.
    for (int inKernel = 0; inKernel < 2; ++inKernel) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(inKernel) + " " + std::to_string(c.start));
            pdfobjects::CBufferedFileStream stream(m_file, inKernel ? fd : -1, nullptr, c.start,
                                                   c.bLimited, c.length, Object(objNull));
            const std::string target = m_dir / "copy.bin";
            FILE* pOut = std::fopen(target.c_str(), "wb");
            ASSERT_TRUE(pOut);
            // The bytes already in the target show that CopyTo goes on from the descriptor's
            // current offset and does not overwrite from the beginning.
            std::fputs("head", pOut);
            // CopyTo writes to the descriptor, past the buffer of the FILE. Unflushed, "head"
            // would be written only by fclose and land after the copied bytes.
            std::fflush(pOut);
            EXPECT_EQ(pdfobjects::CBufferedFileStream::CopyResult::Copied,
                      stream.CopyTo(fileno(pOut)));
            std::fclose(pOut);
            // Goes back to the stream's start, so the single-byte read covers the same range that
            // was copied.
            stream.reset();
            std::string read;
            int ch;
            while ((ch = stream.getChar()) != EOF)
                read += static_cast<char>(ch);
            // For the empty case the file must hold just "head"; for the last one, "head" and the
            // 13 bytes left after 700 * 1024.
            EXPECT_EQ("head" + read, ReadFile(target));
        }
    }
    close(fd);
}

// Data declared past the end of the file is cut there and said to be; a file that shrinks after
// it was opened makes a copy or a read end early, which is told apart from the stream's end.
TEST_F(CBufferedFileStreamTest, TellsDataCutByTheFileFromAFileThatShrank) {
    const Goffset size = static_cast<Goffset>(m_bytes.size());
    // Declares 100 bytes where the file has 10 left, so the length drops to 10 and the cut is
    // reported before anything is read.
    pdfobjects::CBufferedFileStream beyond(m_file, -1, nullptr, size - 10, true, 100,
                                           Object(objNull));
    EXPECT_TRUE(beyond.IsCutShort());
    EXPECT_EQ(10, beyond.getLength());
    pdfobjects::CBufferedFileStream within(m_file, -1, nullptr, 0, true, 1000, Object(objNull));
    EXPECT_FALSE(within.IsCutShort());

    const int fd = open((m_dir / "data.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The three streams are made while the file is whole: 1000 + 500000 lies inside its 716813
    // bytes, so they are not cut short when they are opened.
    pdfobjects::CBufferedFileStream kernel(m_file, fd, nullptr, 1000, true, 500000,
                                           Object(objNull));
    pdfobjects::CBufferedFileStream blocks(m_file, -1, nullptr, 1000, true, 500000,
                                           Object(objNull));
    pdfobjects::CBufferedFileStream read(m_file, -1, nullptr, 1000, true, 500000,
                                         Object(objNull));
    // Shortens the file below the declared end of 501000, behind the back of the open streams.
    ASSERT_EQ(0, truncate((m_dir / "data.bin").c_str(), 300000));
    for (auto* stream : {&kernel, &blocks}) {
        SCOPED_TRACE(stream == &kernel ? "in the kernel" : "by blocks");
        FILE* pOut = std::fopen((m_dir / "copy.bin").c_str(), "wb");
        ASSERT_TRUE(pOut);
        // Both ways of copying have to notice that the bytes ran out and must not report a full
        // copy.
        EXPECT_EQ(pdfobjects::CBufferedFileStream::CopyResult::EndedEarly,
                  stream->CopyTo(fileno(pOut)));
        std::fclose(pOut);
    }
    read.reset();
    std::vector<unsigned char> buffer(600000);
    // 300000 - 1000 = 299000 bytes are left. The buffer holds more than the declared 500000, so
    // its size is not what ends the read.
    EXPECT_EQ(299000, read.doGetChars(static_cast<int>(buffer.size()), buffer.data()));
    EXPECT_TRUE(read.HasEndedEarly());
    read.reset();
    EXPECT_FALSE(read.HasEndedEarly()) << "a reset starts afresh";
    close(fd);
}

// A tail reads as if it followed the file as opened; data of the file that runs into the tail
// stops at the file's end.
TEST_F(CBufferedFileStreamTest, ReadsATailAfterTheFile) {
    auto tail = std::make_shared<const std::string>("TAIL-BYTES");
    const Goffset size = static_cast<Goffset>(m_bytes.size());
    // The tail's ten bytes take the positions from size to size + 9.
    pdfobjects::CBufferedFileStream root(m_file, -1, nullptr, 0, false, 0, Object(objNull), tail);
    // Counts four back from the end of the tail, not of the file, which leaves "YTES".
    root.setPos(4, -1);
    std::string end;
    for (int ch; (ch = root.getChar()) != EOF;)
        end += static_cast<char>(ch);
    EXPECT_EQ("YTES", end);
    // Starts five bytes into the tail, past "TAIL-", and so lies wholly outside the file.
    std::unique_ptr<Stream> inTail(root.makeSubStream(size + 5, true, 5, Object(objNull)));
    inTail->reset();
    std::string text;
    for (int ch; (ch = inTail->getChar()) != EOF;)
        text += static_cast<char>(ch);
    EXPECT_EQ("BYTES", text);
    // Asks for three bytes of the file and five of the tail. Only the three count, since a range
    // that starts in the file may not go on into the tail.
    std::unique_ptr<Stream> across(root.makeSubStream(size - 3, true, 8, Object(objNull)));
    auto* pAcross = static_cast<pdfobjects::CBufferedFileStream*>(across.get());
    EXPECT_TRUE(pAcross->IsCutShort());
    EXPECT_EQ(3, pAcross->getLength());
    const std::string target = m_dir / "copy.bin";
    FILE* pOut = std::fopen(target.c_str(), "wb");
    ASSERT_TRUE(pOut);
    // The length was already cut to 3 when the stream was made, so copying those three bytes is
    // complete and is not an early end.
    EXPECT_EQ(pdfobjects::CBufferedFileStream::CopyResult::Copied, pAcross->CopyTo(fileno(pOut)));
    std::fclose(pOut);
    EXPECT_EQ(m_bytes.substr(m_bytes.size() - 3), ReadFile(target));
}

} // namespace
