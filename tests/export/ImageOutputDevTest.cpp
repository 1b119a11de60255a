// The files the device writes for each kind of image, their names and numbering, and its
// failures, through a real export of small fixture documents.
#include "ExportRun.h"
#include "FixtureData.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every byte value 0..count-1, repeated over size bytes.
std::string Ramp(size_t size) {
    std::string out(size, '\0');
    // Steps by 7 modulo 256: 0, 7, 14 and so on to 252, then 3. As 7 and 256 share no factor, 256
    // bytes in a row hold each value once, and neighbours always differ, so shifted or swapped
    // bytes show up in a comparison.
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(i * 7 % 256);
    return out;
}

// Three bytes a pixel with no padding between rows, as PPM stores them: 4 x 3 gives 36 bytes. The
// cast makes the whole product a size_t.
std::string RgbPixels(int width, int height) {
    return Ramp(static_cast<size_t>(width) * height * 3);
}

// The tests compare whole files, so the line breaks and spaces must match the writer's exactly.
// For 2 x 1 this is "P6\n2 1\n255\n", 11 bytes before the first pixel.
std::string PpmHeader(int width, int height) {
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

// gtest builds a new fixture for each test, so each starts with its own folder. The input and the
// outputs share it, which is why Outputs() leaves out doc.pdf.
class ImageOutputDevTest : public testing::Test {
protected:
    // Exports pdf as doc.pdf with root <dir>/doc; the export must succeed.
    ExportRun Export(const PdfWriter& pdf) {
        // gtest's ASSERT_ macros return without a value, so they cannot be used in a function that
        // returns an ExportRun. The exit result is left to the callers, one of which expects 1.
        EXPECT_TRUE(pdf.WriteTo(m_dir / "doc.pdf"));
        return RunExport(m_dir / "doc.pdf", Root());
    }
    // A prefix for file names, not a folder: the export appends "-000.ppm" and the like to it.
    std::string Root() const { return m_dir / "doc"; }
    std::string File(const std::string& suffix) const { return ReadFile(Root() + suffix); }
    std::vector<std::string> Outputs() const { return ListFolderExcept(m_dir.path(), "doc.pdf"); }

    TempDir m_dir;
};

// One document and the single file it must give. The file member is only what follows the root
// "doc", so "-000.jpg" stands for "doc-000.jpg".
struct KindCase {
    const char* reason;
    std::function<void(PdfWriter&)> build; // adds the pages
    const char* file;                      // the one file expected
    std::string bytes;                     // its exact content
};

// Encoded once, so the bytes put into the PDF and the bytes expected in the output are the same
// string, and any re-encoding by the export would show.
const std::string kJpegRgb = EncodeJpeg(4, 3, 3, RgbPixels(4, 3));
const std::string kJpegGrey = EncodeJpeg(8, 2, 1, Ramp(16));
// Four components a pixel: 2 x 2 x 4 is the 16 bytes of the ramp.
const std::string kJpegCmyk = EncodeJpeg(2, 2, 4, Ramp(16));
const std::string kRgbJpegEntries = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";

std::vector<KindCase> KindCases() {
    return {
        {"a JPEG RGB image is copied out as stored",
         [](PdfWriter& p) {
             p.AddImagePage({p.AddImage(4, 3,
                                        "/ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                        "/Filter /DCTDecode",
                                        kJpegRgb)});
         },
         "-000.jpg", kJpegRgb},
        {"a JPEG grey image is copied out as stored",
         [](PdfWriter& p) {
             p.AddImagePage(
                 {p.AddImage(8, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
                             kJpegGrey)});
         },
         "-000.jpg", kJpegGrey},
        {"the JPEG beneath an ASCII85 filter is copied out decoded from ASCII85",
         [](PdfWriter& p) {
             // PDF applies the filters in the order listed, so ASCII85 is undone first and what
             // remains is the JPEG stream itself.
             p.AddImagePage({p.AddImage(4, 3,
                                        "/ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                        "/Filter [/ASCII85Decode /DCTDecode]",
                                        Ascii85Encode(kJpegRgb))});
         },
         "-000.jpg", kJpegRgb},
        {"a JPEG stencil mask that is not inline is copied out as stored",
         [](PdfWriter& p) {
             // The data is 8-bit JPEG although the entries say 1 bit; it is copied without being
             // decoded, so the two need not agree.
             p.AddImagePage({p.AddImage(
                 8, 2, "/ImageMask true /BitsPerComponent 1 /Filter /DCTDecode", kJpegGrey)});
         },
         "-000.jpg", kJpegGrey},
        {"an inline stencil mask is written as read",
         [](PdfWriter& p) {
             // Inline images use short keys: /W, /H and /IM for width, height and image mask. Nine
             // pixels take 2 bytes a row, so two rows are the 4 bytes between ID and EI.
             p.AddPage("q 10 0 0 10 0 0 cm BI /W 9 /H 2 /IM true ID " +
                       Bytes({0xA5, 0x80, 0x0F, 0x00}) + "\nEI Q\n");
         },
         "-000.pbm", "P4\n9 2\n" + Bytes({0xA5, 0x80, 0x0F, 0x00})},
        {"the invert flag of a stencil mask changes nothing",
         [](PdfWriter& p) {
             p.AddImagePage({p.AddImage(9, 2, "/ImageMask true /Decode [1 0]",
                                        Bytes({0xA5, 0x80, 0x0F, 0x00}))});
         },
         "-000.pbm", "P4\n9 2\n" + Bytes({0xA5, 0x80, 0x0F, 0x00})},
        {"a 1-bit grey image 9 x 2 is written inverted, 2 bytes a row",
         [](PdfWriter& p) {
             // In DeviceGray a 1 bit is white, in PBM it is black, so the bits are flipped: 0xA5
             // becomes 0x5A. The unused bits at the end of a row are flipped too, so 0x80 becomes
             // 0x7F.
             p.AddImagePage({p.AddImage(9, 2, "/ColorSpace /DeviceGray /BitsPerComponent 1",
                                        Bytes({0xA5, 0x80, 0x0F, 0x00}))});
         },
         "-000.pbm", "P4\n9 2\n" + Bytes({0x5A, 0x7F, 0xF0, 0xFF})},
        {"a 1-bit image whose data ends early is padded with 0x00 after inversion",
         [](PdfWriter& p) {
             // One of 4 bytes is there. It is inverted to 0x5A, and the three missing ones are
             // 0x00 in the file; padding before the inversion would give 0xFF.
             p.AddImagePage(
                 {p.AddImage(9, 2, "/ColorSpace /DeviceGray /BitsPerComponent 1", Bytes({0xA5}))});
         },
         "-000.pbm", "P4\n9 2\n" + Bytes({0x5A, 0x00, 0x00, 0x00})},
        {"a stencil mask whose data ends early is padded with 0xFF",
         [](PdfWriter& p) { p.AddImagePage({p.AddImage(9, 2, "/ImageMask true", Bytes({0xA5}))}); },
         "-000.pbm", "P4\n9 2\n" + Bytes({0xA5, 0xFF, 0xFF, 0xFF})},
        {"a 1-bit indexed image is written inverted, its palette ignored",
         [](PdfWriter& p) {
             // The palette holds red and green, neither of which PBM can show. Only the index bits
             // count: 0x3C, 00111100, becomes 0xC3, 11000011.
             p.AddImagePage({p.AddImage(
                 8, 1, "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 1",
                 Bytes({0x3C}))});
         },
         "-000.pbm", "P4\n8 1\n" + Bytes({0xC3})},
        {"an 8-bit RGB image becomes PPM with the same bytes",
         [](PdfWriter& p) {
             p.AddImagePage({p.AddImage(2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                        Bytes({0, 128, 255, 1, 2, 254}))});
         },
         "-000.ppm", PpmHeader(2, 1) + Bytes({0, 128, 255, 1, 2, 254})},
        {"a Flate RGB image is decoded to PPM",
         [](PdfWriter& p) {
             p.AddImagePage({p.AddImage(
                 4, 3, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                 DeflateBytes(RgbPixels(4, 3)))});
         },
         "-000.ppm", PpmHeader(4, 3) + RgbPixels(4, 3)},
        {"an 8-bit indexed image takes its palette's colours",
         [](PdfWriter& p) {
             // The indexes are out of order so that a real lookup is needed: 2 gives 10 20 30, 0
             // gives FF 00 00 and 1 gives 00 80 FF.
             p.AddImagePage({p.AddImage(3, 1,
                                        "/ColorSpace [/Indexed /DeviceRGB 2 <FF00000080FF102030>] "
                                        "/BitsPerComponent 8",
                                        Bytes({2, 0, 1}))});
         },
         "-000.ppm", PpmHeader(3, 1) + Bytes({0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0x80, 0xFF})},
    };
}

TEST_F(ImageOutputDevTest, WritesEachKindOfImage) {
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.reason);
        // A folder for each case instead of the fixture's m_dir, so that the listing below holds
        // nothing from an earlier case.
        TempDir dir;
        PdfWriter pdf;
        c.build(pdf);
        ASSERT_TRUE(pdf.WriteTo(dir / "doc.pdf"));
        ExportRun run = RunExport(dir / "doc.pdf", dir / "doc");
        EXPECT_EQ(0, run.result);
        EXPECT_EQ("", run.err);
        // The image comes first in the expected list because '-' sorts before '.'. Comparing the
        // full listing also catches any extra file.
        EXPECT_EQ((std::vector<std::string>{"doc" + std::string(c.file), "doc.pdf"}),
                  ListFolder(dir.path()));
        EXPECT_EQ(c.bytes, ReadFile(dir / ("doc" + std::string(c.file))));
    }
}

// Images that must not be copied out as JPEG: decoded through the colour map instead.
TEST_F(ImageOutputDevTest, DecodesJpegThatCannotBeCopied) {
    PdfWriter pdf;
    int cmyk = pdf.AddImage(2, 2, "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode",
                            kJpegCmyk);
    int page = pdf.AddImagePage({cmyk});
    (void)page;
    // The same JPEG that is copied out when it is an image object, here as raw bytes in the page
    // content with the short keys for colour space, depth and filter.
    pdf.AddPage("q 10 0 0 10 0 0 cm BI /W 4 /H 3 /CS /RGB /BPC 8 /F /DCT ID " + kJpegRgb +
                "\nEI Q\n");
    ExportRun run = Export(pdf);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ((std::vector<std::string>{"doc-000.ppm", "doc-001.ppm"}), Outputs());
    // CMYK JPEG: four components, so converted to RGB; inline JPEG: never copied out.
    EXPECT_EQ(PpmHeader(2, 2), File("-000.ppm").substr(0, PpmHeader(2, 2).size()));
    // Only the size is checked, as the colours depend on the lossy JPEG and the CMYK conversion: 2
    // x 2 x 3 is 12 bytes, and 4 x 3 x 3 is 36 for the inline image.
    EXPECT_EQ(PpmHeader(2, 2).size() + 12, File("-000.ppm").size());
    EXPECT_EQ(PpmHeader(4, 3).size() + 36, File("-001.ppm").size());
}

// Numbers count drawings, not image objects: a is 0, the mask 1, b is 2 and 3 as the form draws it
// twice, and c is 4. The count carries on over the pages and is shared by all file types.
TEST_F(ImageOutputDevTest, NumbersImagesInDrawingOrderAcrossPagesFormsAndAnnotations) {
    PdfWriter pdf;
    const std::string grey = "/ColorSpace /DeviceGray /BitsPerComponent 8";
    int a = pdf.AddImage(1, 1, grey, Bytes({0x10}));
    int mask = pdf.AddImage(8, 1, "/ImageMask true", Bytes({0x0F}));
    int b = pdf.AddImage(1, 1, grey, Bytes({0x20}));
    int c = pdf.AddImage(1, 1, grey, Bytes({0x30}));
    // The form brings its own resources, so /B is found there and not in those of the page that
    // draws it.
    int form = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << "
                             "/XObject << /B " +
                                 PdfWriter::Ref(b) + " >> >>",
                             "/B Do /B Do");
    // Page 1: an image, then a stencil mask.
    pdf.AddImagePage({a, mask});
    // Page 2: an annotation listed first but drawn after the content; a form drawing b twice.
    pdf.AddPage("/F Do", "<< /XObject << /F " + PdfWriter::Ref(form) + " >> >>");
    pdf.AddAppearanceAnnotation(1, "/C Do", "<< /XObject << /C " + PdfWriter::Ref(c) + " >> >>");
    ExportRun run = Export(pdf);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(PageAnnouncements(2), run.out);
    EXPECT_EQ((std::vector<std::string>{"doc-000.ppm", "doc-001.pbm", "doc-002.ppm", "doc-003.ppm",
                                        "doc-004.ppm"}),
              Outputs());
    const std::string header = PpmHeader(1, 1);
    // A grey sample is written as three equal bytes, so 0x10 becomes 10 10 10. The different grey
    // of each image tells which one got which number.
    EXPECT_EQ(header + std::string(3, '\x10'), File("-000.ppm"));
    EXPECT_EQ("P4\n8 1\n" + Bytes({0x0F}), File("-001.pbm"));
    EXPECT_EQ(header + std::string(3, '\x20'), File("-002.ppm"));
    EXPECT_EQ(header + std::string(3, '\x20'), File("-003.ppm"));
    EXPECT_EQ(header + std::string(3, '\x30'), File("-004.ppm"));
}

TEST_F(ImageOutputDevTest, WritesOnlyTheColourImageOfMaskedImagesAndNothingOfType3Glyphs) {
    PdfWriter pdf;
    const std::string rgb = "/ColorSpace /DeviceRGB /BitsPerComponent 8";
    // Reached only through the /SMask entry of the next image; it gets no file and uses up no
    // number.
    int smask = pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", Bytes({0x80}));
    int soft = pdf.AddImage(1, 1, rgb + " /SMask " + PdfWriter::Ref(smask), Bytes({1, 2, 3}));
    int stencil = pdf.AddImage(8, 1, "/ImageMask true", Bytes({0xF0}));
    int masked = pdf.AddImage(1, 1, rgb + " /Mask " + PdfWriter::Ref(stencil), Bytes({4, 5, 6}));
    // The pixel 7, 8, 9 lies inside the key range 0 to 10 in each component, so a viewer would not
    // paint it at all. The file must still hold its colour.
    int keyed = pdf.AddImage(1, 1, rgb + " /Mask [0 10 0 10 0 10]", Bytes({7, 8, 9}));
    int glyphImage = pdf.AddImage(1, 1, rgb, Bytes({9, 9, 9}));
    // The glyph is a small content stream: d0 sets its width, then it draws the image found in the
    // font's own resources.
    int glyph = pdf.AddStream("", "1 0 d0 /G Do");
    int font = pdf.AddObject(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
        "/CharProcs << /g " +
        PdfWriter::Ref(glyph) +
        " >> /Encoding << /Type /Encoding /Differences [65 /g] >> /FirstChar 65 /LastChar 65 "
        "/Widths [1] /Resources << /XObject << /G " +
        PdfWriter::Ref(glyphImage) + " >> >> >>");
    // Code 65, "A", maps to /g through /Differences. The text comes after the three images, so a
    // glyph image that was written would appear as a fourth file.
    pdf.AddPage("/S Do /M Do /K Do BT /T3 12 Tf 10 10 Td (A) Tj ET",
                "<< /XObject << /S " + PdfWriter::Ref(soft) + " /M " + PdfWriter::Ref(masked) +
                    " /K " + PdfWriter::Ref(keyed) + " >> /Font << /T3 " + PdfWriter::Ref(font) +
                    " >> >>");
    ExportRun run = Export(pdf);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ((std::vector<std::string>{"doc-000.ppm", "doc-001.ppm", "doc-002.ppm"}), Outputs());
    EXPECT_EQ(PpmHeader(1, 1) + Bytes({1, 2, 3}), File("-000.ppm"));
    EXPECT_EQ(PpmHeader(1, 1) + Bytes({4, 5, 6}), File("-001.ppm"));
    EXPECT_EQ(PpmHeader(1, 1) + Bytes({7, 8, 9}), File("-002.ppm"));
}

// A document encrypted with the empty password: JPEG data is copied out decrypted, not as
// stored in the file, and decoded images are decrypted before decoding.
TEST_F(ImageOutputDevTest, EncryptedDocumentsGiveTheDecryptedImages) {
    PdfWriter pdf;
    // Three ways through the export: a stream copied out, a stream decoded by a filter, and raw
    // bits. Each has to decrypt its data.
    pdf.AddImagePage(
        {pdf.AddImage(4, 3, kRgbJpegEntries, kJpegRgb),
         pdf.AddImage(4, 3, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                      DeflateBytes(RgbPixels(4, 3))),
         pdf.AddImage(9, 2, "/ImageMask true", Bytes({0xA5, 0x80, 0x0F, 0x00}))});
    pdf.EncryptWithEmptyPassword();
    // Checks the premise first: if the JPEG could be found in the file as it is, the export would
    // pass without decrypting anything.
    const std::string stored = pdf.Build();
    ASSERT_EQ(std::string::npos, stored.find(kJpegRgb)); // the file holds it encrypted
    ExportRun run = Export(pdf);
    EXPECT_EQ(0, run.result) << run.err;
    EXPECT_EQ(kJpegRgb, File("-000.jpg"));
    EXPECT_EQ(PpmHeader(4, 3) + RgbPixels(4, 3), File("-001.ppm"));
    EXPECT_EQ("P4\n9 2\n" + Bytes({0xA5, 0x80, 0x0F, 0x00}), File("-002.pbm"));
}

// A JPEG 2000 image with its opacity in the data: with /SMaskInData the engine hands over colour
// and opacity for each pixel, without it the colour only; either way the PPM holds the colour.
TEST_F(ImageOutputDevTest, JpxWithOpacityInItsDataGivesTheColour) {
    // Six pixels of four bytes, the fourth being opacity. It ranges from 0 to 255, so colours
    // multiplied by it, or opacity bytes left among the colours, would change the result.
    const std::string rgba = Bytes({10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128,
                                    100, 110, 120, 7, 130, 140, 150, 9, 160, 170, 180, 200});
    const std::string jpx = EncodeJpx(3, 2, 4, rgba, true);
    ASSERT_FALSE(jpx.empty());
    std::string rgb;
    // Takes the first three bytes of each group of four: 10, 20, 30, then 40, 50, 60.
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgb += rgba.substr(i, 3);
    // Neither set of entries names a colour space or bit depth, since a JPEG 2000 stream carries
    // its own. Both rounds use the same folder, so the second replaces the files of the first.
    for (const char* entries : {"/Filter /JPXDecode /SMaskInData 1", "/Filter /JPXDecode"}) {
        SCOPED_TRACE(entries);
        PdfWriter pdf;
        pdf.AddImagePage({pdf.AddImage(3, 2, entries, jpx)});
        ExportRun run = Export(pdf);
        EXPECT_EQ(0, run.result) << run.err;
        EXPECT_EQ(PpmHeader(3, 2) + rgb, File("-000.ppm"));
    }
}

TEST_F(ImageOutputDevTest, TheThousandthImageTakesFourDigitsOnwards) {
    PdfWriter pdf;
    int mask = pdf.AddImage(8, 1, "/ImageMask true", Bytes({0x55}));
    std::string content;
    // 1001 drawings of one mask take the numbers 0 to 1000, just past the step from three digits
    // to four.
    for (int i = 0; i < 1001; ++i)
        content += "/M Do\n";
    pdf.AddPage(content, "<< /XObject << /M " + PdfWriter::Ref(mask) + " >> >>");
    ExportRun run = Export(pdf);
    EXPECT_EQ(0, run.result);
    std::vector<std::string> names = Outputs();
    ASSERT_EQ(1001u, names.size());
    EXPECT_EQ("P4\n8 1\n" + Bytes({0x55}), File("-999.pbm"));
    EXPECT_EQ("P4\n8 1\n" + Bytes({0x55}), File("-1000.pbm"));
    // A missing file reads as an empty string, so this shows that the numbers below 1000 are not
    // widened once four digits are in use.
    EXPECT_EQ("", File("-0999.pbm"));
}

TEST_F(ImageOutputDevTest, AFileThatCannotBeCreatedIsReportedAndItsNumberSkipped) {
    PdfWriter pdf;
    const std::string grey = "/ColorSpace /DeviceGray /BitsPerComponent 8";
    // The two greys differ, so the file that does get written shows which image it came from.
    pdf.AddImagePage({pdf.AddImage(1, 1, grey, Bytes({1})), pdf.AddImage(1, 1, grey, Bytes({2}))});
    // A folder in the first file's place: no user, root included, can open it for writing.
    ASSERT_EQ(0, mkdir((Root() + "-000.ppm").c_str(), 0777));
    ExportRun run = Export(pdf);
    // One failed file is enough for a result of 1, even though the export goes on to write the
    // second image.
    EXPECT_EQ(1, run.result);
    EXPECT_EQ("Error: Couldn't open image file '" + Root() + "-000.ppm'\n", run.err);
    // The second image keeps number 1 and does not move up into the failed one's place.
    EXPECT_EQ(PpmHeader(1, 1) + std::string(3, '\x02'), File("-001.ppm"));
}

TEST_F(ImageOutputDevTest, AMissingOutputFolderFailsEveryFile) {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", Bytes({1}))});
    // Written here and not through Export(), which would use the fixture's root and so a folder
    // that exists.
    ASSERT_TRUE(pdf.WriteTo(m_dir / "doc.pdf"));
    const std::string root = m_dir / "missing/doc";
    ExportRun run = RunExport(m_dir / "doc.pdf", root);
    EXPECT_EQ(1, run.result);
    EXPECT_EQ("Error: Couldn't open image file '" + root + "-000.pbm'\n", run.err);
    EXPECT_EQ(PageAnnouncements(1), run.out);
    // The listing also shows that the export did not create the missing folder.
    EXPECT_EQ(std::vector<std::string>{"doc.pdf"}, ListFolder(m_dir.path()));
}

TEST_F(ImageOutputDevTest, AnExistingFileIsReplaced) {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", Bytes({0x81}))});
    // The old file is 5000 bytes and the new one 8, so a file overwritten in place without being
    // cut short would keep a tail of x's.
    ASSERT_TRUE(WriteFile(Root() + "-000.pbm", std::string(5000, 'x')));
    EXPECT_EQ(0, Export(pdf).result);
    EXPECT_EQ("P4\n8 1\n" + Bytes({0x81}), File("-000.pbm"));
}

// A file that cannot be fully written (here: the process's file size limit, as a full disk would)
// is reported with the system's reason, leaves nothing behind and makes the export fail, for
// every kind of file.
TEST_F(ImageOutputDevTest, AWriteErrorIsReportedAndFailsTheExport) {
    struct Case {
        const char* reason;
        int image; // object of the document's one image
        const char* ext;
    };
    PdfWriter pdf;
    // Each file is well over the 4096-byte limit set below: about 30000 bytes for the PPM and
    // 10000 for the PBM. The JPEG is made from noise, which compresses badly, to stay large as
    // well.
    const Case cases[] = {
        {"a PPM", pdf.AddImage(100, 100, "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                               RgbPixels(100, 100)), "ppm"},
        {"a PBM", pdf.AddImage(800, 100, "/ImageMask true", Ramp(10000)), "pbm"},
        {"a JPEG copied from the file",
         pdf.AddImage(200, 200, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
                      EncodeJpeg(200, 200, 1, PseudoRandomBytes(40000, 3))), "jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // A copy for each case, so that its document has one page drawing one image. The object
        // numbers taken from pdf still hold in the copy.
        PdfWriter doc = pdf;
        doc.AddImagePage({c.image});
        ASSERT_TRUE(doc.WriteTo(m_dir / "doc.pdf"));
        const std::string input = m_dir / "doc.pdf";
        const std::string root = Root();
        // Text still in stdio's buffers would be copied by fork and written out by both processes.
        std::fflush(nullptr);
        int pipeFds[2];
        ASSERT_EQ(0, pipe(pipeFds));
        // The size limit applies to a whole process, and a lowered hard limit cannot normally be
        // raised again, so the export runs in a child and the test process keeps its own limits.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(pipeFds[1], 2);
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            int result = ExportDocumentImages(input.c_str(), root.c_str());
            // _exit does not flush stdio, so this must come first. Returning instead would let the
            // child carry on with the tests as a second copy of the parent.
            std::fflush(nullptr);
            _exit(result);
        }
        // The parent's copy of the write end has to go, or the read loop would never see the end
        // of the data.
        close(pipeFds[1]);
        std::string err;
        char buffer[4096];
        ssize_t got;
        // Reads to the end before waiting: a child blocked on a full pipe would never exit, and
        // waitpid would then hang.
        while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            err.append(buffer, static_cast<size_t>(got));
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        // Going over the limit raises SIGXFSZ, which kills a process by default. A normal exit
        // shows that the write failed with EFBIG instead, whose text is the "File too large"
        // expected below.
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(1, WEXITSTATUS(status));
        EXPECT_EQ("Error: Couldn't write image file '" + root + "-000." + c.ext +
                      "': File too large\n",
                  err);
        // The partly written file must be gone; this also leaves the folder ready for the next
        // case.
        EXPECT_EQ(std::vector<std::string>{"doc.pdf"}, ListFolder(m_dir.path()));
    }
}

} // namespace
