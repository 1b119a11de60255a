// JBIG2 images the engine reports errors on are decoded again by the second decoder, whose
// bitmap is written instead when it decodes them cleanly; anything else is written as the engine
// alone writes it, warning included.
#include "ExportRun.h"
#include "Jbig2Fixtures.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

const std::string kBilevel = "/ColorSpace /DeviceGray /BitsPerComponent 1";
const std::string kMask = "/ImageMask true";

// A PBM file with every pixel flipped: a stencil mask's file holds 0 where the mask paints, so
// its negative shows the picture.
std::string Negative(std::string pbm) {
    const size_t data = pbm.find('\n', pbm.find('\n') + 1) + 1;
    for (size_t i = data; i < pbm.size(); ++i)
        pbm[i] = static_cast<char>(~pbm[i]);
    return pbm;
}

// Exports the one image of input with both decoders, or with the engine alone: its outcome and
// the bytes of its file.
struct Exported {
    ExportOutcome outcome;
    std::string file;
};

Exported ExportOneImage(const std::string& input, const TempDir& out, bool bEngineOnly) {
    ExportOptions options;
    if (bEngineOnly)
        options.limits.maxJbig2DecoderBytes = 0; // the second decoder refuses every image
    options.bRecordImages = true;
    Exported exported;
    EXPECT_EQ(0, RunExport(input, out / "doc", options, exported.outcome).result);
    EXPECT_EQ(1u, exported.outcome.images.size());
    exported.file = ReadFile(out / "doc-000.pbm");
    return exported;
}

std::vector<std::string> Blank(int rows) {
    return std::vector<std::string>(static_cast<size_t>(rows), std::string(25, '.'));
}

// The face followed by blank rows of blocks.
std::vector<std::string> FaceThenBlank(int extraRows) {
    std::vector<std::string> out = FaceSketch();
    for (int i = 0; i < extraRows; ++i)
        out.push_back(std::string(25, '.'));
    return out;
}

TEST(Jbig2FallbackTest, TheSecondDecoderReplacesOnlyABitmapTheEngineReportedAnErrorOn) {
    const std::string halftone = Jbig2FixtureData(kJbig2Halftone);
    const std::string refinement = Jbig2FixtureData(kJbig2Refinement);
    const std::vector<std::string> segments = Jbig2Segments(halftone);
    ASSERT_EQ(3u, segments.size()); // page information, pattern dictionary, halftone region
    const std::string withoutPatterns = segments[0] + segments[2];
    struct Case {
        const char* reason;
        std::string data;
        std::string globals; // the JBIG2Globals stream's data; empty: none
        std::string entries; // besides the filter
        int height;
        const char* warning; // how the engine's first error starts; null: no error
        bool bSecondDecoder;
        std::vector<std::string> picture;    // sketch of the file written (of its negative for a
                                             // stencil mask)
        std::vector<std::string> engineOnly; // the same for what the engine alone writes
    } cases[] = {
        {"a halftone region: blank from the engine", halftone, "", kBilevel, 400,
         "Bad pattern bitmap", true, FaceSketch(), Blank(25)},
        {"a text region at the top-right corner: blank from the engine",
         Jbig2FixtureData(kJbig2TopRight), "", kBilevel, 400,
         "Previous segment handler read too many bytes", true, FaceSketch(), Blank(25)},
        {"the pattern dictionary in JBIG2Globals", withoutPatterns, segments[1], kBilevel, 400,
         "Bad pattern bitmap", true, FaceSketch(), Blank(25)},
        {"a damaged JBIG2Globals stream: both decoders fail, the engine's bitmap stays",
         withoutPatterns, segments[1].substr(0, 100), kBilevel, 400, "", false, Blank(25),
         Blank(25)},
        {"a page without regions, which both decoders decode: untouched", segments[0], "", kBilevel,
         400, nullptr, false, Blank(25), Blank(25)},
        {"a refinement region: the engine decodes it, untouched", refinement, "", kBilevel, 400,
         nullptr, false, FaceSketch(), FaceSketch()},
        {"a refinement region and a broken halftone region: both decoders fail, the engine's "
         "face stays",
         refinement + segments[2], "", kBilevel, 400,
         "Bad symbol dictionary reference in JBIG2 halftone segment", false, FaceSketch(),
         FaceSketch()},
        {"a stencil mask keeps the engine's polarity", halftone, "", kMask, 400,
         "Bad pattern bitmap", true, FaceSketch(), Blank(25)},
        {"a stencil mask the engine decodes", refinement, "", kMask, 400, nullptr, false,
         FaceSketch(), FaceSketch()},
        {"declared taller than the page: padded as ever", halftone, "", kBilevel, 440,
         "Bad pattern bitmap", true, FaceThenBlank(3), Blank(28)},
    };
    TempDir in;
    TempDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        PdfWriter pdf;
        std::string filter = " /Filter /JBIG2Decode";
        if (!c.globals.empty())
            filter += " /DecodeParms << /JBIG2Globals " +
                      PdfWriter::Ref(pdf.AddStream("", c.globals)) + " >>";
        pdf.AddImagePage({pdf.AddImage(399, c.height, c.entries + filter, c.data)});
        ASSERT_TRUE(pdf.WriteTo(in / "doc.pdf"));
        std::string files[2];
        for (bool bEngineOnly : {false, true}) {
            SCOPED_TRACE(bEngineOnly ? "the engine alone" : "both decoders");
            const Exported exported = ExportOneImage(in / "doc.pdf", out, bEngineOnly);
            ASSERT_EQ(1u, exported.outcome.images.size());
            const ImageRecord& image = exported.outcome.images[0];
            EXPECT_TRUE(image.bWritten);
            EXPECT_EQ(c.warning == nullptr, image.warning.empty()) << image.warning;
            if (c.warning) {
                EXPECT_EQ(0u, image.warning.rfind(c.warning, 0)) << image.warning;
            }
            const bool bSecond = c.bSecondDecoder && !bEngineOnly;
            EXPECT_EQ(bSecond, image.bSecondDecoder);
            EXPECT_EQ(bSecond ? 1 : 0, exported.outcome.secondDecoderImages);
            EXPECT_EQ(image.warning.empty() ? 0 : 1, exported.outcome.warnedImages);
            EXPECT_EQ(c.height > 400, image.bPadded);
            files[bEngineOnly] = exported.file;
            const bool bMask = c.entries == kMask;
            EXPECT_EQ(bEngineOnly ? c.engineOnly : c.picture,
                      SketchPbm(bMask ? Negative(exported.file) : exported.file));
        }
        if (!c.bSecondDecoder) {
            EXPECT_EQ(files[1], files[0]) << "not byte for byte what the engine alone writes";
        }
    }
}

// The engine decodes every pixel that JBIG2 data declares, however little data there is: more
// than the limit is refused before it starts.
TEST(Jbig2FallbackTest, DataDeclaringMorePixelsThanTheLimitIsRefused) {
    TempDir in;
    TempDir out;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(399, 400, kBilevel + " /Filter /JBIG2Decode",
                                   Jbig2FixtureData(kJbig2Halftone))});
    ASSERT_TRUE(pdf.WriteTo(in / "doc.pdf"));
    const int64_t declared = 411456; // page, pattern dictionary, halftone region and grid
    for (int64_t limit : {declared, declared - 1}) {
        SCOPED_TRACE(limit);
        ExportOptions options;
        options.limits.maxJbig2Pixels = limit;
        options.bRecordImages = true;
        ExportOutcome outcome;
        const ExportRun run = RunExport(in / "doc.pdf", out / "doc", options, outcome);
        ASSERT_EQ(1u, outcome.images.size());
        const bool bRefused = limit < declared;
        EXPECT_EQ(bRefused ? 1 : 0, run.result);
        EXPECT_EQ(!bRefused, outcome.images[0].bWritten);
        EXPECT_EQ(bRefused ? "its JBIG2 data declares too many pixels" : "",
                  outcome.images[0].failure);
        EXPECT_EQ(bRefused ? 1 : 0, outcome.refusedByLimit);
        EXPECT_EQ(!bRefused, !ListFolder(out.path()).empty());
        std::remove((out / "doc-000.pbm").c_str());
    }
}

// Inline image data is read from the content stream itself, so it is not read a second time.
TEST(Jbig2FallbackTest, AnInlineImageKeepsTheEnginesBitmap) {
    TempDir in;
    TempDir out;
    PdfWriter pdf;
    pdf.AddPage("q BI /W 399 /H 400 /IM true /F /JBIG2Decode ID " +
                Jbig2FixtureData(kJbig2Halftone) + "\nEI Q");
    ASSERT_TRUE(pdf.WriteTo(in / "doc.pdf"));
    const Exported both = ExportOneImage(in / "doc.pdf", out, false);
    const Exported engineOnly = ExportOneImage(in / "doc.pdf", out, true);
    ASSERT_EQ(1u, both.outcome.images.size());
    EXPECT_FALSE(both.outcome.images[0].warning.empty());
    EXPECT_FALSE(both.outcome.images[0].bSecondDecoder);
    EXPECT_EQ(engineOnly.file, both.file);
}

} // namespace
