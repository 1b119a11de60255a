// One document's export: page announcements, failure texts, results, the engine's set-up and
// tear-down, the open mode, and progress.
#include "CExportProgress.h"
#include "ExportRun.h"
#include "PdfWriter.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <CPdf.h>
#include <PdfEngine.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const std::string kGrey = "/ColorSpace /DeviceGray /BitsPerComponent 8";

// A document of pageCount pages, each drawing one 1x1 grey image of value page number.
PdfWriter PagesWithOneImage(int pageCount) {
    PdfWriter pdf;
    for (int n = 1; n <= pageCount; ++n)
        pdf.AddImagePage({pdf.AddImage(1, 1, kGrey, std::string(1, static_cast<char>(n)))});
    return pdf;
}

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
    std::string Write(const PdfWriter& pdf, const std::string& name = "doc.pdf") {
        EXPECT_TRUE(pdf.WriteTo(m_dir / name));
        return m_dir / name;
    }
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
    EXPECT_EQ("\nPage 1:\nPage 2:\nPage 3:", run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ("pages 3;done 1;done 2;done 3;", progress.calls);
    EXPECT_EQ((std::vector<std::string>{"doc-000.ppm", "doc-001.ppm", "doc-002.ppm"}), Outputs());
}

TEST_F(ExportDocumentImagesTest, EachDocumentNumbersItsImagesFromZero) {
    std::string first = Write(PagesWithOneImage(2), "a.pdf");
    std::string second = Write(PagesWithOneImage(1), "b.pdf");
    EXPECT_EQ(0, RunExport(first, m_dir / "a").result);
    EXPECT_EQ(0, RunExport(second, m_dir / "b").result);
    EXPECT_EQ((std::vector<std::string>{"a-000.ppm", "a-001.ppm", "b-000.ppm"}), Outputs());
}

// Every way out initialises and tears the engine down exactly once; failures print their text
// after the page announcements and fail the export.
TEST_F(ExportDocumentImagesTest, FailuresAreReportedAndTheEngineTornDownOnce) {
    PdfWriter encrypted = PagesWithOneImage(1);
    encrypted.RequirePassword();
    // Page 2 of three cannot be drawn: its contents refer to a number, not a stream.
    PdfWriter failingPage;
    failingPage.AddImagePage({failingPage.AddImage(1, 1, kGrey, "\x01")});
    failingPage.AddRawPage("/MediaBox [0 0 10 10] /Contents " +
                           PdfWriter::Ref(failingPage.AddObject("42")));
    failingPage.AddImagePage({failingPage.AddImage(1, 1, kGrey, "\x03")});
    // Page 2 of three cannot even be taken: its contents are a number in place of a stream.
    PdfWriter brokenPage;
    brokenPage.AddImagePage({brokenPage.AddImage(1, 1, kGrey, "\x01")});
    brokenPage.AddRawPage("/MediaBox [0 0 10 10] /Contents 42");
    brokenPage.AddImagePage({brokenPage.AddImage(1, 1, kGrey, "\x03")});
    struct Case {
        const char* reason;
        std::string input;
        std::string out;
        std::vector<std::string> files;
        int result;
        std::string progress; // the progress calls made
    } cases[] = {
        {"a document without pages exports nothing, silently",
         Write(PdfWriter(), "empty.pdf"),
         "",
         {},
         0,
         "pages 0;"},
        {"a missing file", m_dir / "missing.pdf", "exception - Unable to open file.", {}, 1, ""},
        {"a file that is not a PDF",
         (WriteFile(m_dir / "text.pdf", "plain text, no PDF here\n"), m_dir / "text.pdf"),
         "exception - PDF file was damaged and couldn't be repaired",
         {},
         1,
         ""},
        {"an encrypted document fails at the page count",
         Write(encrypted, "locked.pdf"),
         "exception - Encryption credentials required",
         {},
         1,
         ""},
        {"a page that fails while drawn keeps earlier files and stops the export",
         Write(failingPage, "failing.pdf"),
         "\nPage 1:\nPage 2:exception - Page 2: contents cannot be read",
         {"doc-000.ppm"},
         1,
         "pages 3;done 1;"},
        {"a page that cannot be taken fails before its announcement",
         Write(brokenPage, "broken.pdf"),
         "\nPage 1:exception - Page 2 cannot be read",
         {"doc-000.ppm"},
         1,
         "pages 3;done 1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        for (const std::string& name : Outputs())
            std::remove((m_dir / name).c_str());
        const int inits = pdfobjects::GetInitCount();
        const int destroys = pdfobjects::GetDestroyCount();
        RecordingProgress progress;
        ExportRun run = RunExport(c.input, m_dir / "doc", &progress);
        EXPECT_EQ(c.result, run.result);
        EXPECT_EQ(c.progress, progress.calls);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(c.files, Outputs());
        EXPECT_EQ(inits + 1, pdfobjects::GetInitCount());
        EXPECT_EQ(destroys + 1, pdfobjects::GetDestroyCount());
    }
}

TEST_F(ExportDocumentImagesTest, AFailedInitialisationReturnsTwoAndStillTearsDown) {
    std::string input = Write(PagesWithOneImage(1));
    const int destroys = pdfobjects::GetDestroyCount();
    const int opens = pdfobjects::CPdf::GetOpenCount();
    pdfobjects::SetNextInitFailure(7);
    ExportRun run = RunExport(input, m_dir / "doc");
    EXPECT_EQ(2, run.result);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(destroys + 1, pdfobjects::GetDestroyCount());
    EXPECT_EQ(opens, pdfobjects::CPdf::GetOpenCount());
    EXPECT_TRUE(Outputs().empty());
    // The failure was for that call only.
    EXPECT_EQ(0, RunExport(input, m_dir / "doc").result);
}

// The input is only read: a read-only PDF exports, an unreadable one fails to open. Run as an
// unprivileged user, for whom the permission bits really apply.
TEST_F(ExportDocumentImagesTest, ReadOnlyInputExportsAndUnreadableInputFails) {
    std::string readOnly = Write(PagesWithOneImage(1), "readonly.pdf");
    std::string unreadable = Write(PagesWithOneImage(1), "unreadable.pdf");
    ASSERT_EQ(0, chmod(readOnly.c_str(), 0444));
    ASSERT_EQ(0, chmod(unreadable.c_str(), 0200));
    const std::string out = m_dir / "out";
    ASSERT_EQ(0, mkdir(out.c_str(), 0755));
    GiveToUnprivileged(out);
    std::string root = out + "/doc";
    testing::internal::CaptureStdout();
    EXPECT_EQ(
        0, RunAsUnprivileged([&] { return ExportDocumentImages(readOnly.c_str(), root.c_str()); }));
    EXPECT_EQ("\nPage 1:", testing::internal::GetCapturedStdout());
    EXPECT_EQ(std::vector<std::string>{"doc-000.ppm"}, ListFolder(out));

    testing::internal::CaptureStdout();
    int result = RunAsUnprivileged(
        [&] { return ExportDocumentImages(unreadable.c_str(), (root + "x").c_str()); });
    std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, result);
    EXPECT_EQ("exception - Unable to open file.", text);
    EXPECT_EQ(std::vector<std::string>{"doc-000.ppm"}, ListFolder(out));
}

} // namespace
