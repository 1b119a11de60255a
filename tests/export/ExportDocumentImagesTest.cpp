// One document's export: page announcements, failure texts, results, the engine's set-up and
// tear-down, the open mode, and progress.
#include "CEngineStandIn.h"
#include "CExportProgress.h"
#include "ExportRun.h"
#include "PdfWriter.h"
#include "TempDir.h"
#include "Unprivileged.h"


#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const std::string kGrey = "/ColorSpace /DeviceGray /BitsPerComponent 8";

// A document of pageCount pages, each drawing one 1x1 grey image of value page number.
PdfWriter PagesWithOneImage(int pageCount) {
    PdfWriter pdf;
    // The page number doubles as the pixel byte, so it has to fit in one char.
    for (int n = 1; n <= pageCount; ++n)
        pdf.AddImagePage({pdf.AddImage(1, 1, kGrey, std::string(1, static_cast<char>(n)))});
    return pdf;
}

// Both callbacks append to one string, so a test checks the order between them as well as their
// arguments. Three pages give "pages 3;done 1;done 2;done 3;".
class RecordingProgress : public CExportProgress {
public:
    void OnDocumentPages(int pageCount) override {
        calls += "pages " + std::to_string(pageCount) + ";";
    }
    void OnPageDone(int pageNumber) override {
        calls += "done " + std::to_string(pageNumber) + ";";
    }
    std::string calls;
};

class ExportDocumentImagesTest : public testing::Test {
protected:
    // A failed write is recorded but does not stop the test, and the path is returned all the
    // same. A test that needs several inputs at once must name them, or they would share doc.pdf.
    std::string Write(const PdfWriter& pdf, const std::string& name = "doc.pdf") {
        EXPECT_TRUE(pdf.WriteTo(m_dir / name));
        return m_dir / name;
    }
    // Everything whose name does not end in .pdf counts as output, so an unexpected file shows up
    // too. The length test comes first because size() - 4 would wrap round for a shorter name and
    // substr would throw.
    std::vector<std::string> Outputs() const {
        std::vector<std::string> names;
        for (const std::string& name : ListFolder(m_dir.path()))
            if (name.size() < 4 || name.substr(name.size() - 4) != ".pdf")
                names.push_back(name);
        return names;
    }
    TempDir m_dir;
};

TEST_F(ExportDocumentImagesTest, AnnouncesEveryPageAndReportsProgress) {
    std::string input = Write(PagesWithOneImage(3));
    RecordingProgress progress;
    ExportRun run = RunExport(input, m_dir / "doc", &progress);
    EXPECT_EQ(0, run.result);
    // Each announcement begins with its newline and ends without one, which is why the text starts
    // with an empty line and stops at the colon.
    EXPECT_EQ("\nPage 1:\nPage 2:\nPage 3:", run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ("pages 3;done 1;done 2;done 3;", progress.calls);
    EXPECT_EQ((std::vector<std::string>{"doc-000.ppm", "doc-001.ppm", "doc-002.ppm"}), Outputs());
}

// Both exports run in the same process and folder with different roots. A counter carried over
// from the first would name the last file b-002.ppm.
TEST_F(ExportDocumentImagesTest, EachDocumentNumbersItsImagesFromZero) {
    std::string first = Write(PagesWithOneImage(2), "a.pdf");
    std::string second = Write(PagesWithOneImage(1), "b.pdf");
    EXPECT_EQ(0, RunExport(first, m_dir / "a").result);
    EXPECT_EQ(0, RunExport(second, m_dir / "b").result);
    EXPECT_EQ((std::vector<std::string>{"a-000.ppm", "a-001.ppm", "b-000.ppm"}), Outputs());
}

// Every way out initialises and tears the engine down exactly once; document failures print
// their text after the page announcements and fill the outcome's category; a page that cannot be
// drawn is recorded and the export goes on with the next page.
TEST_F(ExportDocumentImagesTest, OutcomesOfDamagedDocumentsAndPages) {
    PdfWriter encrypted = PagesWithOneImage(1);
    encrypted.RequirePassword();
    // Page 2 of three refers to a number in place of a content stream.
    PdfWriter numberContents;
    // The pixel is a one-character literal. A zero byte could not be written this way, since the
    // string would end before it.
    numberContents.AddImagePage({numberContents.AddImage(1, 1, kGrey, "\x01")});
    numberContents.AddRawPage("/MediaBox [0 0 10 10] /Contents " +
                              PdfWriter::Ref(numberContents.AddObject("42")));
    numberContents.AddImagePage({numberContents.AddImage(1, 1, kGrey, "\x03")});
    // Page 2 of three: its contents are a missing object, and its annotation still draws.
    PdfWriter missingContents;
    missingContents.AddImagePage({missingContents.AddImage(1, 1, kGrey, "\x01")});
    const int annotImage = missingContents.AddImage(1, 1, kGrey, "\x02");
    missingContents.AddRawPage("/MediaBox [0 0 10 10] /Contents 999 0 R");
    // The first argument is a zero-based page index, so 1 puts the annotation on page 2. The image
    // is reached only through the annotation's own resources.
    missingContents.AddAppearanceAnnotation(
        1, "/Im0 Do", "<< /XObject << /Im0 " + PdfWriter::Ref(annotImage) + " >> >>");
    missingContents.AddImagePage({missingContents.AddImage(1, 1, kGrey, "\x03")});
    // The page tree counts four pages but holds two.
    PdfWriter overCounted = PagesWithOneImage(2);
    // The whole table is built before the first case runs, so all inputs lie in the folder
    // together and need distinct names, and nothing may create missing.pdf. Two rows use the comma
    // operator to prepare their input before giving its path.
    struct Case {
        const char* reason;
        std::string input;
        std::string out;
        std::vector<std::string> files;
        // 1 also stands for a document that was read to its end but had failed pages, so it can go
        // with DocumentFailure::None.
        int result;
        // Failed pages are reported as done too. The string is empty when the document fails
        // before its page count is known.
        std::string progress; // the progress calls made
        DocumentFailure failure;
        std::vector<int> failedPages;
        // A page listed as failed does not count as drawn even if it produced a file: with the
        // missing contents object there are three files but only two pages drawn.
        int pagesDrawn;
    } cases[] = {
        {"a document without pages exports nothing, silently",
         Write(PdfWriter(), "empty.pdf"), "", {}, 0, "pages 0;", DocumentFailure::None, {}, 0},
        {"a missing file", m_dir / "missing.pdf", "exception - Unable to open file.", {}, 1, "",
         DocumentFailure::CannotOpen, {}, 0},
        {"a folder is not a file to open", m_dir.path(), "exception - Unable to open file.", {},
         1, "", DocumentFailure::CannotOpen, {}, 0},
        {"a file that is not a PDF",
         (WriteFile(m_dir / "text.pdf", "plain text, no PDF here\n"), m_dir / "text.pdf"),
         "exception - PDF file was damaged and couldn't be repaired", {}, 1, "",
         DocumentFailure::Damaged, {}, 0},
        {"an encrypted document fails at the page count", Write(encrypted, "locked.pdf"),
         "exception - Encryption credentials required", {}, 1, "",
         DocumentFailure::NeedsPassword, {}, 0},
        {"contents that are a number: the page fails, the next one is drawn",
         Write(numberContents, "number.pdf"), PageAnnouncements(3),
         {"doc-000.ppm", "doc-001.ppm"}, 1, "pages 3;done 1;done 2;done 3;",
         DocumentFailure::None, {2}, 2},
        {"contents that are a missing object: the page's annotation and page 3 are still drawn",
         Write(missingContents, "missing-object.pdf"), PageAnnouncements(3),
         {"doc-000.ppm", "doc-001.ppm", "doc-002.ppm"}, 1, "pages 3;done 1;done 2;done 3;",
         DocumentFailure::None, {2}, 2},
        {"a page count larger than the pages: the real pages are exported",
         (overCounted.SetPageCountOverride(4), Write(overCounted, "overcounted.pdf")),
         PageAnnouncements(4), {"doc-000.ppm", "doc-001.ppm"}, 1,
         "pages 4;done 1;done 2;done 3;done 4;", DocumentFailure::None, {3, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // All cases write to the root "doc", so files of the previous case would otherwise be
        // taken for results of this one. The PDFs stay, as Outputs leaves them out.
        for (const std::string& name : Outputs())
            std::remove((m_dir / name).c_str());
        CEngineStandIn engine;
        RecordingProgress progress;
        ExportOptions options;
        options.progress = &progress;
        options.engine = &engine;
        ExportOutcome outcome;
        ExportRun run = RunExport(c.input, m_dir / "doc", options, outcome);
        EXPECT_EQ(c.result, run.result);
        EXPECT_EQ(c.progress, progress.calls);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(c.files, Outputs());
        EXPECT_EQ(c.failure, outcome.failure) << outcome.failureText;
        if (c.failure == DocumentFailure::CannotOpen) {
            // The system's reason beside the fixed text.
            EXPECT_EQ(c.input == m_dir.path() ? "Is a directory" : "No such file or directory",
                      outcome.failureDetail);
        }
        // Page numbers are compared exactly, while the reason only has to be non-empty, as its
        // wording is not fixed here.
        std::vector<int> failedPages;
        for (const PageFailure& page : outcome.failedPages) {
            failedPages.push_back(page.page);
            EXPECT_FALSE(page.reason.empty());
        }
        EXPECT_EQ(c.failedPages, failedPages);
        EXPECT_EQ(c.pagesDrawn, outcome.pagesDrawn);
        // This holds because the table expects .ppm files only. A case with another image kind
        // would need its own count.
        EXPECT_EQ(static_cast<int>(c.files.size()), outcome.written[int(ImageKind::Ppm)]);
        EXPECT_EQ(1, engine.starts);
        EXPECT_EQ(1, engine.stops);
    }
}

TEST_F(ExportDocumentImagesTest, AFailedInitialisationReturnsTwoAndStillTearsDown) {
    std::string input = Write(PagesWithOneImage(1));
    CEngineStandIn engine;
    // The engine's code 7 must not come through as the result: a failed start gives 2, apart from
    // the 1 of a failed document.
    engine.nextFailure = 7;
    ExportOptions options;
    options.engine = &engine;
    ExportOutcome outcome;
    ExportRun run = RunExport(input, m_dir / "doc", options, outcome);
    EXPECT_EQ(2, run.result);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(1, engine.stops);
    EXPECT_EQ(0, engine.opens);
    EXPECT_TRUE(Outputs().empty());
    // The failure was for that call only.
    EXPECT_EQ(0, RunExport(input, m_dir / "doc", options, outcome).result);
}

// The input is only read: a read-only PDF exports, an unreadable one fails to open. Run as an
// unprivileged user, for whom the permission bits really apply.
TEST_F(ExportDocumentImagesTest, ReadOnlyInputExportsAndUnreadableInputFails) {
    std::string readOnly = Write(PagesWithOneImage(1), "readonly.pdf");
    std::string unreadable = Write(PagesWithOneImage(1), "unreadable.pdf");
    ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
    // Mode 0200 leaves the owner write permission and gives nobody read permission.
    ASSERT_EQ(0, chmod(unreadable.c_str(), 0200));
    const std::string out = m_dir / "out";
    // The outputs get a folder of their own, handed to the unprivileged user so that the export
    // can create files there.
    ASSERT_EQ(0, mkdir(out.c_str(), 0755));
    GiveToUnprivileged(out);
    std::string root = out + "/doc";
    // Only one stdout capture can be active at a time, so the first is fetched before the second
    // begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(
        0, RunAsUnprivileged([&] { return ExportDocumentImages(readOnly.c_str(), root.c_str()); }));
    EXPECT_EQ("\nPage 1:", testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::vector<std::string>{"doc-000.ppm"}, ListFolder(out));

    testing::internal::CaptureStdout();
    // The changed root would give a stray file a new name, which the listing below would show
    // beside doc-000.ppm instead of hiding it by overwriting.
    int result = RunAsUnprivileged(
        [&] { return ExportDocumentImages(unreadable.c_str(), (root + "x").c_str()); });
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, result);
    EXPECT_EQ("exception - Unable to open file.", text);
    EXPECT_EQ(std::vector<std::string>{"doc-000.ppm"}, ListFolder(out));
}

} // namespace
