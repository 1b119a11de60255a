// Damaged documents: an input that shrinks while its images are copied or read, and documents cut
// short or with a broken page tree, whose images come out or whose outcome says why not.
#include "CExportProgress.h"
#include "ExportRun.h"
#include "FixtureData.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kGrey = "/ColorSpace /DeviceGray /BitsPerComponent 8";

// Runs a callback the first time the export is asked whether to stop once a file exists.
class TruncatingProgress : public CExportProgress {
public:
    TruncatingProgress(std::string watched, std::function<void()> act)
        : m_watched(std::move(watched)), m_act(std::move(act)) {}
    void OnDocumentPages(int) override {}
    void OnPageDone(int) override {}
    bool ShouldStop() override {
        struct stat st;
        if (!m_bDone && stat(m_watched.c_str(), &st) == 0) {
            m_bDone = true;
            m_act();
        }
        return false;
    }

private:
    std::string m_watched;
    std::function<void()> m_act;
    bool m_bDone = false;
};

// Every file recorded as written holds exactly the recorded bytes; no other file is there.
void ExpectFilesAsRecorded(const ExportOutcome& outcome, const std::string& folder) {
    std::vector<std::string> expected;
    for (const ImageRecord& image : outcome.images) {
        if (!image.bWritten)
            continue;
        struct stat st;
        ASSERT_EQ(0, stat(image.file.c_str(), &st)) << image.file;
        EXPECT_EQ(image.bytes, st.st_size) << image.file;
        expected.push_back(image.file.substr(folder.size() + 1));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ListFolder(folder));
}

// The input shrinks after its first image was written, cutting the second one's data: the
// second image fails with its reason and leaves no file, whether it is copied (JPEG) or read.
TEST(ShrinkingInputTest, AnInputThatShrinksUnderTheExportFailsTheImageItCut) {
    struct Row {
        const char* reason;
        std::string entries;
        ImageKind kind;
    } rows[] = {
        {"a JPEG copied file to file", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
         ImageKind::Jpeg},
        {"raw pixels read row by row", kGrey, ImageKind::Ppm},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        TempDir in, out;
        PdfWriter pdf;
        const int small = pdf.AddImage(1, 1, kGrey, "\x7f");
        const std::string data = PseudoRandomBytes(2000 * 1000, 3);
        const int large = pdf.AddImage(2000, 1000, row.entries, data);
        pdf.AddImagePage({small, large});
        const std::string bytes = pdf.Build();
        ASSERT_TRUE(pdf.WriteTo(in / "doc.pdf"));
        const size_t cut = bytes.find(data.substr(0, 64)) + data.size() / 2;
        TruncatingProgress progress(out / "doc-000.ppm", [&] {
            ASSERT_EQ(0, truncate((in / "doc.pdf").c_str(), static_cast<off_t>(cut)));
        });
        ExportOptions options;
        options.progress = &progress;
        options.bRecordImages = true;
        ExportOutcome outcome;
        RunExport(in / "doc.pdf", out / "doc", options, outcome);
        ASSERT_EQ(2u, outcome.images.size());
        EXPECT_TRUE(outcome.images[0].bWritten);
        const ImageRecord& cutImage = outcome.images[1];
        EXPECT_EQ(row.kind, cutImage.kind);
        EXPECT_FALSE(cutImage.bWritten);
        EXPECT_NE(std::string::npos, cutImage.failure.find("ended")) << cutImage.failure;
        EXPECT_EQ(1, outcome.failedImages);
        EXPECT_FALSE(outcome.IsClean());
        ExpectFilesAsRecorded(outcome, out.path());
    }
}

// Three pages, each drawing one image (the third a JPEG), and a thumbnail of page 2. With
// object streams, the catalog, the page tree and the pages are in one object stream at the end.
struct Sample {
    std::string bytes;
    std::vector<std::string> data; // the images' stored data: grey, grey, JPEG, thumbnail
};

Sample ThreePages(bool bObjectStreams) {
    Sample sample;
    PdfWriter pdf;
    pdf.SetObjectStreams(bObjectStreams);
    sample.data = {std::string(256, '\x11') + PseudoRandomBytes(1744, 1),
                   std::string(256, '\x22') + PseudoRandomBytes(1744, 2),
                   "\xff\xd8" + PseudoRandomBytes(3000, 3) + "\xff\xd9",
                   std::string(16, '\x44')};
    const int im1 = pdf.AddImage(50, 40, kGrey, sample.data[0]);
    const int im2 = pdf.AddImage(50, 40, kGrey, sample.data[1]);
    const int im3 = pdf.AddImage(
        20, 20, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", sample.data[2]);
    const int thumb = pdf.AddImage(4, 4, kGrey, sample.data[3]);
    pdf.AddImagePage({im1});
    pdf.AddPage("q 50 0 0 40 0 0 cm /Im0 Do Q",
                "<< /XObject << /Im0 " + PdfWriter::Ref(im2) + " >> >>",
                "/Thumb " + PdfWriter::Ref(thumb));
    pdf.AddImagePage({im3});
    sample.bytes = pdf.Build();
    return sample;
}

class DamagedDocumentTest : public testing::Test {
protected:
    ExportOutcome Export(const std::string& bytes, ExportOptions options = ExportOptions()) {
        EXPECT_TRUE(WriteFile(m_in / "doc.pdf", bytes));
        options.bRecordImages = true;
        ExportOutcome outcome;
        m_run = RunExport(m_in / "doc.pdf", m_out / "doc", options, outcome);
        return outcome;
    }
    void ClearOutput() {
        for (const std::string& name : ListFolder(m_out.path()))
            std::remove((m_out / name).c_str());
    }
    TempDir m_in;
    TempDir m_out;
    ExportRun m_run;
};

// A document cut short gives up the images still in it, in object order, after the pages it
// could draw; a thumbnail stays out while the page that names it is there; an image cut in the
// middle is padded and marked; a cut before any object fails the document as damaged.
TEST_F(DamagedDocumentTest, DocumentsCutShortGiveUpTheirImages) {
    struct Row {
        const char* reason;
        bool bObjectStreams;
        std::function<size_t(const Sample&)> cut;
        std::vector<std::string> files; // written, in order
        int padded;
    } rows[] = {
        {"classic: cut in the middle of the JPEG; the page tree is lost", false,
         [](const Sample& s) { return s.bytes.find(s.data[2]) + 1500; },
         {"doc-000.ppm", "doc-001.ppm", "doc-002.jpg"}, 1},
        {"classic: cut after the images, before the pages: the thumbnail cannot be told", false,
         [](const Sample& s) { return s.bytes.find(s.data[3]) + 20; },
         {"doc-000.ppm", "doc-001.ppm", "doc-002.jpg", "doc-003.ppm"}, 0},
        {"classic: cut in the first image", false,
         [](const Sample& s) { return s.bytes.find(s.data[0]) + 1000; }, {"doc-000.ppm"}, 1},
        {"object streams: cut in the cross-reference stream; the pages name the thumbnail", true,
         [](const Sample& s) { return s.bytes.rfind("/Type /XRef") + 5; },
         {"doc-000.ppm", "doc-001.ppm", "doc-002.jpg"}, 0},
        {"object streams: cut in the object stream", true,
         [](const Sample& s) { return s.bytes.find("/Type /ObjStm") + 40; },
         {"doc-000.ppm", "doc-001.ppm", "doc-002.jpg", "doc-003.ppm"}, 0},
        {"object streams: cut in the second image", true,
         [](const Sample& s) { return s.bytes.find(s.data[1]) + 100; },
         {"doc-000.ppm", "doc-001.ppm"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        const Sample sample = ThreePages(row.bObjectStreams);
        const ExportOutcome outcome = Export(sample.bytes.substr(0, row.cut(sample)));
        EXPECT_EQ(DocumentFailure::None, outcome.failure) << outcome.failureText;
        EXPECT_FALSE(outcome.damage.empty());
        EXPECT_FALSE(outcome.IsClean());
        std::vector<std::string> written;
        for (const ImageRecord& image : outcome.images) {
            EXPECT_TRUE(image.bRescued);
            EXPECT_EQ(0, image.page);
            EXPECT_FALSE(image.placement.bKnown) << "no page shows a rescued image";
            if (image.bWritten)
                written.push_back(image.file.substr(m_out.path().size() + 1));
        }
        EXPECT_EQ(row.files, written) << m_run.err;
        EXPECT_EQ(static_cast<int>(row.files.size()), outcome.rescuedImages);
        EXPECT_EQ(row.padded, outcome.paddedImages);
        ExpectFilesAsRecorded(outcome, m_out.path());
        ClearOutput();
    }
    // Whole images come out as stored; the cut JPEG is what arrived, then an end marker.
    const Sample sample = ThreePages(false);
    const size_t cut = sample.bytes.find(sample.data[2]) + 1500;
    Export(sample.bytes.substr(0, cut));
    EXPECT_EQ(sample.data[2].substr(0, 1500) + "\xff\xd9", ReadFile(m_out / "doc-002.jpg"));

    // Nothing left: the document fails as damaged, and without rescue it fails the same.
    ExportOutcome nothing = Export(sample.bytes.substr(0, 40));
    EXPECT_EQ(DocumentFailure::Damaged, nothing.failure);
    EXPECT_EQ(0, nothing.rescuedImages);
    ExportOptions noRescue;
    noRescue.bRescue = false;
    ExportOutcome off = Export(sample.bytes.substr(0, cut), noRescue);
    EXPECT_EQ(0, off.rescuedImages);
    EXPECT_FALSE(off.IsClean());
}

// A page tree that declares more pages than it has is damage: the pages there are drawn, then the
// image objects no page reached; the outcome says what the tree lacked. A table the engine had to
// rebuild, with every page drawn, is only a warning: the same files as the sound document.
TEST_F(DamagedDocumentTest, MissingKidsAndARebuiltTable) {
    PdfWriter pdf;
    const int im1 = pdf.AddImage(1, 1, kGrey, "\x01");
    const int orphan = pdf.AddImage(1, 1, kGrey, "\x02"); // the lost page's image
    const int im2 = pdf.AddImage(1, 1, kGrey, "\x03");
    pdf.AddImagePage({im1});
    pdf.AddImagePage({im2});
    pdf.SetPageCountOverride(3);
    ExportOutcome missing = Export(pdf.Build());
    EXPECT_EQ(DocumentFailure::None, missing.failure);
    EXPECT_EQ("the page tree yields 2 of the 3 pages it declares", missing.damage);
    ASSERT_EQ(3u, missing.images.size()) << m_run.err;
    EXPECT_EQ(1, missing.images[0].page);
    EXPECT_EQ(2, missing.images[1].page);
    EXPECT_TRUE(missing.images[2].bRescued);
    EXPECT_EQ("\x02\x02\x02", ReadFile(m_out / "doc-002.ppm").substr(11));
    EXPECT_EQ(1, missing.rescuedImages);
    EXPECT_FALSE(missing.IsClean());
    (void)orphan;
    ClearOutput();

    PdfWriter sound;
    sound.AddImagePage({sound.AddImage(1, 1, kGrey, "\x05")});
    sound.AddImagePage({sound.AddImage(1, 1, kGrey, "\x06")});
    std::string bytes = sound.Build();
    const ExportOutcome clean = Export(bytes);
    EXPECT_FALSE(clean.bRepaired);
    const std::vector<std::string> files = ListFolder(m_out.path());
    ClearOutput();
    // The table's offsets point nowhere: the engine rebuilds it from the objects.
    bytes.replace(bytes.rfind("startxref\n") + 10, 1, "9");
    const ExportOutcome rebuilt = Export(bytes);
    EXPECT_TRUE(rebuilt.bRepaired);
    EXPECT_TRUE(rebuilt.IsClean()) << m_run.err;
    EXPECT_EQ(2, rebuilt.pagesDrawn);
    EXPECT_EQ(0, rebuilt.rescuedImages);
    EXPECT_EQ(files, ListFolder(m_out.path()));
}

// Damage the engine reports while it draws a page is never silent, and the rest of the page is
// drawn: an operator with too few operands (where the engine would stop the page) is passed
// over, a resource that cannot be resolved or a damaged dictionary loses only what it names.
// Each page with such an error reads as drawn with the engine's first text; nothing is written
// twice, annotations included; the images it did not draw are rescued.
TEST_F(DamagedDocumentTest, ErrorsOnAPageAreRecordedAndTheRestOfThePageIsDrawn) {
    const auto draw = [](int k, int x) {
        return "q 10 0 0 10 " + std::to_string(x) + " 0 cm /Im" + std::to_string(k) + " Do Q ";
    };
    struct Row {
        const char* reason;
        std::string content;
        std::string xobjects; // the resources' XObject entries, after the three images
        bool bAnnotation;     // an annotation whose appearance draws a fourth image
        std::vector<std::string> pixels; // the grey value of each file written, in order
        const char* error;               // the start of the page's error; "" for none
    } rows[] = {
        {"clean", draw(1, 0) + draw(2, 20) + draw(3, 40), "", false, {"\x01", "\x02", "\x03"},
         ""},
        {"too few operands between two draws", draw(1, 0) + "0 cm " + draw(2, 20) + draw(3, 40),
         "", false, {"\x01", "\x02", "\x03"}, "Too few (1) args to 'cm' operator"},
        {"two of them, one in a text object, and an annotation after the content",
         draw(1, 0) + "1 2 re " + draw(2, 20) + "BT 12 Tf ET " + draw(3, 40), "", true,
         {"\x01", "\x02", "\x03", "\x04"}, "Too few (2) args to 're' operator"},
        {"an inline image whose data holds the bytes of an operator",
         "BI /W 1 /H 1 /CS /G /BPC 8 ID \x09 cm EI " + draw(1, 0) + "0 cm " + draw(3, 40), "",
         false, {"\x09", "\x01", "\x03", "\x02"}, "Too few (1) args to 'cm' operator"},
        {"a name the resources lack", draw(1, 0) + draw(9, 20) + draw(3, 40), "", false,
         {"\x01", "\x03", "\x02"}, "XObject 'Im9' is unknown"},
        {"a damaged resource dictionary", draw(1, 0) + draw(2, 20), " 7 /Im8 1 0 R", false,
         {"\x01", "\x02", "\x03"}, "Dictionary key must be a name object"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        PdfWriter pdf;
        std::string xobjects;
        for (int k = 1; k <= 3; ++k)
            xobjects += " /Im" + std::to_string(k) + " " +
                        PdfWriter::Ref(pdf.AddImage(1, 1, kGrey, std::string(1, char(k))));
        pdf.AddPage(row.content, "<< /XObject <<" + xobjects + row.xobjects + " >> >>");
        if (row.bAnnotation) {
            const int im4 = pdf.AddImage(1, 1, kGrey, "\x04");
            pdf.AddAppearanceAnnotation(0, "q 10 0 0 10 0 0 cm /Im4 Do Q",
                                        "<< /XObject << /Im4 " + PdfWriter::Ref(im4) + " >> >>");
        }
        const ExportOutcome outcome = Export(pdf.Build());
        std::vector<std::string> pixels;
        for (const ImageRecord& image : outcome.images) {
            // Images the page named but did not draw are rescued after its draws.
            EXPECT_EQ(image.bRescued ? 0 : 1, image.page);
            EXPECT_TRUE(image.bWritten);
            pixels.push_back(ReadFile(image.file).substr(std::string("P6\n1 1\n255\n").size(), 1));
        }
        EXPECT_EQ(row.pixels, pixels) << m_run.err;
        EXPECT_EQ(1, outcome.pagesDrawn);
        EXPECT_TRUE(outcome.failedPages.empty());
        if (*row.error) {
            ASSERT_EQ(1u, outcome.pageErrors.size()) << m_run.err;
            EXPECT_EQ(1, outcome.pageErrors[0].page);
            EXPECT_EQ(0u, outcome.pageErrors[0].reason.rfind(row.error, 0))
                << outcome.pageErrors[0].reason;
            EXPECT_FALSE(outcome.IsClean());
            EXPECT_EQ(1, m_run.result) << "done with problems";
        } else {
            EXPECT_TRUE(outcome.IsClean()) << m_run.err;
        }
        ExpectFilesAsRecorded(outcome, m_out.path());
        ClearOutput();
    }
}

// A page count that disagrees with the pages below it is damage, whichever way it errs: the
// pages the engine hands out are drawn, then the images no page reached come out, rescued.
TEST_F(DamagedDocumentTest, APageCountThatDisagreesWithTheKidsIsDamage) {
    struct Row {
        const char* reason;
        int pages;
        int count;
        int pagesDrawn;
        std::vector<bool> rescued; // of each image written, in order
    } rows[] = {
        {"a count of 0", 1, 0, 0, {true}},
        {"a count larger than the pages there", 1, 2, 1, {false}},
        {"a count larger than the objects", 1, 100, 0, {true}},
        {"a count smaller than the pages there", 2, 1, 1, {false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        PdfWriter pdf;
        for (int k = 0; k < row.pages; ++k)
            pdf.AddImagePage({pdf.AddImage(1, 1, kGrey, std::string(1, char(k + 1)))});
        pdf.SetPageCountOverride(row.count);
        const ExportOutcome outcome = Export(pdf.Build());
        EXPECT_EQ(DocumentFailure::None, outcome.failure) << outcome.failureText;
        EXPECT_FALSE(outcome.damage.empty()) << m_run.err;
        EXPECT_EQ(row.pagesDrawn, outcome.pagesDrawn);
        std::vector<bool> rescued;
        for (const ImageRecord& image : outcome.images) {
            EXPECT_TRUE(image.bWritten);
            rescued.push_back(image.bRescued);
        }
        EXPECT_EQ(row.rescued, rescued) << m_run.err;
        EXPECT_EQ(1, m_run.result);
        ClearOutput();
    }
}

// An image a page with errors names but could not draw (its operator garbled) is rescued after
// the page's draws, as those of a document cut short; without rescue it stays out.
TEST_F(DamagedDocumentTest, AnImageThatAPageWithErrorsCouldNotDrawIsRescued) {
    PdfWriter pdf;
    const int a = pdf.AddImage(1, 1, kGrey, "\x01");
    const int b = pdf.AddImage(1, 1, kGrey, "\x02");
    pdf.AddPage("/A Do /B D\xcf", "<< /XObject << /A " + PdfWriter::Ref(a) + " /B " +
                                       PdfWriter::Ref(b) + " >> >>");
    const std::string bytes = pdf.Build();
    const ExportOutcome outcome = Export(bytes);
    ASSERT_EQ(2u, outcome.images.size()) << m_run.err;
    EXPECT_FALSE(outcome.images[0].bRescued);
    EXPECT_TRUE(outcome.images[1].bRescued);
    EXPECT_EQ(b, outcome.images[1].objectNumber);
    EXPECT_EQ(1, outcome.rescuedImages);
    ASSERT_EQ(1u, outcome.pageErrors.size());
    EXPECT_NE(std::string::npos, outcome.pageErrors[0].reason.find("Unknown operator"))
        << outcome.pageErrors[0].reason;
    ClearOutput();
    ExportOptions noRescue;
    noRescue.bRescue = false;
    EXPECT_EQ(1u, Export(bytes, noRescue).images.size());
}

} // namespace
