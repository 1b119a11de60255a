// The export's output choices: PNG files in place of PBM and PPM with exactly their pixels, and
// each image object written once when only distinct images are asked for.
#include "ExportRun.h"
#include "CFailingFileSink.h"
#include "PdfWriter.h"
#include "PngReadBack.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>

namespace {

// Pixels as 8-bit samples: 3 per pixel (RGB) or 1 (grey, 0 black, 255 white).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> samples;
    bool operator==(const Pixels& other) const {
        return width == other.width && height == other.height && samples == other.samples;
    }
};

// The pixels of a binary PPM (RGB) or PBM (grey); empty when bytes are neither.
Pixels FromNetpbm(const std::string& bytes) {
    Pixels pixels;
    char magic[3] = {};
    int headerEnd = 0;
    if (std::sscanf(bytes.c_str(), "%2s %d %d%n", magic, &pixels.width, &pixels.height,
                    &headerEnd) != 3)
        return Pixels();
    size_t at = static_cast<size_t>(headerEnd) + 1;
    if (std::string(magic) == "P6") {
        // For a file starting "P6\n3 2\n255\n" at is 7, just past the size line; the newline is
        // found at 10 and the samples begin at 11. A PBM has no such line, so its pixels start at
        // at directly.
        at = bytes.find('\n', at) + 1; // the maximum value's line
        pixels.samples.assign(bytes.begin() + static_cast<long>(at), bytes.end());
    } else {
        const size_t rowBytes = (static_cast<size_t>(pixels.width) + 7) / 8;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x) {
                const auto byte = static_cast<unsigned char>(bytes[at + y * rowBytes + x / 8]);
                pixels.samples.push_back((byte >> (7 - x % 8)) & 1 ? 0 : 255); // 1 is black
            }
    }
    return pixels;
}

// The pixels of a PNG file as libpng decodes them, in bGrey or RGB samples; and the file's bit
// depth and colour type from its header. Empty unless the file is valid to its end.
Pixels FromPng(const std::string& bytes, bool bGrey, int& bitDepth, int& colourType) {
    Pixels pixels;
    // No PNG header holds these values, so a failed read cannot pass the callers' checks of depth
    // and colour type.
    bitDepth = colourType = -1;
    const PngReadBack whole = ReadPngWhole(bytes);
    EXPECT_TRUE(whole.bRead) << whole.problem;
    // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, which covers the fixed
    // offsets read below.
    if (bytes.size() < 33 || !whole.bRead)
        return pixels;
    // Offset 24 is 8 bytes of signature, 4 of length, 4 of type and 8 of width and height; the
    // colour type follows. Both come from the raw bytes, because png_image converts the samples
    // and hides how they were stored.
    bitDepth = static_cast<unsigned char>(bytes[24]);
    colourType = static_cast<unsigned char>(bytes[25]);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return pixels;
    // Set between the begin and finish calls, so that libpng converts to it: 1-bit grey comes out
    // as 0 and 255, as in FromNetpbm. The buffer size depends on the format and has to be computed
    // after it.
    image.format = bGrey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    pixels.samples.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.samples.data(), 0, nullptr))
        return Pixels();
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    return pixels;
}

std::string Deflate(const std::string& data) {
    // compressBound gives the largest possible result, so compress2 cannot run out of room. It
    // then sets size to the length really used, and the string is cut to that.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
    out.resize(size);
    return out;
}

// Bytes that compress badly, the same on every run.
std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after short
        // periods and would compress.
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

class OutputChoicesTest : public testing::Test {
protected:
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void.
    std::string Write(const PdfWriter& pdf) {
        EXPECT_TRUE(pdf.WriteTo(m_dir / "doc.pdf"));
        return m_dir / "doc.pdf";
    }
    // The files of the export, besides the document.
    std::vector<std::string> Outputs() const { return ListFolderExcept(m_dir.path(), "doc.pdf"); }
    // All exports of a test share this folder, so a test that checks Outputs after several runs
    // has to remove the files in between.
    TempDir m_dir;
};

// Every colour space and depth that becomes PPM or PBM: the PNG at any level decodes to the very
// pixels of the PPM or PBM file, with the same numbers; JPEG data stays .jpg.
TEST_F(OutputChoicesTest, PngHoldsThePixelsOfThePpmOrPbmItReplaces) {
    // The order counts: entries 0 to 7 become PPM, and entries 8 to 11, the 1-bit images and
    // masks, become PBM. The checks below tell them apart by index alone, so an entry inserted
    // earlier moves that limit.
    const struct {
        int width, height;
        std::string entries;
        std::string data;
        const char* reason;
    } images[] = {
        {3, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8", "\x00\x40\x80\xc0\xff\x01",
         "grey becomes RGB"},
        {2, 2, "/ColorSpace /DeviceRGB /BitsPerComponent 8", "\xff\x00\x00\x00\xff\x00\x00\x00\xff\x10\x20\x30",
         "RGB"},
        {5, 3, "/ColorSpace [/Indexed /DeviceRGB 3 <ff000000ff000000ff808080>] /BitsPerComponent 2",
         "\x1b\x00\xe4\x40\x93\x00", "a 2-bit palette, rows of partial bytes"},
        {2, 2, "/ColorSpace /DeviceCMYK /BitsPerComponent 8", Noise(16), "CMYK"},
        {2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 16", Noise(12), "16 bits a sample"},
        {70, 40, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
         Deflate(Noise(70 * 40 * 3)), "Flate data inflated by ISA-L"},
        {200, 150, "/ColorSpace /DeviceRGB /BitsPerComponent 8", Noise(200 * 150 * 3),
         "more rows than one batch of the compressor, more bytes than one IDAT chunk"},
        {4, 3, "/ColorSpace /DeviceGray /BitsPerComponent 8", "\x11\x22\x33",
         "data that ends early is padded alike"},
        {11, 3, "/ColorSpace /DeviceGray /BitsPerComponent 1", "\xa5\x40\x0f\xe0\xff\xff",
         "1-bit grey, a width that is no multiple of 8"},
        {9, 2, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", "\xa5\x80\x3c\x00",
         "1-bit grey, inverted by its decode array"},
        {9, 2, "/ImageMask true", "\xa5\x80\x3c\x00", "a stencil mask"},
        {16, 8, "/ImageMask true", "\xf0", "a stencil mask whose data ends early"},
    };
    PdfWriter pdf;
    std::vector<int> objects;
    for (const auto& image : images)
        objects.push_back(pdf.AddImage(image.width, image.height, image.entries, image.data));
    pdf.AddImagePage(objects);
    const std::string input = Write(pdf);

    ExportOutcome netpbm;
    // The reference run, with default options and its own base name, so its files stay available
    // for each level's comparison.
    ExportRun plain = RunExport(input, m_dir / "p", ExportOptions(), netpbm);
    ASSERT_EQ(0, plain.result) << plain.err;
    // Level 0 stores without compressing and 9 compresses hardest, yet the pixels must be the
    // same. Each level writes under its own base name.
    for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        ExportOptions options;
        options.format.pixels = OutputFormat::Pixels::Png;
        options.format.pngLevel = level;
        options.bRecordImages = true;
        ExportOutcome png;
        ExportRun run = RunExport(input, m_dir / ("l" + std::to_string(level)), options, png);
        ASSERT_EQ(0, run.result) << run.err;
        EXPECT_EQ(static_cast<int>(std::size(images)), png.written[int(ImageKind::Png)]);
        EXPECT_EQ(netpbm.paddedImages, png.paddedImages);
        for (size_t i = 0; i < std::size(images); ++i) {
            SCOPED_TRACE(images[i].reason);
            char number[24];
            std::snprintf(number, sizeof number, "-%03zu.", i);
            const bool bBilevel = i >= 8;
            const Pixels expected = FromNetpbm(
                ReadFile(m_dir / ("p" + std::string(number) + (bBilevel ? "pbm" : "ppm"))));
            ASSERT_GT(expected.width, 0);
            const std::string file = m_dir / ("l" + std::to_string(level) + number + "png");
            EXPECT_EQ(file, png.images[i].file);
            EXPECT_EQ(ImageKind::Png, png.images[i].kind);
            int depth = 0;
            int colourType = 0;
            EXPECT_TRUE(expected == FromPng(ReadFile(file), bBilevel, depth, colourType));
            // Bilevel images keep one bit a pixel in the PNG; the others have 8 bits a sample,
            // whatever depth the source had.
            EXPECT_EQ(bBilevel ? 1 : 8, depth);
            EXPECT_EQ(bBilevel ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, colourType);
        }
    }
}

// A PNG that cannot be written completely leaves nothing, with the reason: a full disk in its
// header or its rows, a row longer than the limit, a file above the size limit.
TEST_F(OutputChoicesTest, APngThatCannotBeWrittenLeavesNothing) {
    // The grey image is the one that fails in each row, and the mask on the next page shows
    // whether the export goes on after it. The mask has 8 * 64 = 512 bytes of pixels, which fits
    // the limit of 1000 even uncompressed.
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(64, 64, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                   Noise(64 * 64))});
    pdf.AddImagePage({pdf.AddImage(64, 64, "/ImageMask true", Noise(8 * 64))});
    const std::string input = Write(pdf);
    const struct {
        int64_t failAfter;
        int64_t maxRowBytes;
        int64_t maxFileBytes;
        DocumentFailure failure;
        std::string reason;
        int refused;
        const char* why;
    } rows[] = {
        {10, -1, -1, DocumentFailure::OutputFull, "No space left on device", 0, "in the header"},
        {2000, -1, -1, DocumentFailure::OutputFull, "No space left on device", 0, "in the rows"},
        {-1, 100, -1, DocumentFailure::None, "its rows are too long", 1,
         "a PNG row is held whole: 64 grey samples fit, 192 bytes of RGB do not; the mask's 8 do"},
        {-1, -1, 1000, DocumentFailure::None, "the file would exceed the size limit", 1,
         "noise does not compress; the mask fits"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        ExportOptions options;
        // A negative value leaves the default row limit in place, whereas maxFileBytes is assigned
        // in each row, with -1 for no limit.
        if (row.maxRowBytes >= 0)
            options.limits.maxRowBytes = row.maxRowBytes;
        options.limits.maxFileBytes = row.maxFileBytes;
        // Made anew for each row so that its count starts again. options holds just its address,
        // so it has to outlive the run.
        CFailingFileSink fullDisk(row.failAfter, ENOSPC);
        if (row.failAfter >= 0)
            options.fileSink = &fullDisk;
        options.format.pixels = OutputFormat::Pixels::Png;
        options.format.pngLevel = 1;
        ExportOutcome outcome;
        ExportRun run = RunExport(input, m_dir / "doc", options, outcome);
        EXPECT_EQ(1, run.result);
        // All four rows return 1, but only a full disk counts as a failure of the document; a
        // limit refuses the one image.
        EXPECT_EQ(row.failure, outcome.failure);
        EXPECT_EQ(m_dir / "doc-000.png", outcome.firstFailedFile);
        EXPECT_EQ(row.reason, outcome.firstFailedReason);
        EXPECT_EQ(row.refused, outcome.refusedByLimit);
        const std::vector<std::string> left = Outputs();
        // After a refusal the next image is still written, and under its own number 001, while a
        // full disk leaves no file at all.
        if (row.maxRowBytes == 100)
            EXPECT_EQ(std::vector<std::string>{"doc-001.png"}, left);
        else if (row.maxFileBytes >= 0)
            EXPECT_EQ(std::vector<std::string>{"doc-001.png"}, left);
        else
            EXPECT_TRUE(left.empty()) << left[0];
        // Leftover files would show up in the next row's Outputs.
        for (const std::string& name : left)
            std::remove((m_dir / name).c_str());
    }
}

// One image object drawn on three pages, through a form and by an annotation is written once, at
// its first draw; every draw is recorded with that file. Inline images and another object with
// the same data are written each time.
TEST_F(OutputChoicesTest, UniqueWritesEachImageObjectOnceAndRecordsEveryDraw) {
    PdfWriter pdf;
    const std::string grey = "/ColorSpace /DeviceGray /BitsPerComponent 8";
    const int logo = pdf.AddImage(2, 1, grey, "\x10\x20");
    // Same bytes but an object of its own: images count as the same by object and not by content.
    const int twin = pdf.AddImage(2, 1, grey, "\x10\x20");
    const std::string logoRef = "/Im0 " + PdfWriter::Ref(logo);
    // The form names the logo in its own resources, so the repeat has to be recognised across
    // resource dictionaries.
    const int form = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                                   "/Resources << /XObject << " + logoRef + " >> >>",
                                   "/Im0 Do");
    const std::string inlineImage = "BI /W 1 /H 1 /CS /G /BPC 8 ID \x7f EI ";
    pdf.AddPage("/Im0 Do /Fm0 Do", "<< /XObject << " + logoRef + " /Fm0 " +
                                       PdfWriter::Ref(form) + " >> >>");
    pdf.AddPage("/Im0 Do " + inlineImage, "<< /XObject << " + logoRef + " >> >>");
    pdf.AddPage("/Im0 Do /Im1 Do " + inlineImage,
                "<< /XObject << " + logoRef + " /Im1 " + PdfWriter::Ref(twin) + " >> >>");
    // The page index counts from 0 here, so this is the page the table below calls 3. Its draw is
    // recorded after the page's own content.
    pdf.AddAppearanceAnnotation(2, "/Im0 Do", "<< /XObject << " + logoRef + " >> >>");
    const std::string input = Write(pdf);

    // Eight draws in the order they are recorded. number belongs to the file, so all five draws of
    // the logo carry 0, and a repeat uses up no number: the next new image gets 1.
    const struct {
        int page;
        int number;
        bool bRepeat;
        bool bInline;
        bool bAnnotation;
        const char* reason;
    } draws[] = {
        {1, 0, false, false, false, "the first draw is written"},
        {1, 0, true, false, false, "through a form"},
        {2, 0, true, false, false, "on another page"},
        {2, 1, false, true, false, "inline images are always written"},
        {3, 0, true, false, false, "a third page"},
        {3, 2, false, false, false, "another object with the same data"},
        {3, 3, false, true, false, "the inline image again"},
        {3, 0, true, false, true, "an annotation's appearance"},
    };
    // The writing run comes first and its files are removed at the end of the pass, so the listing
    // run starts with no outputs and has to leave none.
    for (bool bList : {false, true}) {
        SCOPED_TRACE(bList ? "listed" : "written");
        ExportOptions options;
        options.bUniqueImages = true;
        options.bRecordImages = true;
        options.bListOnly = bList;
        ExportOutcome outcome;
        ExportRun run = RunExport(input, m_dir / "doc", options, outcome);
        EXPECT_EQ(0, run.result) << run.err;
        ASSERT_EQ(std::size(draws), outcome.images.size());
        for (size_t i = 0; i < std::size(draws); ++i) {
            SCOPED_TRACE(draws[i].reason);
            const ImageRecord& image = outcome.images[i];
            char file[16];
            std::snprintf(file, sizeof file, "doc-%03d.ppm", draws[i].number);
            EXPECT_EQ(draws[i].page, image.page);
            EXPECT_EQ(draws[i].number, image.number);
            // Repeats and listed images name the file too, although they do not write it.
            EXPECT_EQ(m_dir / file, image.file);
            EXPECT_EQ(draws[i].bRepeat, image.bRepeat);
            EXPECT_EQ(draws[i].bInline, image.bInline);
            EXPECT_EQ(draws[i].bAnnotation, image.bAnnotation);
            EXPECT_EQ(!bList && !draws[i].bRepeat, image.bWritten);
        }
        EXPECT_EQ(4, outcome.imageCount);
        EXPECT_EQ(4, outcome.repeatedDraws);
        EXPECT_EQ(bList ? 0 : 4, outcome.WrittenCount());
        const std::vector<std::string> files = {"doc-000.ppm", "doc-001.ppm", "doc-002.ppm",
                                                "doc-003.ppm"};
        EXPECT_EQ(bList ? std::vector<std::string>() : files, Outputs());
        for (const std::string& name : Outputs())
            std::remove((m_dir / name).c_str());
    }
    // The same document with default options, which shows that the repeats above come from
    // bUniqueImages.
    ExportOutcome every;
    EXPECT_EQ(0, RunExport(input, m_dir / "all", ExportOptions(), every).result);
    EXPECT_EQ(8, every.WrittenCount()) << "without the choice every draw is a file";
    EXPECT_EQ(0, every.repeatedDraws);
}

} // namespace
