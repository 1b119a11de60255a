// Images drawn with a mask written as one PNG with alpha: every kind of mask, resampled, with its
// Decode and Matte applied, decoded back by libpng; and the default output left as it was.
#include "ExportRun.h"
#include "FixtureData.h"
#include "PdfWriter.h"
#include "PngReadBack.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <functional>

namespace {

// The values of bytes, for messages that show each.
std::vector<int> Values(const std::string& bytes) {
    // Read as unsigned char, so that a byte 0xFF becomes 255 and not -1 where char is signed.
    // gtest then prints the vector as a list of numbers.
    return std::vector<int>(reinterpret_cast<const unsigned char*>(bytes.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
}

// The RGBA samples of a PNG file as libpng decodes them, with the header's colour type; empty
// when the bytes are no PNG valid to its end.
std::string RgbaOf(const std::string& png, int& colourType) {
    // Byte 25 is the colour type: 8 bytes of signature, 4 of chunk length, 4 of chunk name, 4 of
    // width, 4 of height and 1 of bit depth come before it. It is read from the raw bytes because
    // the conversion to RGBA below hides which type the file has.
    colourType = png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1;
    const PngReadBack whole = ReadPngWhole(png);
    EXPECT_TRUE(whole.bRead) << whole.problem;
    if (!whole.bRead)
        return "";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return "";
    // Set after the header is read, since that call fills in the file's own format, and before the
    // buffer is sized, since PNG_IMAGE_SIZE depends on it. A 2 x 2 image gives 2 * 2 * 4 = 16
    // bytes. Grey comes back as three equal samples, and a file without alpha gets 255.
    image.format = PNG_FORMAT_RGBA;
    std::string samples(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, &samples[0], 0, nullptr))
        return "";
    return samples;
}

// A grey JPEG of flat 8 x 8 blocks at the highest quality, which decodes to the very levels.
std::string FlatGreyJpeg() {
    // Two blocks side by side, 50 on the left and 200 on the right. A flat block has a single
    // non-zero coefficient at most, which quality 100 keeps exactly: (50 - 128) * 8 = -624 for the
    // left one.
    std::string grey(16 * 8, '\0');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            grey[y * 16 + x] = static_cast<char>(x < 8 ? 50 : 200);
    return EncodeJpeg(16, 8, 1, grey, 100);
}

// A 16 x 8 image of RGBA samples, one colour on each block's pixels.
std::string Blocks(std::initializer_list<int> left, std::initializer_list<int> right) {
    std::string out;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            out += Bytes(x < 8 ? left : right);
    return out;
}

// An array and not a std::string, so callers put a std::string on the other side of + when they
// append mask entries. Those entries start with a space to keep the dictionary keys apart.
const char kRgb[] = "/ColorSpace /DeviceRGB /BitsPerComponent 8";

// One mask and what it must turn into. The build function adds the mask before the image, because
// the image's dictionary needs the mask's object number.
struct AlphaCase {
    const char* reason;
    // Adds the image to draw; returns its object number.
    std::function<int(PdfWriter&)> build;
    ImageMask mask;
    int colourType; // of the PNG written
    // The expected pixels, row by row from the top, four samples each. Hidden pixels keep their
    // colour; only their alpha is 0.
    std::string rgba;
};

std::vector<AlphaCase> AlphaCases() {
    // The lambdas run after this function has returned, so they capture rgb4 by value; a reference
    // would dangle.
    const std::string rgb4 = Bytes({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120});
    return {
        {"a soft mask of the image's size",
         [rgb4](PdfWriter& p) {
             // With the default decode the samples are the opacity itself, so 0, 64, 128 and 255
             // must appear unchanged as the four alpha values.
             const int mask = p.AddImage(2, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                         Bytes({0, 64, 128, 255}));
             return p.AddImage(2, 2, kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask), rgb4);
         },
         ImageMask::SoftMask, PNG_COLOR_TYPE_RGBA,
         Bytes({10, 20, 30, 0, 40, 50, 60, 64, 70, 80, 90, 128, 100, 110, 120, 255})},
        {"a smaller soft mask: each pixel takes the sample under its centre",
         [](PdfWriter& p) {
             // The centres of the four columns fall at 0.25, 0.75, 1.25 and 1.75 in the mask,
             // which picks samples 0, 0, 1, 1 and so alpha 7, 7, 9, 9. Both image rows use the
             // mask's only row.
             const int mask =
                 p.AddImage(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({7, 9}));
             return p.AddImage(
                 4, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8 /SMask " + PdfWriter::Ref(mask),
                 Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
         },
         ImageMask::SoftMask, PNG_COLOR_TYPE_RGBA,
         Bytes({1, 1, 1, 7, 2, 2, 2, 7, 3, 3, 3, 9, 4, 4, 4, 9,
                5, 5, 5, 7, 6, 6, 6, 7, 7, 7, 7, 9, 8, 8, 8, 9})},
        {"a larger soft mask of 4-bit samples",
         [](PdfWriter& p) {
             // 4 x 4 samples 0..15; the pixels' centres fall on columns and rows 1 and 3.
             const int mask = p.AddImage(4, 4, "/ColorSpace /DeviceGray /BitsPerComponent 4",
                                         Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}));
             // Row 1 of the mask holds 4 5 6 7 and row 3 holds 12 13 14 15, so the picks are 5, 7,
             // 13 and 15. Each is multiplied by 17 to stretch 0..15 to 0..255. The colour is 0x11
             // = 17 throughout, so only alpha varies.
             return p.AddImage(2, 2, kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask),
                               std::string(12, '\x11'));
         },
         ImageMask::SoftMask, PNG_COLOR_TYPE_RGBA,
         Bytes({17, 17, 17, 5 * 17, 17, 17, 17, 7 * 17, 17, 17, 17, 13 * 17, 17, 17, 17, 15 * 17})},
        {"a soft mask's decode array inverts its opacity",
         [rgb4](PdfWriter& p) {
             // The array [1 0] turns a sample v into 255 - v: 0, 64, 128, 255 become 255, 191,
             // 127, 0.
             const int mask =
                 p.AddImage(2, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]",
                            Bytes({0, 64, 128, 255}));
             return p.AddImage(2, 2, kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask), rgb4);
         },
         ImageMask::SoftMask, PNG_COLOR_TYPE_RGBA,
         Bytes({10, 20, 30, 255, 40, 50, 60, 191, 70, 80, 90, 127, 100, 110, 120, 0})},
        {"a black matte: colour pre-multiplied by 0.4 comes back whole; opaque pixels stay",
         [](PdfWriter& p) {
             // The stored colour is c' = m + a (c - m), so the export has to undo it with c = m +
             // (c' - m) / a. With m = 0 and a = 102 / 255 = 0.4, the stored 102 becomes 255. The
             // second pixel has a = 1, where the formula changes nothing.
             const int mask = p.AddImage(2, 1,
                                         "/ColorSpace /DeviceGray /BitsPerComponent 8 "
                                         "/Matte [0 0 0]",
                                         Bytes({102, 255}));
             return p.AddImage(2, 1, kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask),
                               Bytes({102, 0, 102, 10, 20, 30}));
         },
         ImageMask::SoftMask, PNG_COLOR_TYPE_RGBA, Bytes({255, 0, 255, 102, 10, 20, 30, 255})},
        {"a white matte: c' = 1 + a (c - 1) comes back as c",
         [](PdfWriter& p) {
             // Here a = 51 / 255 = 0.2. The stored 204 is 0.8, which gives 1 + (0.8 - 1) / 0.2 =
             // 0, and 255 stays 255. A matte taken as black would give other colours, so this row
             // shows that its value is used.
             const int mask = p.AddImage(1, 1,
                                         "/ColorSpace /DeviceGray /BitsPerComponent 8 "
                                         "/Matte [1 1 1]",
                                         Bytes({51}));
             return p.AddImage(1, 1, kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask),
                               Bytes({204, 255, 204}));
         },
         ImageMask::SoftMask, PNG_COLOR_TYPE_RGBA, Bytes({0, 255, 0, 51})},
        {"an image mask hides where its sample is 1",
         [](PdfWriter& p) {
             // 0xA0 starts with the bits 1 0 1 0, so the first and third pixels are hidden. The
             // low four bits only fill the byte.
             const int mask = p.AddImage(4, 1, "/ImageMask true", Bytes({0xA0}));
             return p.AddImage(4, 1, kRgb + std::string(" /Mask ") + PdfWriter::Ref(mask),
                               Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
         },
         ImageMask::StencilMask, PNG_COLOR_TYPE_RGBA,
         Bytes({1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 0, 10, 11, 12, 255})},
        {"an image mask with the decode array [1 0], half the image's width",
         [](PdfWriter& p) {
             // 0x80 holds the samples 1 and 0, and the reversed decode makes 1 the visible one.
             // Each sample covers two image pixels, so the left pair is opaque and the right pair
             // hidden.
             const int mask = p.AddImage(2, 1, "/ImageMask true /Decode [1 0]", Bytes({0x80}));
             return p.AddImage(4, 1, kRgb + std::string(" /Mask ") + PdfWriter::Ref(mask),
                               Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
         },
         ImageMask::StencilMask, PNG_COLOR_TYPE_RGBA,
         Bytes({1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 0, 10, 11, 12, 0})},
        {"colour-key ranges, both ends inclusive, on every component",
         [](PdfWriter& p) {
             // A pixel is hidden only when all three components are in range. 10, 100, 0 and 0,
             // 200, 255 lie on the bounds and vanish; 11 is just above the red range and 99 just
             // below the green one, so those two pixels stay.
             return p.AddImage(4, 1, kRgb + std::string(" /Mask [0 10 100 200 0 255]"),
                               Bytes({10, 100, 0, 11, 150, 0, 0, 200, 255, 5, 99, 7}));
         },
         ImageMask::ColourKey, PNG_COLOR_TYPE_RGBA,
         Bytes({10, 100, 0, 0, 11, 150, 0, 255, 0, 200, 255, 0, 5, 99, 7, 255})},
        {"colour keys of a 2-bit palette image are palette indexes",
         [](PdfWriter& p) {
             // The palette is red, green, blue and grey. Keys 1 to 2 hide green and blue; if they
             // were compared with the colour samples instead of the indexes, the result would
             // differ.
             return p.AddImage(4, 1,
                               "/ColorSpace [/Indexed /DeviceRGB 3 <ff000000ff000000ff808080>] "
                               "/BitsPerComponent 2 /Mask [1 2]",
                               Bytes({0x1B})); // indexes 0 1 2 3
         },
         ImageMask::ColourKey, PNG_COLOR_TYPE_RGBA,
         Bytes({255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 128, 128, 128, 255})},
        {"a 1-bit grey image is grey and alpha, white hidden by its key",
         [](PdfWriter& p) {
             // The ten samples are 1 0 1 0 0 1 0 1 from the first byte and 0 1 from the second, so
             // the row also crosses a byte boundary. Each 1 is white and keyed out. The expected
             // values are still RGBA because RgbaOf expands grey.
             return p.AddImage(10, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Mask [1 1]",
                               Bytes({0xA5, 0x40}));
         },
         ImageMask::ColourKey, PNG_COLOR_TYPE_GRAY_ALPHA,
         Bytes({255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0,   0,   0,   255,
                255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0})},
        {"JPEG data with a soft mask is decoded",
         [](PdfWriter& p) {
             // A mask sample covers eight columns, the width of one JPEG block, so the left block
             // gets alpha 64 and the right one 192.
             const int mask =
                 p.AddImage(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({64, 192}));
             return p.AddImage(16, 8,
                               "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode "
                               "/SMask " +
                                   PdfWriter::Ref(mask),
                               FlatGreyJpeg());
         },
         ImageMask::SoftMask, PNG_COLOR_TYPE_RGBA, Blocks({50, 50, 50, 64}, {200, 200, 200, 192})},
        {"JPEG 2000 data with its opacity inside (/SMaskInData)",
         [](PdfWriter& p) {
             const std::string rgba =
                 Bytes({10,  20,  30,  255, 40,  50,  60,  0, 70,  80,  90,  128,
                        100, 110, 120, 7,   130, 140, 150, 9, 160, 170, 180, 200});
             // No colour space or bit depth is given, as JPEG 2000 data carries its own. The
             // fourth component is the opacity, and there is no mask object to refer to.
             return p.AddImage(3, 2, "/Filter /JPXDecode /SMaskInData 1",
                               EncodeJpx(3, 2, 4, rgba, true));
         },
         ImageMask::SoftMaskInData, PNG_COLOR_TYPE_RGBA,
         Bytes({10,  20,  30,  255, 40,  50,  60,  0, 70,  80,  90,  128,
                100, 110, 120, 7,   130, 140, 150, 9, 160, 170, 180, 200})},
    };
}

class AlphaOutputTest : public testing::Test {
protected:
    // Each call overwrites the same doc.pdf, so rows of a table can share one folder.
    std::string Write(const PdfWriter& pdf) {
        EXPECT_TRUE(pdf.WriteTo(m_dir / "doc.pdf"));
        return m_dir / "doc.pdf";
    }
    // Whatever an export left in the folder. The input lies there too and is left out, so the
    // tests can compare the exact list of files and notice an extra one, such as a mask written by
    // itself.
    std::vector<std::string> Outputs() const { return ListFolderExcept(m_dir.path(), "doc.pdf"); }
    // Called after each run: a file left over from one row would appear in the next row's list, or
    // stand in for a file that the next export failed to write.
    void RemoveOutputs() const {
        for (const std::string& name : Outputs())
            std::remove((m_dir / name).c_str());
    }
    TempDir m_dir;
};

// Each kind of mask becomes the alpha of one PNG, every sample as the mask defines it; the mask
// is no file of its own and takes no number.
TEST_F(AlphaOutputTest, EachMaskBecomesTheAlphaOfOnePng) {
    for (const AlphaCase& row : AlphaCases()) {
        SCOPED_TRACE(row.reason);
        PdfWriter pdf;
        // Only the image is drawn on the page; the mask is reached through the image's dictionary.
        pdf.AddImagePage({row.build(pdf)});
        const std::string input = Write(pdf);
        ExportOptions options;
        options.format.bAlpha = true;
        options.bRecordImages = true;
        ExportOutcome outcome;
        ExportRun run = RunExport(input, m_dir / "doc", options, outcome);
        EXPECT_EQ(0, run.result) << run.err;
        EXPECT_EQ(std::vector<std::string>{"doc-000.png"}, Outputs());
        ASSERT_EQ(1u, outcome.images.size());
        EXPECT_EQ(ImageKind::Png, outcome.images[0].kind);
        EXPECT_EQ(row.mask, outcome.images[0].mask);
        // The counts are indexed by kind, hence the cast.
        EXPECT_EQ(1, outcome.written[int(ImageKind::Png)]);
        int colourType = -1;
        const std::string rgba = RgbaOf(ReadFile(m_dir / "doc-000.png"), colourType);
        EXPECT_EQ(row.colourType, colourType);
        EXPECT_EQ(Values(row.rgba), Values(rgba));
        RemoveOutputs();
    }
}

// One soft mask shared by two images, and an image drawn twice: the mask is never a file, each
// image takes one number, and with distinct images the second draw is a repeat naming its mask.
TEST_F(AlphaOutputTest, AMaskDrawnTwiceIsNeverAFileAndEachImageTakesOneNumber) {
    PdfWriter pdf;
    const int mask =
        pdf.AddImage(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({0, 255}));
    const std::string withMask = kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask);
    const int first = pdf.AddImage(2, 1, withMask, Bytes({1, 2, 3, 4, 5, 6}));
    const int second = pdf.AddImage(2, 1, withMask, Bytes({7, 8, 9, 10, 11, 12}));
    // Three draws of two objects: A, B, then A again. Draws 0 and 2 are therefore the same image,
    // which is what the two modes treat differently.
    pdf.AddPage("/A Do /B Do /A Do", "<< /XObject << /A " + PdfWriter::Ref(first) + " /B " +
                                         PdfWriter::Ref(second) + " >> >>");
    const std::string input = Write(pdf);
    for (bool bUnique : {false, true}) {
        SCOPED_TRACE(bUnique ? "distinct images" : "every draw");
        ExportOptions options;
        options.format.bAlpha = true;
        options.bUniqueImages = bUnique;
        options.bRecordImages = true;
        ExportOutcome outcome;
        ExportRun run = RunExport(input, m_dir / "doc", options, outcome);
        EXPECT_EQ(0, run.result) << run.err;
        // There is a record for each draw in both modes, even when the repeat writes no file.
        ASSERT_EQ(3u, outcome.images.size());
        for (const ImageRecord& image : outcome.images)
            EXPECT_EQ(ImageMask::SoftMask, image.mask);
        EXPECT_EQ(bUnique, outcome.images[2].bRepeat);
        // As a repeat, the third draw points back to number 0, the file written for A. Otherwise
        // it takes the next free number, 2.
        EXPECT_EQ(bUnique ? 0 : 2, outcome.images[2].number);
        // Counts the numbers given out, not the draws: two for distinct images, three for every
        // draw.
        EXPECT_EQ(bUnique ? 2 : 3, outcome.imageCount);
        const std::vector<std::string> files =
            bUnique ? std::vector<std::string>{"doc-000.png", "doc-001.png"}
                    : std::vector<std::string>{"doc-000.png", "doc-001.png", "doc-002.png"};
        EXPECT_EQ(files, Outputs());
        int colourType = -1;
        EXPECT_EQ(Values(Bytes({1, 2, 3, 0, 4, 5, 6, 255})),
                  Values(RgbaOf(ReadFile(m_dir / "doc-000.png"), colourType)));
        EXPECT_EQ(Values(Bytes({7, 8, 9, 0, 10, 11, 12, 255})),
                  Values(RgbaOf(ReadFile(m_dir / "doc-001.png"), colourType)));
        if (!bUnique) {
            // Both files come from the same object, so they must match byte for byte and not just
            // in their pixels.
            EXPECT_EQ(ReadFile(m_dir / "doc-000.png"), ReadFile(m_dir / "doc-002.png"));
        }
        RemoveOutputs();
    }
}

// Without the choice masks change nothing: the image alone as PPM, JPEG data as stored. With it,
// images without a mask are written as with PNG output.
TEST_F(AlphaOutputTest, WithoutAlphaMasksChangeNothingAndUnmaskedImagesAreAsWithPng) {
    PdfWriter pdf;
    const int mask =
        pdf.AddImage(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({0, 255}));
    const std::string jpeg = FlatGreyJpeg();
    // In page order, which is also the order of the file numbers: 0 is RGB with a soft mask, 1 a
    // JPEG with one, 2 RGB whose key ranges cover every colour, 3 a JPEG without a mask and 4 RGB
    // without one.
    pdf.AddImagePage({
        pdf.AddImage(2, 1, kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask),
                     Bytes({1, 2, 3, 4, 5, 6})),
        pdf.AddImage(16, 8,
                     "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /SMask " +
                         PdfWriter::Ref(mask),
                     jpeg),
        pdf.AddImage(2, 1, kRgb + std::string(" /Mask [0 255 0 255 0 255]"),
                     Bytes({1, 2, 3, 4, 5, 6})),
        pdf.AddImage(16, 8, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", jpeg),
        pdf.AddImage(2, 1, kRgb, Bytes({1, 2, 3, 4, 5, 6})),
    });
    const std::string input = Write(pdf);
    ExportOutcome plain;
    EXPECT_EQ(0, RunExport(input, m_dir / "doc", ExportOptions(), plain).result);
    EXPECT_EQ((std::vector<std::string>{"doc-000.ppm", "doc-001.jpg", "doc-002.ppm", "doc-003.jpg",
                                        "doc-004.ppm"}),
              Outputs());
    // The samples follow the header unchanged, the first pixel included, although its mask hides
    // it.
    EXPECT_EQ("P6\n2 1\n255\n" + Bytes({1, 2, 3, 4, 5, 6}), ReadFile(m_dir / "doc-000.ppm"));
    // The stored JPEG stream is copied and not encoded again, so the bytes are equal.
    EXPECT_EQ(jpeg, ReadFile(m_dir / "doc-001.jpg"));
    // The second run uses the same root, so its list of files would otherwise include those of the
    // first.
    RemoveOutputs();

    ExportOptions options;
    options.format.bAlpha = true;
    ExportOutcome alpha;
    EXPECT_EQ(0, RunExport(input, m_dir / "doc", options, alpha).result);
    // JPEG cannot hold alpha, so the masked JPEG 001 becomes a PNG, while the unmasked 003 stays
    // as stored. The others change from PPM to PNG whether they have a mask or not.
    EXPECT_EQ((std::vector<std::string>{"doc-000.png", "doc-001.png", "doc-002.png", "doc-003.jpg",
                                        "doc-004.png"}),
              Outputs());
    int colourType = -1;
    EXPECT_EQ(Values(Bytes({1, 2, 3, 255, 4, 5, 6, 255})),
              Values(RgbaOf(ReadFile(m_dir / "doc-004.png"), colourType)));
    // The 255s above are filled in by the read-back. The colour type is what shows that an image
    // without a mask gets no alpha channel.
    EXPECT_EQ(PNG_COLOR_TYPE_RGB, colourType);
    // The ranges hide every pixel, yet the colours must survive under alpha 0.
    EXPECT_EQ(Values(Bytes({1, 2, 3, 0, 4, 5, 6, 0})),
              Values(RgbaOf(ReadFile(m_dir / "doc-002.png"), colourType)));
    EXPECT_EQ(PNG_COLOR_TYPE_RGBA, colourType);
}

// A mask held whole above its limit, or declaring more pixels than any image may, refuses its
// image and leaves no file; a mask whose data ends early is opaque where it has no data, however
// many rows it declares; listing names the mask and writes nothing.
TEST_F(AlphaOutputTest, MasksWithinLimitsAndCutShort) {
    const struct {
        int maskWidth, maskHeight;
        std::string maskData;
        // The limit to set; a negative value leaves the default in place.
        int64_t maxMaskBytes;
        bool bList;
        // The exact failure text of the image's record, empty when the image is not refused.
        std::string failure;
        std::string rgba; // of the file written; empty when none
        const char* reason;
    } rows[] = {
        {2, 2, Bytes({1, 2, 3, 4}), 3, false, "its mask would exceed the memory limit for masks",
         "", "the image's 2 x 2 alpha exceed 3 bytes"},
        {70000, 70000, Bytes({1}), -1, false, "the image declares 2^32 pixels or more", "",
         "a mask of 2^32 pixels or more"},
        {2, 60000, Bytes({9, 8, 7}), -1, false, "",
         Bytes({1, 2, 3, 255, 4, 5, 6, 255, 1, 2, 3, 255, 4, 5, 6, 255}),
         "60000 rows declared, three samples stored: past them the mask is opaque"},
        {2, 2, Bytes({1, 2, 3, 4}), -1, true, "", "", "listed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        PdfWriter pdf;
        // The data may be far shorter than the declared size. In the row with 60000 rows, the
        // centres of the two image rows fall on mask rows 15000 and 45000, long past the three
        // stored samples, so all four pixels are opaque. 70000 * 70000 is 4900000000, above 2^32 =
        // 4294967296.
        const int mask = pdf.AddImage(row.maskWidth, row.maskHeight,
                                      "/ColorSpace /DeviceGray /BitsPerComponent 8", row.maskData);
        pdf.AddImagePage({pdf.AddImage(2, 2, kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask),
                                       Bytes({1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}))});
        const std::string input = Write(pdf);
        ExportOptions options;
        options.format.bAlpha = true;
        options.bRecordImages = true;
        options.bListOnly = row.bList;
        if (row.maxMaskBytes >= 0)
            options.limits.maxMaskBytes = row.maxMaskBytes;
        ExportOutcome outcome;
        ExportRun run = RunExport(input, m_dir / "doc", options, outcome);
        // A refused or listed image has a record too, and it names the mask and the kind.
        ASSERT_EQ(1u, outcome.images.size());
        const ImageRecord& image = outcome.images[0];
        EXPECT_EQ(ImageMask::SoftMask, image.mask);
        EXPECT_EQ(ImageKind::Png, image.kind);
        EXPECT_EQ(row.failure, image.failure);
        // Both refusals count here, the one for memory and the one for the declared pixels.
        EXPECT_EQ(row.failure.empty() ? 0 : 1, outcome.refusedByLimit);
        // Tested first because the listed row has an empty rgba as well, and would otherwise be
        // taken for a refusal.
        if (row.bList) {
            EXPECT_EQ(1, outcome.listed[int(ImageKind::Png)]);
            EXPECT_TRUE(Outputs().empty());
        } else if (row.rgba.empty()) {
            EXPECT_EQ(1, run.result);
            EXPECT_TRUE(Outputs().empty());
        } else {
            EXPECT_EQ(0, run.result) << run.err;
            // The image's own 12 bytes are complete for 2 x 2 RGB, so it is the short mask that
            // sets this flag.
            EXPECT_TRUE(image.bPadded);
            int colourType = -1;
            EXPECT_EQ(Values(row.rgba),
                      Values(RgbaOf(ReadFile(m_dir / "doc-000.png"), colourType)));
        }
        RemoveOutputs();
    }
}

// The samples 0, max, 0, max of depth bits, packed as a 4 x 1 image's row.
std::string AlternatingRow(int bits) {
    // All bits of the sample set: 1, 3, 15, 255 or 65535.
    const unsigned max = (1u << bits) - 1;
    if (bits < 8) {
        unsigned row = 0;
        for (int i = 0; i < 4; ++i)
            row = row << bits | (i % 2 ? max : 0);
        // At 1 bit the four samples 0101 move up by 4 to give 0x50. At 2 and 4 bits they fill
        // whole bytes, 0x33 and 0x0F 0x0F, and the shift is 0.
        row <<= 8 * ((4 * bits + 7) / 8) - 4 * bits; // padded to whole bytes
        std::string out;
        // Writes the highest byte first, as PDF packs samples from the high end. The shift starts
        // at 0 for one byte and at 8 for two.
        for (int shift = 8 * ((4 * bits + 7) / 8) - 8; shift >= 0; shift -= 8)
            out += static_cast<char>(row >> shift & 0xFF);
        return out;
    }
    // From 8 bits up each sample is whole bytes of 0x00 or 0xFF, so no packing is needed. Four
    // samples of 16 bits would not fit a 32-bit unsigned either.
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += std::string(static_cast<size_t>(bits / 8), i % 2 ? '\xff' : '\0');
    return out;
}

// Every sample depth (1, 2, 4, 8, 16) through each kind of mask: the soft mask at that depth, or
// the image at that depth under a stencil mask or colour keys. The opacity of each sample value
// is asked of the mask's colour map only for the values a sample of that depth holds (a 1-bit
// map has two entries); each row hides the first and third pixel.
TEST_F(AlphaOutputTest, EverySampleDepthThroughEveryKindOfMask) {
    for (int bits : {1, 2, 4, 8, 16}) {
        const std::string depth = " /BitsPerComponent " + std::to_string(bits);
        const std::string grey = "/ColorSpace /DeviceGray" + depth;
        // The lambdas may capture by reference here, since each is called within the same turn of
        // the loop that owns bits and grey.
        const struct {
            const char* reason;
            std::function<int(PdfWriter&)> build;
            ImageMask mask;
            std::string rgba;
        } rows[] = {
            {"a soft mask of this depth over an 8-bit RGB image",
             [&](PdfWriter& p) {
                 // Whatever the depth, the lowest sample must become alpha 0 and the highest 255,
                 // so one expected result serves all five depths.
                 const int mask = p.AddImage(4, 1, grey, AlternatingRow(bits));
                 return p.AddImage(4, 1, kRgb + std::string(" /SMask ") + PdfWriter::Ref(mask),
                                   Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
             },
             ImageMask::SoftMask,
             Bytes({1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 0, 10, 11, 12, 255})},
            {"a grey image of this depth under a stencil mask",
             [&](PdfWriter& p) {
                 // The bits 1 0 1 0 hide the first and third pixels, which are the black ones of
                 // the row, so the result equals that of keying out black below.
                 const int mask = p.AddImage(4, 1, "/ImageMask true", Bytes({0xA0}));
                 return p.AddImage(4, 1, grey + " /Mask " + PdfWriter::Ref(mask),
                                   AlternatingRow(bits));
             },
             ImageMask::StencilMask,
             Bytes({0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255})},
            {"a grey image of this depth with black keyed out",
             [&](PdfWriter& p) { return p.AddImage(4, 1, grey + " /Mask [0 0]", AlternatingRow(bits)); },
             ImageMask::ColourKey,
             Bytes({0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255})},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(bits) + " bits: " + row.reason);
            PdfWriter pdf;
            pdf.AddImagePage({row.build(pdf)});
            const std::string input = Write(pdf);
            ExportOptions options;
            options.format.bAlpha = true;
            options.bRecordImages = true;
            ExportOutcome outcome;
            ExportRun run = RunExport(input, m_dir / "doc", options, outcome);
            EXPECT_EQ(0, run.result) << run.err;
            ASSERT_EQ(1u, outcome.images.size());
            EXPECT_EQ(row.mask, outcome.images[0].mask);
            int colourType = -1;
            // The colour type is not compared: grey may be stored as grey with alpha, and RgbaOf
            // expands it to the same four samples.
            EXPECT_EQ(Values(row.rgba), Values(RgbaOf(ReadFile(m_dir / "doc-000.png"), colourType)));
            RemoveOutputs();
        }
    }
}

} // namespace
