// PNG files as the encoder writes them: valid to the byte (every chunk's CRC, IEND included),
// read whole by libpng with the very rows handed in, for every pixel layout and level.
#include "BlockDeflater.h"
#include "CCoreTokens.h"
#include "FixtureData.h"
#include "IccProfiles.h"
#include "ImageFile.h"
#include "PngEncoder.h"
#include "PngReadBack.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using Pixels = PngEncoder::Pixels;

size_t RowBytes(Pixels pixels, int width) {
    switch (pixels) {
    case Pixels::Rgb8: return static_cast<size_t>(width) * 3;
    case Pixels::Grey1: return (static_cast<size_t>(width) + 7) / 8;
    case Pixels::GreyAlpha8: return static_cast<size_t>(width) * 2;
    case Pixels::Rgba8: return static_cast<size_t>(width) * 4;
    case Pixels::Grey8: return static_cast<size_t>(width);
    }
    return 0;
}

// Rows of an image: flat runs, a gradient and noise, so that deflate finds matches and literals.
std::vector<std::vector<unsigned char>> Rows(Pixels pixels, int width, int height, unsigned seed) {
    const size_t rowBytes = RowBytes(pixels, width);
    const std::string noise = PseudoRandomBytes(rowBytes * static_cast<size_t>(height), seed);
    std::vector<std::vector<unsigned char>> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        auto& row = rows[static_cast<size_t>(y)];
        row.resize(rowBytes);
        for (size_t x = 0; x < rowBytes; ++x) {
            const auto random = static_cast<unsigned char>(noise[y * rowBytes + x]);
            switch ((x / 97 + static_cast<size_t>(y) / 13) % 3) {
            case 0: row[x] = 200; break;
            case 1: row[x] = static_cast<unsigned char>(x + static_cast<size_t>(y)); break;
            default: row[x] = random; break;
            }
        }
        if (pixels == Pixels::Grey1 && width % 8 != 0) // the unused low bits of the last byte
            row.back() &= static_cast<unsigned char>(0xFF << (8 - width % 8));
    }
    return rows;
}

// An ICC profile made by lcms2 (sRGB), as the bytes an iCCP chunk carries.
std::string SrgbProfile() {
    return SavedProfile(cmsCreate_sRGBProfile());
}

// The file the encoder writes for rows, with profile in an iCCP chunk when not empty.
std::string Encode(PngEncoder& encoder, const std::string& path, Pixels pixels, int width,
                   const std::vector<std::vector<unsigned char>>& rows, int level,
                   const std::string& profile = "") {
    ImageFile file;
    EXPECT_TRUE(file.Open(path));
    if (!profile.empty())
        encoder.SetProfile(std::vector<unsigned char>(profile.begin(), profile.end()));
    EXPECT_TRUE(encoder.Begin(file, width, static_cast<int>(rows.size()), pixels, level));
    for (const auto& row : rows)
        EXPECT_TRUE(encoder.WriteRow(row.data()));
    EXPECT_TRUE(encoder.Finish()) << encoder.Error();
    EXPECT_TRUE(file.Commit());
    return ReadFile(path);
}

TEST(PngEncoderTest, EveryFileIsValidToTheByteAndHoldsItsRows) {
    struct Case {
        const char* reason;
        Pixels pixels;
        int width;
        int height;
        int bitDepth;
        int colourType;
        bool bProfile = false; // an ICC profile set first: an iCCP chunk after IHDR
    } cases[] = {
        {"plain RGB", Pixels::Rgb8, 37, 21, 8, PNG_COLOR_TYPE_RGB},
        {"RGB with alpha", Pixels::Rgba8, 19, 11, 8, PNG_COLOR_TYPE_RGBA},
        {"grey with alpha", Pixels::GreyAlpha8, 23, 9, 8, PNG_COLOR_TYPE_GRAY_ALPHA},
        {"1-bit grey, a width that leaves bits unused", Pixels::Grey1, 45, 17, 1,
         PNG_COLOR_TYPE_GRAY},
        {"8-bit grey", Pixels::Grey8, 29, 13, 8, PNG_COLOR_TYPE_GRAY},
        {"one pixel", Pixels::Rgb8, 1, 1, 8, PNG_COLOR_TYPE_RGB},
        {"RGB with an ICC profile", Pixels::Rgb8, 33, 400, 8, PNG_COLOR_TYPE_RGB, true},
        {"a tall image: many IDAT chunks and compressor batches", Pixels::Rgb8, 301, 420, 8,
         PNG_COLOR_TYPE_RGB},
        {"a wide image: a row larger than a compressor batch", Pixels::Rgba8, 20000, 3, 8,
         PNG_COLOR_TYPE_RGBA},
    };
    TempDir dir;
    const std::string profile = SrgbProfile();
    PngEncoder encoder; // one encoder for every file, as the device keeps it
    for (const Case& c : cases) {
        for (const int level : {0, 1, 6, 9}) {
            SCOPED_TRACE(std::string(c.reason) + ", level " + std::to_string(level));
            const auto rows = Rows(c.pixels, c.width, c.height, 7);
            const std::string bytes = Encode(encoder, dir / "image.png", c.pixels, c.width, rows,
                                             level, c.bProfile ? profile : "");
            const PngReadBack png = ReadPngWhole(bytes);
            ASSERT_TRUE(png.bRead) << png.problem;
            const size_t firstData = c.bProfile ? 2 : 1;
            ASSERT_GE(png.chunks.size(), firstData + 2);
            EXPECT_EQ("IHDR", png.chunks.front());
            if (c.bProfile) {
                EXPECT_EQ("iCCP", png.chunks[1]);
            }
            EXPECT_EQ("IEND", png.chunks.back());
            for (size_t k = firstData; k + 1 < png.chunks.size(); ++k)
                EXPECT_EQ("IDAT", png.chunks[k]);
            EXPECT_EQ(c.bProfile ? profile : "", png.profile)
                << "the profile for its image only, not for the next";
            EXPECT_EQ(c.width, png.width);
            EXPECT_EQ(c.height, png.height);
            EXPECT_EQ(c.bitDepth, png.bitDepth);
            EXPECT_EQ(c.colourType, png.colourType);
            EXPECT_TRUE(rows == png.rows) << "the rows read back are those written";
        }
    }
}

// The bytes depend on the rows and the level alone: not on the helper threads or the cores they
// get, nor on the images the encoder wrote before.
TEST(PngEncoderTest, TheSameRowsGiveTheSameFileWhateverTheThreads) {
    TempDir dir;
    const int width = 600, height = 1000; // many blocks
    ASSERT_GT(static_cast<size_t>(height), 4 * PngEncoder::RowsPerBlock(width * 3));
    const auto rows = Rows(Pixels::Rgb8, width, height, 11);
    const auto other = Rows(Pixels::Rgba8, 50, 40, 12);
    for (const int level : {1, 6}) {
        SCOPED_TRACE("level " + std::to_string(level));
        PngEncoder alone;
        const std::string expected =
            Encode(alone, dir / "alone.png", Pixels::Rgb8, width, rows, level);
        ASSERT_TRUE(ReadPngWhole(expected).bRead);
        for (const int tokens : {0, 1, 3, 7}) {
            SCOPED_TRACE(std::to_string(tokens) + " cores lent");
            CCoreTokens cores(tokens);
            EXPECT_EQ(tokens, cores.Count());
            PngEncoder encoder(&cores);
            Encode(encoder, dir / "other.png", Pixels::Rgba8, 50, other, level);
            EXPECT_EQ(expected, Encode(encoder, dir / "lent.png", Pixels::Rgb8, width, rows, level));
            EXPECT_EQ(expected, Encode(encoder, dir / "again.png", Pixels::Rgb8, width, rows, level))
                << "the second time as the first";
        }
    }
}

// ISA-L's level 1 encodes this part (a small image's filtered rows) with other matches when its
// compressor state lies at this one address, and with the same matches at the addresses around
// it; the deflater still gives the bytes it gives anywhere else.
void CheckTheStateAtTheFaultPage() {
    std::mt19937 random(5); // image 16 of a series of 24 x 24 images, a filter byte a row
    std::vector<unsigned char> part(24 * (24 * 3 + 1));
    for (int image = 0; image <= 16; ++image) {
        const unsigned spread = random() % 40 + 2;
        for (size_t k = 0; k < part.size(); ++k)
            part[k] = k % 73 == 0 ? 2 : static_cast<unsigned char>(random() % spread);
    }
    const uintptr_t kFaultPage = 0x7fdf9b9fa000;
    const size_t bytes = (0x10 + BlockDeflater::kStateBytes + 4095) / 4096 * 4096;
    void* page = mmap(reinterpret_cast<void*>(kFaultPage), bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(reinterpret_cast<void*>(kFaultPage), page) << "the page is taken";
    unsigned char* state = static_cast<unsigned char*>(page) + 0x10;

    std::vector<unsigned char> anywhere, there;
    {
        BlockDeflater deflater;
        ASSERT_TRUE(deflater.Deflate(part.data(), part.size(), true, 1, anywhere));
    }
    {
        BlockDeflater deflater(state);
        ASSERT_TRUE(deflater.Deflate(part.data(), part.size(), true, 1, there));
    }
    EXPECT_TRUE(there == anywhere);

    // ISA-L alone, its state at that address: whether this machine's build meets the fault.
    std::vector<unsigned char> level(ISAL_DEF_LVL1_DEFAULT), alone(part.size() * 2);
    auto* stream = new (state) isal_zstream();
    isal_deflate_stateless_init(stream);
    stream->level = 1;
    stream->level_buf = level.data();
    stream->level_buf_size = static_cast<uint32_t>(level.size());
    stream->end_of_stream = 1;
    stream->next_in = part.data();
    stream->avail_in = static_cast<uint32_t>(part.size());
    stream->next_out = alone.data();
    stream->avail_out = static_cast<uint32_t>(alone.size());
    ASSERT_EQ(COMP_OK, isal_deflate_stateless(stream));
    alone.resize(stream->total_out);
    std::printf("ISA-L alone at %p: %s\n", static_cast<void*>(state),
                alone == anywhere ? "the same bytes (this build does not meet the fault)"
                                  : "other bytes (the fault the deflater steps around)");
    munmap(page, bytes);
}

TEST(PngEncoderTest, APartsBytesDoNotDependOnWhereTheCompressorStateLies) {
    if (std::getenv("FOLINEX_FIXED_LAYOUT")) {
        CheckTheStateAtTheFaultPage();
        return;
    }
    // Again in a child whose address space is laid out the same on every run, so that whether
    // the page is free never depends on where this run's libraries and heap happened to land.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        personality(ADDR_NO_RANDOMIZE);
        setenv("FOLINEX_FIXED_LAYOUT", "1", 1);
        execl("/proc/self/exe", "test_export_document",
              "--gtest_filter=PngEncoderTest.APartsBytesDoNotDependOnWhereTheCompressorStateLies",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// The parts of the blocks placed at different addresses (offsets within one buffer), and after
// other data went through the same compressor: the same bytes, which join into one valid stream.
TEST(PngEncoderTest, APartsBytesDoNotDependOnTheCompressorsAddressOrPast) {
    const auto rows = Rows(Pixels::Rgb8, 400, 200, 21);
    std::string image;
    for (const auto& row : rows)
        image += std::string(1, '\x02') + std::string(row.begin(), row.end());
    const auto* data = reinterpret_cast<const unsigned char*>(image.data());
    const size_t half = image.size() / 2;
    const std::string noise = PseudoRandomBytes(100000, 5);
    std::vector<unsigned char> buffer(sizeof(BlockDeflater) + 1025 * alignof(BlockDeflater));
    const size_t align = alignof(BlockDeflater);
    for (const int level : {0, 1, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::vector<unsigned char> first;
        const struct {
            size_t offset; // in units of the alignment
            bool bPast;    // other data deflated first with the same compressor
        } places[] = {{0, false}, {1, false}, {3, true}, {64, false}, {511, true}, {1024, true}};
        for (const auto& place : places) {
            SCOPED_TRACE("offset " + std::to_string(place.offset * align));
            unsigned char* at = buffer.data() + place.offset * align;
            at += (align - reinterpret_cast<uintptr_t>(at) % align) % align;
            std::memset(at, 0xA5, sizeof(BlockDeflater)); // what the memory held before
            auto* deflater = new (at) BlockDeflater;
            std::vector<unsigned char> past;
            if (place.bPast) {
                ASSERT_TRUE(deflater->Deflate(reinterpret_cast<const unsigned char*>(noise.data()),
                                              noise.size(), false, level, past));
            }
            std::vector<unsigned char> parts;
            ASSERT_TRUE(deflater->Deflate(data, half, false, level, parts));
            ASSERT_TRUE(deflater->Deflate(data + half, image.size() - half, true, level, parts));
            deflater->~BlockDeflater();
            if (first.empty())
                first = parts;
            EXPECT_TRUE(parts == first);
        }
        // The parts are one raw deflate stream of the whole image.
        z_stream z{};
        ASSERT_EQ(Z_OK, inflateInit2(&z, -MAX_WBITS));
        std::string inflated(image.size() + 16, '\0');
        z.next_in = first.data();
        z.avail_in = static_cast<uInt>(first.size());
        z.next_out = reinterpret_cast<Bytef*>(&inflated[0]);
        z.avail_out = static_cast<uInt>(inflated.size());
        EXPECT_EQ(Z_STREAM_END, inflate(&z, Z_FINISH));
        EXPECT_EQ(0u, z.avail_in);
        inflated.resize(z.total_out);
        inflateEnd(&z);
        EXPECT_TRUE(inflated == image);
    }
}

// Tokens: no more out at once than made; a token given back can be taken again.
TEST(PngEncoderTest, CoreTokensNeverLendMoreThanMade) {
    CCoreTokens none(0);
    EXPECT_FALSE(none.Take(0));
    CCoreTokens two(2);
    EXPECT_TRUE(two.Take(0));
    EXPECT_TRUE(two.Take(0));
    EXPECT_FALSE(two.Take(10)) << "all out";
    two.Give();
    EXPECT_TRUE(two.Take(0));
    EXPECT_GE(CCoreTokens::CoresGiven(), 1);
}

// The checker itself: a flipped CRC byte, a CRC of zero on IEND and bytes past IEND are faults.
TEST(PngEncoderTest, TheCheckerFindsEachFault) {
    TempDir dir;
    PngEncoder encoder;
    const auto rows = Rows(Pixels::Rgb8, 8, 8, 3);
    const std::string good = Encode(encoder, dir / "image.png", Pixels::Rgb8, 8, rows, 1);
    ASSERT_TRUE(ReadPngWhole(good).bRead) << ReadPngWhole(good).problem;
    std::string zeroIend = good;
    zeroIend.replace(zeroIend.size() - 4, 4, std::string(4, '\0'));
    std::string flippedIhdr = good;
    flippedIhdr[8 + 8 + 13] ^= 1; // IHDR's CRC
    struct Case {
        const char* reason;
        std::string bytes;
    } cases[] = {
        {"IEND's CRC 00000000", zeroIend},
        {"a flipped bit in IHDR's CRC", flippedIhdr},
        {"bytes after IEND", good + "x"},
        {"no IEND", good.substr(0, good.size() - 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_FALSE(ReadPngWhole(c.bytes).bRead);
        EXPECT_NE("", PngChunkFaults(c.bytes));
    }
}

} // namespace
