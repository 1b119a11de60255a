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

class CBufferedFileStreamTest : public testing::Test {
protected:
    void SetUp() override {
        m_bytes = PseudoRandomBytes(700 * 1024 + 13, 9);
        ASSERT_TRUE(WriteFile(m_dir / "data.bin", m_bytes));
        m_file = GooFile::open(m_dir / "data.bin");
        ASSERT_TRUE(m_file);
    }

    // Applies the same random operations to both streams and compares every result.
    void Compare(BaseStream& ours, BaseStream& theirs, unsigned seed) {
        std::mt19937 random(seed);
        std::vector<unsigned char> a(600 * 1024), b(600 * 1024);
        ours.reset();
        theirs.reset();
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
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
                int got = ours.doGetChars(n, a.data());
                ASSERT_EQ(theirs.doGetChars(n, b.data()), got);
                ASSERT_EQ(0, std::memcmp(a.data(), b.data(), static_cast<size_t>(got)));
                break;
            }
            case 4: {
                Goffset pos = static_cast<Goffset>(random() % (m_bytes.size() + 10));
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
            ASSERT_EQ(theirs.getPos(), ours.getPos());
        }
    }

    std::string m_bytes;
    TempDir m_dir;
    std::shared_ptr<GooFile> m_file;
};

TEST_F(CBufferedFileStreamTest, ReadsLikeTheEngineFileStream) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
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
    struct {
        Goffset start;
        bool bLimited;
        Goffset length;
    } cases[] = {
        {1000, true, 300 * 1024}, {5, true, 0}, {123456, false, 0}, {700 * 1024, true, 999}};
    unsigned seed = 100;
    for (const auto& c : cases) {
        std::unique_ptr<Stream> ours(
            root.makeSubStream(c.start, c.bLimited, c.length, Object(objNull)));
        std::unique_ptr<Stream> theirs(
            theirsRoot.makeSubStream(c.start, c.bLimited, c.length, Object(objNull)));
        Compare(*ours->getBaseStream(), *theirs->getBaseStream(), ++seed);
        // A whole read of the sub-stream gives exactly its bytes.
        ours->reset();
        std::vector<unsigned char> all(m_bytes.size());
        int got = ours->doGetChars(static_cast<int>(all.size()), all.data());
        const Goffset expected =
            c.bLimited ? c.length : static_cast<Goffset>(m_bytes.size()) - c.start;
        ASSERT_EQ(std::min<Goffset>(expected, static_cast<Goffset>(m_bytes.size()) - c.start), got);
        EXPECT_EQ(m_bytes.substr(static_cast<size_t>(c.start), static_cast<size_t>(got)),
                  std::string(all.begin(), all.begin() + got));
        EXPECT_EQ(EOF, ours->getChar());
    }
}

TEST_F(CBufferedFileStreamTest, CloseReturnsToThePositionBeforeReset) {
    pdfobjects::CBufferedFileStream stream(m_file, -1, nullptr, 100, false, 0, Object(objNull));
    stream.setPos(5000);
    EXPECT_EQ(static_cast<unsigned char>(m_bytes[5000]), stream.getChar());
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
    for (int inKernel = 0; inKernel < 2; ++inKernel) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(inKernel) + " " + std::to_string(c.start));
            pdfobjects::CBufferedFileStream stream(m_file, inKernel ? fd : -1, nullptr, c.start,
                                                   c.bLimited, c.length, Object(objNull));
            const std::string target = m_dir / "copy.bin";
            FILE* pOut = std::fopen(target.c_str(), "wb");
            ASSERT_TRUE(pOut);
            std::fputs("head", pOut);
            std::fflush(pOut);
            EXPECT_TRUE(stream.CopyTo(fileno(pOut)));
            std::fclose(pOut);
            stream.reset();
            std::string read;
            int ch;
            while ((ch = stream.getChar()) != EOF)
                read += static_cast<char>(ch);
            EXPECT_EQ("head" + read, ReadFile(target));
        }
    }
    close(fd);
}

} // namespace
