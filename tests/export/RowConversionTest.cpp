// The device's fast paths (bulk reads, row conversion, lookup tables) must give the same bytes as
// the straightforward reading: one byte at a time, and one pixel at a time through the colour
// map. A reference device does exactly that; both draw the same documents, one colour space each.
#include "CEngineStarter.h"
#include "CPdfEngineScope.h"
#include "ExportRun.h"
#include "FixtureData.h"
#include "IccProfiles.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <CPage.h>
#include <CPdf.h>

#include <GfxState.h>
#include <OutputDev.h>
#include <Stream.h>

#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

// Writes each image into memory the plain way.
class ReferenceDev : public OutputDev {
public:
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    // With false here the engine hands Type 3 text over as characters instead of running the glyph
    // procedures, so images inside such glyphs do not reach the draw methods below.
    bool interpretType3Chars() override { return false; }

    // The mask's bits go to the PBM as they stand, without regard to the invert flag: a byte 0xF0
    // stays 0xF0, where drawImage would write 0x0F for a 1-bit grey image.
    void drawImageMask(GfxState*, Object*, Stream* str, int width, int height, bool, bool,
                       bool inlineImg) override {
        if (str->getKind() == strDCT && !inlineImg)
            return Jpeg(str);
        Pbm(str, width, height, 0x00);
    }
    // Picks one of three outputs, and the order of the tests matters: JPEG data is copied out
    // undecoded, a 1-bit single-component image becomes an inverted PBM, and the rest goes through
    // the colour map into a PPM.
    void drawImage(GfxState*, Object*, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool, const int*, bool inlineImg) override {
        const int comps = colorMap->getNumPixelComps();
        // A CMYK JPEG has four components and an inline one sets inlineImg, so both fall through
        // and are decoded to pixels instead of copied.
        if (str->getKind() == strDCT && (comps == 1 || comps == 3) && !inlineImg)
            return Jpeg(str);
        // The colour map is not asked for colours on this path: the sample bits are flipped
        // because 1 is white in DeviceGray but black in a PBM.
        if (comps == 1 && colorMap->getBits() == 1)
            return Pbm(str, width, height, 0xFF);
        std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        // ImageStream unpacks samples of any depth to one byte per component, which is why the
        // pointer below moves on by comps and not by a count of bits.
        ImageStream pixels(str, width, comps, colorMap->getBits());
        pixels.reset();
        for (int y = 0; y < height; ++y) {
            unsigned char* p = pixels.getLine();
            for (int x = 0; x < width; ++x) {
                GfxRGB rgb;
                colorMap->getRGB(p, &rgb);
                // Engine components run from 0 to 65536, and adding 32768 before the shift rounds
                // to the nearest byte: 65536 gives 255, 32768 gives 128 and 0 gives 0.
                for (int v : {rgb.r, rgb.g, rgb.b})
                    out += static_cast<char>((v * 255 + 32768) >> 16);
                p += comps;
            }
        }
        files.push_back(out);
    }

    // One entry per image, in drawing order; the tests compare it position by position with the
    // exported files.
    std::vector<std::string> files;

private:
    // The stream below the DCT decoder yields the encoded JPEG, so reading that one instead of str
    // gives the bytes to copy. Filters further down the chain are still undone.
    void Jpeg(Stream* str) {
        Stream* raw = str->getNextStream();
        raw->reset();
        std::string out;
        // An int, so that a data byte 0xFF (255) stays distinct from EOF (-1); JPEG markers are
        // full of such bytes.
        int c;
        while ((c = raw->getChar()) != EOF)
            out += static_cast<char>(c);
        raw->close();
        files.push_back(out);
    }
    // Writes the packed rows unchanged apart from the XOR. A row takes whole bytes, so a width of
    // 97 needs 13.
    void Pbm(Stream* str, int width, int height, int xorMask) {
        std::string out = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
        str->reset();
        // Counts bytes by the image's size and does not stop at EOF, so short data still gives a
        // file of full length. Past the end getChar returns -1, which becomes 0xFF with a mask of
        // 0x00 and 0x00 with a mask of 0xFF.
        for (int i = 0; i < height * ((width + 7) / 8); ++i)
            out += static_cast<char>(str->getChar() ^ xorMask);
        str->close();
        files.push_back(out);
    }
};

std::string SrgbProfile() {
    return SavedProfile(cmsCreate_sRGBProfile());
}

std::string GreyProfile() {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    // The curve can go before the profile is saved, because lcms2 stores its own copy in the
    // profile.
    cmsFreeToneCurve(gamma);
    return SavedProfile(profile);
}

// One colour space to test. comps and bits set the length of the sample data, so they must agree
// with the space that entries describes. entries is a function because some spaces must first add
// a profile or function stream to the same PDF and then refer to it.
struct SpaceCase {
    const char* reason;
    int comps;
    int bits;
    // Builds the /ColorSpace value (and any other entries) of the image.
    std::function<std::string(PdfWriter&)> entries;
};

std::vector<SpaceCase> SpaceCases() {
    // Wraps constant text as an entries function. The inner lambda holds its own copy of s, since
    // it is called long after this one has returned.
    auto fixed = [](std::string s) { return [s](PdfWriter&) { return s; }; };
    return {
        {"DeviceGray 8-bit", 1, 8, fixed("/ColorSpace /DeviceGray")},
        {"DeviceGray 4-bit, decode inverted", 1, 4, fixed("/ColorSpace /DeviceGray /Decode [1 0]")},
        {"DeviceGray 2-bit", 1, 2, fixed("/ColorSpace /DeviceGray")},
        {"DeviceGray 16-bit", 1, 16, fixed("/ColorSpace /DeviceGray")},
        {"DeviceRGB 8-bit", 3, 8, fixed("/ColorSpace /DeviceRGB")},
        {"DeviceRGB 4-bit", 3, 4, fixed("/ColorSpace /DeviceRGB")},
        {"DeviceRGB 1-bit", 3, 1, fixed("/ColorSpace /DeviceRGB")},
        {"DeviceRGB 16-bit", 3, 16, fixed("/ColorSpace /DeviceRGB")},
        {"DeviceRGB with a decode array", 3, 8,
         fixed("/ColorSpace /DeviceRGB /Decode [1 0 0.2 0.7 0 0.5]")},
        {"DeviceCMYK 8-bit", 4, 8, fixed("/ColorSpace /DeviceCMYK")},
        {"DeviceCMYK 2-bit, decode inverted", 4, 2,
         fixed("/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]")},
        {"CalGray", 1, 8,
         fixed("/ColorSpace [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]")},
        {"CalRGB", 3, 8,
         fixed("/ColorSpace [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8] "
               "/Matrix [0.4497 0.2446 0.0252 0.3163 0.672 0.1412 0.1845 0.0833 0.9227] >>]")},
        {"Lab", 3, 8,
         fixed("/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]")},
        {"ICCBased RGB (sRGB profile)", 3, 8,
         [](PdfWriter& p) {
             return "/ColorSpace [/ICCBased " + PdfWriter::Ref(p.AddStream("/N 3", SrgbProfile())) +
                    "]";
         }},
        {"ICCBased with a Lab profile: no row conversion", 3, 8,
         [](PdfWriter& p) {
             return "/ColorSpace [/ICCBased " +
                    PdfWriter::Ref(p.AddStream("/N 3", SavedProfile(cmsCreateLab4Profile(nullptr)))) +
                    "]";
         }},
        {"ICCBased grey", 1, 8,
         [](PdfWriter& p) {
             return "/ColorSpace [/ICCBased " + PdfWriter::Ref(p.AddStream("/N 1", GreyProfile())) +
                    "]";
         }},
        {"ICCBased CMYK with an unusable profile (its alternate)", 4, 8,
         [](PdfWriter& p) {
             return "/ColorSpace [/ICCBased " +
                    PdfWriter::Ref(p.AddStream("/N 4 /Alternate /DeviceCMYK", "not a profile")) +
                    "]";
         }},
        {"Indexed over RGB, 8-bit", 1, 8,
         [](PdfWriter& p) {
             (void)p;
             std::string palette;
             // 256 entries of three bytes: 0B, 30, 55 and so on. The step of 37 makes the first
             // byte of each entry differ from that of the other 255, so a lookup at the wrong
             // index shows up as another colour.
             for (int i = 0; i < 256 * 3; ++i) {
                 char hex[3];
                 std::snprintf(hex, sizeof hex, "%02X", (i * 37 + 11) % 256);
                 palette += hex;
             }
             return "/ColorSpace [/Indexed /DeviceRGB 255 <" + palette + ">]";
         }},
        {"Indexed over CMYK, 4-bit", 1, 4,
         fixed("/ColorSpace [/Indexed /DeviceCMYK 3 <00000000FF00000000FF000010203040>]")},
        {"Indexed over Lab, 2-bit", 1, 2,
         fixed("/ColorSpace [/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] >>] 3 "
               "<FF8080008080C0FF0040C000>]")},
        {"Separation to RGB", 1, 8,
         fixed("/ColorSpace [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] "
               "/C0 [1 1 1] /C1 [0.2 0.5 0.9] /N 1 >>]")},
        {"DeviceN to CMYK", 2, 8,
         [](PdfWriter& p) {
             // The two inputs stay on the stack and two zeros are pushed on top, so A becomes
             // cyan, B magenta, and yellow and black are 0.
             int fn = p.AddStream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]",
                                  "{ 0 0 }");
             return "/ColorSpace [/DeviceN [/A /B] /DeviceCMYK " + PdfWriter::Ref(fn) + "]";
         }},
    };
}

// Draws the pages in order through ReferenceDev and returns what it collected. pdf is declared
// after the engine and its scope, so it is destroyed before them.
std::vector<std::string> ReferenceFiles(const std::string& path) {
    ReferenceDev dev;
    CEngineStarter engine;
    CPdfEngineScope scope(engine);
    EXPECT_TRUE(scope.IsOk());
    auto pdf = pdfobjects::CPdf::getInstance(path.c_str());
    pdfobjects::DisplayParams params;
    // Pages are numbered from 1, the last one included.
    for (int n = 1; n <= pdf->getPageCount(); ++n)
        scope.DisplayPage(pdf->getPage(n), dev, params);
    return dev.files;
}

// Takes in whatever the export left beside doc.pdf, so a stray file makes the comparison fail too.
// The order is that of ListFolder, which has to match the drawing order for the tests to hold.
std::vector<std::string> ExportedFiles(const TempDir& dir) {
    std::vector<std::string> files;
    for (const std::string& name : ListFolder(dir.path()))
        if (name != "doc.pdf")
            files.push_back(ReadFile(dir / name));
    return files;
}

TEST(RowConversionTest, EveryColourSpaceGivesThePerPixelBytes) {
    const int width = 97;
    const int height = 13;
    for (const SpaceCase& c : SpaceCases()) {
        SCOPED_TRACE(c.reason);
        TempDir dir;
        PdfWriter pdf;
        // The entries are built before the images are added, because building them may add the
        // streams they refer to.
        const std::string entries = c.entries(pdf) + " /BitsPerComponent " + std::to_string(c.bits);
        // Rows are padded to whole bytes: 4-bit RGB takes 97 * 3 * 4 = 1164 bits, so 146 bytes
        // with half of the last one unused. The second image below gets three full rows and 5
        // bytes more, out of 13 rows.
        const size_t rowBytes = (static_cast<size_t>(width) * c.comps * c.bits + 7) / 8;
        const std::string data = PseudoRandomBytes(rowBytes * height, 17);
        // Whole data, short data (the rest reads as the end of the data), and Flate-compressed.
        pdf.AddImagePage(
            {pdf.AddImage(width, height, entries, data),
             pdf.AddImage(width, height, entries, data.substr(0, rowBytes * 3 + 5)),
             pdf.AddImage(width, height, entries + " /Filter /FlateDecode", DeflateBytes(data))});
        ASSERT_TRUE(pdf.WriteTo(dir / "doc.pdf"));
        ExportRun run = RunExport(dir / "doc.pdf", dir / "doc");
        EXPECT_EQ(0, run.result) << run.err;
        std::vector<std::string> expected = ReferenceFiles(dir / "doc.pdf");
        // One file per image; without this check, two empty lists would compare as equal.
        ASSERT_EQ(3u, expected.size());
        EXPECT_TRUE(expected == ExportedFiles(dir));
    }
}

// JPEG data decoded to PPM (CMYK, inline) and copied out (RGB) in large sizes, so that the bulk
// reads cross their chunk boundaries.
TEST(RowConversionTest, LargeJpegAndBilevelImagesGiveTheByteWiseResult) {
    TempDir dir;
    PdfWriter pdf;
    // Enough for the largest use, the CMYK pixels (240000 bytes). The last image needs 376 bytes
    // for each of 400 rows but gets 300 rows, so a long stretch is read past the end of its data.
    const std::string noise = PseudoRandomBytes(300 * 200 * 4, 5);
    pdf.AddImagePage(
        {pdf.AddImage(300, 200, "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode",
                      EncodeJpeg(300, 200, 4, noise)),
         pdf.AddImage(300, 200, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                      EncodeJpeg(300, 200, 3, noise.substr(0, 300 * 200 * 3))),
         pdf.AddImage(3000, 400, "/ImageMask true", noise.substr(0, 375 * 400)),
         pdf.AddImage(3001, 400, "/ColorSpace /DeviceGray /BitsPerComponent 1",
                      noise.substr(0, 376 * 300))});
    ASSERT_TRUE(pdf.WriteTo(dir / "doc.pdf"));
    ExportRun run = RunExport(dir / "doc.pdf", dir / "doc");
    EXPECT_EQ(0, run.result) << run.err;
    std::vector<std::string> expected = ReferenceFiles(dir / "doc.pdf");
    ASSERT_EQ(4u, expected.size());
    EXPECT_TRUE(expected == ExportedFiles(dir));
}

// Flate images are inflated by ISA-L where it decodes them, and written again by the engine's own
// decoder where it does not: either way the files are the engine's bytes, and nothing else is
// left in the folder.
TEST(RowConversionTest, FlateImagesGiveTheEnginesBytesWhateverTheirData) {
    TempDir dir;
    PdfWriter pdf;
    const int width = 97, height = 13;
    const std::string rgb = PseudoRandomBytes(width * 3 * height, 21);
    const std::string flate = DeflateBytes(rgb);
    const std::string rgbEntries = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
    std::string badSum = flate;
    // A zlib stream ends with a four-byte Adler-32 checksum, so this flip leaves the compressed
    // data itself intact. Cutting the last 4 bytes, as one image below does, removes the checksum
    // altogether.
    badSum.back() = static_cast<char>(badSum.back() ^ 1);
    // PNG predictor rows: a type byte (some invalid) and the row.
    const std::string predicted = PseudoRandomBytes((1 + width * 3) * height, 22);
    const std::string bilevel = PseudoRandomBytes((width + 7) / 8 * height, 23);
    const std::string grey1 = "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode";
    // Fourteen images: whole, cut short, wrongly summed, too little, followed or preceded by other
    // bytes, empty, predicted, behind a second filter, and bilevel.
    pdf.AddImagePage({
        pdf.AddImage(width, height, rgbEntries, flate),
        pdf.AddImage(width, height, rgbEntries, flate.substr(0, flate.size() / 2)),
        pdf.AddImage(width, height, rgbEntries, flate.substr(0, flate.size() - 4)),
        pdf.AddImage(width, height, rgbEntries, badSum),
        pdf.AddImage(width, height, rgbEntries, DeflateBytes(rgb.substr(0, rgb.size() / 3))),
        pdf.AddImage(width, height, rgbEntries, flate + "trailing bytes"),
        pdf.AddImage(width, height, rgbEntries, DeflateBytes("a") + flate),
        pdf.AddImage(width, height, rgbEntries, ""),
        pdf.AddImage(width, height,
                     rgbEntries + " /DecodeParms << /Predictor 15 /Colors 3 /Columns 97 >>",
                     DeflateBytes(predicted)),
        pdf.AddImage(width, height,
                     rgbEntries + " /DecodeParms << /Predictor 15 /Colors 3 /Columns 97 >>",
                     DeflateBytes(predicted).substr(0, 300)),
        pdf.AddImage(width, height,
                     "/ColorSpace /DeviceRGB /BitsPerComponent 8 "
                     "/Filter [/ASCII85Decode /FlateDecode]",
                     Ascii85Encode(flate)),
        pdf.AddImage(width, height, grey1, DeflateBytes(bilevel)),
        pdf.AddImage(width, height, grey1, DeflateBytes(bilevel).substr(0, 40)),
        pdf.AddImage(width, height, "/ImageMask true /Filter /FlateDecode",
                     DeflateBytes(bilevel).substr(0, 40)),
    });
    // An inline Flate image, then an image after it: its data must not be read past its end.
    const std::string inlineFlate = DeflateBytes("\x10\x20\x30\x40\x50\x60");
    // EI ends an inline image in the content stream, so compressed bytes that happened to hold
    // this pair could be taken for the end. Check this again if the six sample bytes (2 x 1 RGB
    // pixels) change.
    ASSERT_EQ(std::string::npos, inlineFlate.find("EI"));
    pdf.AddPage("q 10 0 0 10 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /Fl ID " + inlineFlate +
                    " EI Q q 10 0 0 10 0 0 cm /Im0 Do Q",
                "<< /XObject << /Im0 " +
                    PdfWriter::Ref(pdf.AddImage(width, height, rgbEntries, flate)) + " >> >>");
    ASSERT_TRUE(pdf.WriteTo(dir / "doc.pdf"));
    RunExport(dir / "doc.pdf", dir / "doc");
    std::vector<std::string> expected = ReferenceFiles(dir / "doc.pdf");
    // Fourteen from the first page, then the inline image and the /Im0 after it.
    ASSERT_EQ(16u, expected.size());
    std::vector<std::string> exported = ExportedFiles(dir);
    // Must come before the loop, which indexes both lists by the length of expected.
    ASSERT_EQ(expected.size(), exported.size());
    // Compared one at a time so that a failure names the image, counted from 0 in the order added
    // above.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(expected[i] == exported[i]) << "image " << i;
}

} // namespace
