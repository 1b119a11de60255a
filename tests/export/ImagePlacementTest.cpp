// Where the records say an image sits and at what resolution: the arithmetic on its own, and
// through the engine for every way a page can place an image, against matrices worked out by
// hand.
#include "ExportRun.h"
#include "ImagePlacement.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Checks the box and resolution reported for an image, in page units of 1/72 inch. An image is the
// unit square, and a matrix {a, b, c, d, e, f} sends its x axis to (a, b), its y axis to (c, d)
// and its origin to (e, f); the expected numbers in both tables follow from that. The first test
// hands matrices straight to PlaceImage, while the second writes a PDF, exports it with RunExport
// and reads the placement from the image's record. Both compare through ExpectPlacement.
constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, so the
// caller's loop goes on to its next row. The tolerance of 1e-6 leaves room for rounding in matrix
// products and hypot.
void ExpectPlacement(const ImagePlacement& placement, const std::array<double, 4>& bbox,
                     const std::array<double, 2>& ppi, const char* reason) {
    ASSERT_TRUE(placement.bKnown) << reason;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(placement.bbox[i], bbox[i], 1e-6) << reason << ", bbox[" << i << "]";
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(placement.ppi[i], ppi[i], 1e-6) << reason << ", ppi[" << i << "]";
}

TEST(ImagePlacement, TheUnitSquareUnderTheMatrixRelativeToThePage) {
    // The engine's matrix for a 72 dpi page of height 792 drawn upside down: y' = 792 - y.
    const double upsideDown[6] = {1, 0, 0, -1, 0, 792};
    // The flip is its own inverse, as 792 - (792 - y) = y, so both matrices hold the same numbers.
    const double upsideDownInverse[6] = {1, 0, 0, -1, 0, 792};
    // The image's matrix applies first and the flip second, giving {200, 0, 0, -100, 50, 732},
    // since 792 - 60 = 732.
    const std::array<double, 6> ctm =
        ConcatMatrices(std::array<double, 6>{200, 0, 0, 100, 50, 60}.data(), upsideDown);
    // The box spans the smallest and largest x and y of the four corners, and each ppi is pixels *
    // 72 / axis length. In the scaled row 400 * 72 / 200 = 144. The skewed row has corners (10,
    // 20), (110, 20), (60, 100) and (160, 100), hence {10, 20, 160, 100}. An axis of length zero
    // yields 0, and the placement still counts as known.
    const struct {
        std::array<double, 6> ctm;
        const double* inverse;
        int width, height;
        std::array<double, 4> bbox;
        std::array<double, 2> ppi;
        const char* reason;
    } rows[] = {
        {{200, 0, 0, 100, 50, 60}, kIdentity, 400, 100, {50, 60, 250, 160}, {144, 72}, "scaled"},
        {{0, 100, -200, 0, 300, 50},
         kIdentity,
         100,
         100,
         {100, 50, 300, 150},
         {72, 36},
         "turned a quarter: the x axis points up"},
        {{100, 0, 50, 80, 10, 20},
         kIdentity,
         100,
         90,
         {10, 20, 160, 100},
         {72, 90 * 72 / std::hypot(50.0, 80.0)},
         "skewed: the y axis leans right"},
        {{-100, 0, 0, -50, 400, 300},
         kIdentity,
         100,
         50,
         {300, 250, 400, 300},
         {72, 72},
         "flipped both ways: the origin is the top right corner"},
        {ctm,
         upsideDownInverse,
         400,
         100,
         {50, 60, 250, 160},
         {144, 72},
         "device space taken back to the page's"},
        {{0, 0, 0, 100, 10, 10},
         kIdentity,
         10,
         10,
         {10, 10, 10, 110},
         {0, 7.2},
         "an x axis of no length has no resolution"},
    };
    for (const auto& row : rows)
        ExpectPlacement(PlaceImage(row.ctm.data(), row.inverse, row.width, row.height), row.bbox,
                        row.ppi, row.reason);
    const double broken[6] = {NAN, 0, 0, 1, 0, 0};
    EXPECT_FALSE(PlaceImage(broken, kIdentity, 1, 1).bKnown) << "a matrix that is no number";
    // Finite matrices whose box or resolution is not: no placement, as for the broken one.
    const double huge[6] = {1e308, 0, 0, 1, 1e308, 0};
    EXPECT_FALSE(PlaceImage(huge, kIdentity, 1, 1).bKnown) << "a box past the largest number";
    // 1000 * 72 / 1e-320 overflows too. The axis is tiny but not zero, so it does not fall under
    // the table's rule of 0 for no length.
    const double tiny[6] = {1e-320, 0, 0, 1, 0, 0};
    EXPECT_FALSE(PlaceImage(tiny, kIdentity, 1000, 1).bKnown) << "a resolution past it";
}

// A 4x2 grey image; its ppi at a draw of w x h points is 288/w, 144/h.
int AddSmallImage(PdfWriter& pdf) {
    // The eight letters are the samples, 4 * 2 pixels of one byte each.
    return pdf.AddImage(4, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8", "abcdefgh");
}

// Returns the reference text, not the object number, so a caller can put it straight into the
// resources of whatever draws the form. The matrix comes as six numbers without brackets, the
// resources as a whole dictionary. The BBox is far larger than what the rows draw, so it clips
// nothing.
std::string Form(PdfWriter& pdf, const std::string& matrix, const std::string& content,
                 const std::string& resources) {
    return PdfWriter::Ref(pdf.AddStream("/Type /XObject /Subtype /Form /BBox [-1000 -1000 1000 "
                                        "1000] /Matrix [" +
                                            matrix + "] /Resources " + resources,
                                        content));
}

TEST(ImagePlacement, RecordsSayWhereThePageShowsEachImage) {
    // Each row builds one page that draws the image once; the box and ppi are worked out by hand.
    const struct {
        // The image object already exists when build runs; the inline image row ignores its
        // number.
        std::function<void(PdfWriter&, int image)> build;
        std::array<double, 4> bbox;
        std::array<double, 2> ppi;
        const char* reason;
    } rows[] = {
        {[](PdfWriter& pdf, int im) {
             pdf.AddPage("q 200 0 0 100 50 60 cm /Im0 Do Q",
                         "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>");
         },
         {50, 60, 250, 160},
         {1.44, 1.44},
         "a plain cm"},
        {[](PdfWriter& pdf, int im) {
             pdf.AddPage("q 0 100 -200 0 300 50 cm /Im0 Do Q",
                         "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>");
         },
         {100, 50, 300, 150},
         {2.88, 0.72},
         "turned a quarter"},
        {[](PdfWriter& pdf, int im) {
             pdf.AddPage("q 100 0 50 80 10 20 cm /Im0 Do Q",
                         "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>");
         },
         {10, 20, 160, 100},
         {2.88, 144 / std::hypot(50.0, 80.0)},
         "skewed"},
        {[](PdfWriter& pdf, int im) {
             pdf.AddPage("q -100 0 0 -50 400 300 cm /Im0 Do Q",
                         "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>");
         },
         {300, 250, 400, 300},
         {2.88, 2.88},
         "flipped"},
        {[](PdfWriter& pdf, int im) {
             // Neither box's corner is subtracted and the sides are not swapped for the turn: x
             // runs from 150 to 150 + 200, y from 260 to 260 + 100.
             pdf.AddPage("q 200 0 0 100 150 260 cm /Im0 Do Q",
                         "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>",
                         "/MediaBox [100 200 712 992] /CropBox [120 220 500 600] /Rotate 90");
         },
         {150, 260, 350, 360},
         {1.44, 1.44},
         "a page moved off the origin, cropped and turned: boxes stay in its default space"},
        {[](PdfWriter& pdf, int im) {
             const std::string image = "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>";
             // Forms are added from the inside out, as each one's resources need the reference of
             // what it draws.
             const std::string inner = Form(pdf, "0 1 -1 0 0 0", "50 0 0 25 0 0 cm /Im0 Do", image);
             const std::string outer =
                 Form(pdf, "1 0 0 1 5 5", "/F1 Do", "<< /XObject << /F1 " + inner + " >> >>");
             pdf.AddPage("q 2 0 0 2 10 10 cm /F0 Do Q", "<< /XObject << /F0 " + outer + " >> >>");
         },
         // (50 0 0 25 0 0) then (0 1 -1 0 0 0) then (1 0 0 1 5 5) then (2 0 0 2 10 10): the x
         // axis becomes (0, 100), the y axis (-50, 0), the origin (20, 20).
         {-30, 20, 20, 120},
         {2.88, 2.88},
         "nested forms with their matrices"},
        {[](PdfWriter& pdf, int) {
             pdf.AddPage("q 100 0 0 50 20 30 cm BI /W 4 /H 2 /CS /G /BPC 8 ID abcdefgh EI Q");
         },
         {20, 30, 120, 80},
         {2.88, 2.88},
         "an inline image"},
        {[](PdfWriter& pdf, int im) {
             const int page = pdf.AddPage("");
             (void)page;
             const int form = pdf.AddStream(
                 "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << "
                 "/Im0 " +
                     PdfWriter::Ref(im) + " >> >>",
                 "100 0 0 100 0 0 cm /Im0 Do");
             // The rectangle is 200 by 100, so the fit doubles x and keeps y: 288 / 200 and 144 /
             // 100 both give 1.44.
             pdf.AddAnnotation(0, "/Subtype /Stamp /Rect [100 200 300 300] /F 4 /AP << /N " +
                                      PdfWriter::Ref(form) + " >>");
         },
         // The appearance's box [0 0 100 100] is fitted to the annotation's rectangle.
         {100, 200, 300, 300},
         {1.44, 1.44},
         "an annotation's appearance"},
        {[](PdfWriter& pdf, int im) {
             const int pattern = pdf.AddStream(
                 "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] "
                 "/XStep 20 /YStep 20 /Matrix [1 0 0 1 100 100] /Resources << /XObject << /Im0 " +
                     PdfWriter::Ref(im) + " >> >>",
                 "10 0 0 10 0 0 cm /Im0 Do");
             // The page's own cm does not move a pattern, which lives in the page's default space.
             pdf.AddPage("2 0 0 2 0 0 cm /Pattern cs /P0 scn 0 0 100 100 re f",
                         "<< /Pattern << /P0 " + PdfWriter::Ref(pattern) + " >> >>");
         },
         {100, 100, 110, 110},
         {28.8, 14.4},
         "a tiling pattern's cell at the pattern's origin"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        TempDir tmp;
        PdfWriter pdf;
        row.build(pdf, AddSmallImage(pdf));
        ASSERT_TRUE(pdf.WriteTo(tmp / "a.pdf"));
        ExportOptions options;
        options.bListOnly = true;
        options.bRecordImages = true;
        ExportOutcome outcome;
        RunExport(tmp / "a.pdf", tmp / "a", options, outcome);
        // Guards the index below; a failure here ends the whole test, not just this row.
        ASSERT_EQ(outcome.images.size(), 1u);
        ExpectPlacement(outcome.images[0].placement, row.bbox, row.ppi, row.reason);
    }
}

} // namespace
