// The outcome record of one document's export: image records and listing, passwords and page
// ranges, a full output, stopping inside a page or an image, the time limit, capped engine
// errors and decoding warnings. No partial or empty file is ever left behind.
#include "CExportProgress.h"
#include "ExportRun.h"
#include "CFailingFileSink.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exports generated PDFs and checks the outcome record against the files really found on disk.
// Inputs and outputs have separate folders, so whatever lies in the output folder was put there by
// an export. Each test steers the run through its options, such as a progress object that asks for
// a stop, a failing file sink, page ranges or a time limit, and then reads the outcome. Runs share
// the output root "doc", so tests that repeat an export remove the files in between. The file size
// limit is tried in a forked child, which reports back through its exit status.
const std::string kGrey = "/ColorSpace /DeviceGray /BitsPerComponent 8";
const std::string kRgb = "/ColorSpace /DeviceRGB /BitsPerComponent 8";

// A document of pageCount pages, each drawing one width x height grey image.
PdfWriter GreyPages(int pageCount, int width = 1, int height = 1) {
    PdfWriter pdf;
    // One byte per pixel, all equal to the page number. The width is widened before multiplying so
    // that the product is computed as size_t; 2000 x 2000 gives 4,000,000 bytes.
    for (int n = 1; n <= pageCount; ++n)
        pdf.AddImagePage({pdf.AddImage(width, height, kGrey,
                                       std::string(static_cast<size_t>(width) * height,
                                                   static_cast<char>(n)))});
    return pdf;
}

// Stops once stopWhen says so; counts how often it was asked.
class StoppingProgress : public CExportProgress {
public:
    // The condition is kept and called later, so variables that a lambda captures by reference
    // must outlive the export.
    explicit StoppingProgress(std::function<bool()> stopWhen) : m_stopWhen(std::move(stopWhen)) {}
    void OnDocumentPages(int) override {}
    void OnPageDone(int page) override { pagesDone.push_back(page); }
    // The count goes up before the condition is asked, so the call that answers true is included.
    bool ShouldStop() override {
        ++asked;
        return m_stopWhen();
    }
    int asked = 0;
    std::vector<int> pagesDone;

private:
    std::function<bool()> m_stopWhen;
};

class ExportOutcomeTest : public testing::Test {
protected:
    std::string Write(const PdfWriter& pdf, const std::string& name = "doc.pdf") {
        EXPECT_TRUE(pdf.WriteTo(m_in / name));
        return m_in / name;
    }
    // The root is the same for each run, so numbering starts again at doc-000 and a second run
    // meets the names of the first.
    ExportRun Run(const std::string& input, const ExportOptions& options, ExportOutcome& outcome) {
        return RunExport(input, m_out / "doc", options, outcome);
    }
    // Nothing is filtered out, so partial, empty or oddly named files would appear here as well.
    std::vector<std::string> Outputs() const { return ListFolder(m_out.path()); }
    TempDir m_in;
    TempDir m_out;
};

TEST_F(ExportOutcomeTest, RecordsEveryImageAndListsWithoutWriting) {
    PdfWriter pdf;
    // The data cannot be decoded as a JPEG, yet the export is expected to succeed with a .jpg
    // file.
    const int jpeg = pdf.AddImage(2, 1, kRgb + " /Filter /DCTDecode", "not really a JPEG");
    // A stencil mask has one bit per pixel, so eight pixels in a row fit in this one byte.
    const int mask = pdf.AddImage(8, 1, "/ImageMask true", "\x5a");
    // The hex digits stand for the single pixel byte and ">" ends the data. The filter is given as
    // an array, but the record is expected to hold just its name.
    const int flate = pdf.AddImage(1, 1, kGrey + " /Filter [/ASCIIHexDecode]", "7f>");
    pdf.AddImagePage({jpeg, mask});
    // An inline image with abbreviated keys. Its colour space /G is expected in the record under
    // the full name DeviceGray.
    pdf.AddPage("BI /W 1 /H 1 /CS /G /BPC 8 ID \x10 EI");
    const int page3 = pdf.AddImagePage({flate});
    // The page index is zero-based, so 2 means page 3. The annotation draws the mask already used
    // on page 1, and this second drawing gets its own number and file: doc-001.pbm and
    // doc-004.pbm.
    pdf.AddAppearanceAnnotation(page3 - page3 + 2, "/Im0 Do",
                                "<< /XObject << /Im0 " + PdfWriter::Ref(mask) + " >> >>");
    const std::string input = Write(pdf);
    struct Row {
        int page;
        const char* file;
        ImageKind kind;
        const char* colorSpace;
        int bits;
        const char* filters;
        bool bInline, bMask, bAnnotation;
    } expected[] = {
        {1, "doc-000.jpg", ImageKind::Jpeg, "DeviceRGB", 8, "DCTDecode", false, false, false},
        {1, "doc-001.pbm", ImageKind::Pbm, "", 1, "", false, true, false},
        {2, "doc-002.ppm", ImageKind::Ppm, "DeviceGray", 8, "", true, false, false},
        {3, "doc-003.ppm", ImageKind::Ppm, "DeviceGray", 8, "ASCIIHexDecode", false, false, false},
        {3, "doc-004.pbm", ImageKind::Pbm, "", 1, "", false, true, true},
    };
    // Both modes must give the same records, names and numbers included. Only the written flag,
    // the byte count and the folder differ.
    for (bool bListOnly : {false, true}) {
        SCOPED_TRACE(bListOnly ? "listed" : "written");
        ExportOptions options;
        options.bRecordImages = true;
        options.bListOnly = bListOnly;
        ExportOutcome outcome;
        EXPECT_EQ(0, Run(input, options, outcome).result);
        // This has to stop the test on a mismatch, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(std::size(expected), outcome.images.size());
        for (size_t i = 0; i < outcome.images.size(); ++i) {
            const ImageRecord& image = outcome.images[i];
            const Row& row = expected[i];
            SCOPED_TRACE(row.file);
            EXPECT_EQ(row.page, image.page);
            EXPECT_EQ(static_cast<int>(i), image.number);
            EXPECT_EQ(m_out / row.file, image.file);
            EXPECT_EQ(row.kind, image.kind);
            EXPECT_EQ(row.colorSpace, image.colorSpace);
            EXPECT_EQ(row.bits, image.bitsPerComponent);
            EXPECT_EQ(row.filters, image.filters);
            EXPECT_EQ(row.bInline, image.bInline);
            EXPECT_EQ(row.bMask, image.bStencilMask);
            EXPECT_EQ(row.bAnnotation, image.bAnnotation);
            EXPECT_EQ(!bListOnly, image.bWritten);
            // When only listing there is no file to read, so the size is looked up only for
            // written images.
            EXPECT_EQ(bListOnly ? 0 : static_cast<int64_t>(ReadFile(image.file).size()),
                      image.bytes);
        }
        // 17 is the length of the text "not really a JPEG", the data as stored in the PDF. It is
        // known even when nothing is written.
        EXPECT_EQ(17, outcome.images[0].storedSize);
        // An inline image has no stored size to report and is marked with -1.
        EXPECT_EQ(-1, outcome.images[2].storedSize);
        EXPECT_EQ(bListOnly ? 0 : 5, outcome.WrittenCount());
        if (bListOnly) {
            EXPECT_TRUE(Outputs().empty());
        }
        // The listing pass comes second and must find the folder empty for its own check to mean
        // anything.
        for (const std::string& name : Outputs())
            std::remove((m_out / name).c_str());
    }
}

TEST_F(ExportOutcomeTest, PasswordsAndPageRanges) {
    PdfWriter locked = GreyPages(1);
    locked.EncryptWithPassword("s3cret");
    const std::string lockedInput = Write(locked, "locked.pdf");
    const std::string fivePages = Write(GreyPages(5), "five.pdf");
    struct Case {
        const char* reason;
        std::string input;
        std::string password;
        // First and last page, both counted from 1, with 0 as last meaning an open end and an
        // empty list meaning the whole document. In five pages, {4,0}, {1,1} and {4,4} select 1, 4
        // and 5: order and overlap in the list do not matter, and page 4 is exported once.
        std::vector<PageRange> pages;
        DocumentFailure failure;
        std::vector<std::string> files;
        // Compared in full, so a bad range must be reported without any page announcement before
        // it, even when an earlier range such as {1,1} is valid.
        std::string out;
    } cases[] = {
        {"the user password opens the document", lockedInput, "s3cret", {},
         DocumentFailure::None, {"doc-000.ppm"}, PageAnnouncements(1)},
        {"a wrong password", lockedInput, "guess", {}, DocumentFailure::NeedsPassword, {},
         "exception - Encryption credentials required"},
        {"ranges, single pages and an open end, in document order, numbered from 000",
         fivePages, "", {{4, 0}, {1, 1}, {4, 4}}, DocumentFailure::None,
         {"doc-000.ppm", "doc-001.ppm", "doc-002.ppm"}, "\nPage 1:\nPage 4:\nPage 5:"},
        {"a range that runs past the last page ends there", fivePages, "", {{4, 9}},
         DocumentFailure::None, {"doc-000.ppm", "doc-001.ppm"}, "\nPage 4:\nPage 5:"},
        {"a range wholly past the last page fails the document before any page", fivePages, "",
         {{1, 1}, {6, 9}}, DocumentFailure::BadPageRange, {},
         "exception - pages 6-9 are not in the document (it has 5 pages)"},
        {"an open range past the last page", fivePages, "", {{6, 0}},
         DocumentFailure::BadPageRange, {},
         "exception - pages 6- are not in the document (it has 5 pages)"},
        {"page 0", fivePages, "", {{0, 1}}, DocumentFailure::BadPageRange, {},
         "exception - pages 0-1 are not in the document (it has 5 pages)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ExportOptions options;
        options.password = c.password;
        options.pages = c.pages;
        ExportOutcome outcome;
        ExportRun run = Run(c.input, options, outcome);
        EXPECT_EQ(c.failure, outcome.failure);
        EXPECT_EQ(c.failure == DocumentFailure::None ? 0 : 1, run.result);
        EXPECT_EQ(c.files, Outputs());
        EXPECT_EQ(c.out, run.out);
        // The password must not appear in either output. Empty ones are skipped because searching
        // for an empty string always succeeds at position 0.
        if (!c.password.empty()) {
            EXPECT_EQ(std::string::npos, (run.out + run.err).find(c.password));
        }
        for (const std::string& name : Outputs())
            std::remove((m_out / name).c_str());
    }
}

// A full disk (a writer that fails after some bytes) stops the document at the failed image with
// the system's reason; neither the failed file nor a later one is left, not even empty.
TEST_F(ExportOutcomeTest, AFullOutputStopsTheDocumentAndLeavesNoPartialFile) {
    // Grey is written as three bytes per pixel, so each image takes 30,000 bytes plus a header,
    // well past the 5,000 the sink is given below. The first image therefore already fails.
    const std::string input = Write(GreyPages(3, 100, 100));
    struct Case {
        const char* reason;
        int error;
        std::string text;
    } cases[] = {
        {"no space", ENOSPC, "No space left on device"},
        {"quota", EDQUOT, "Disk quota exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        CFailingFileSink fullDisk(5000, c.error);
        ExportOptions options;
        options.fileSink = &fullDisk;
        ExportOutcome outcome;
        ExportRun run = Run(input, options, outcome);
        EXPECT_EQ(1, run.result);
        EXPECT_EQ(DocumentFailure::OutputFull, outcome.failure);
        EXPECT_EQ(c.text, outcome.failureText);
        EXPECT_EQ(m_out / "doc-000.ppm", outcome.firstFailedFile);
        EXPECT_EQ(c.text, outcome.firstFailedReason);
        // Only the image that hit the error is counted; those on pages 2 and 3 were never tried.
        EXPECT_EQ(1, outcome.failedImages);
        EXPECT_EQ("\nPage 1:", run.out) << "pages 2 and 3 are not drawn";
        EXPECT_NE(std::string::npos, run.err.find(c.text));
        EXPECT_TRUE(Outputs().empty());
    }
}

// The same with the real system refusal: a child whose file size limit is 20 KB writes the first
// image (300 bytes of pixels), then fails on the second (30 KB) with "File too large" and leaves
// nothing of it; the third page is not drawn.
TEST_F(ExportOutcomeTest, AFileSizeLimitStopsTheDocument) {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(10, 10, kGrey, std::string(100, '\x01'))});
    pdf.AddImagePage({pdf.AddImage(100, 100, kGrey, std::string(10000, '\x02'))});
    pdf.AddImagePage({pdf.AddImage(10, 10, kGrey, std::string(100, '\x03'))});
    const std::string input = Write(pdf);
    const std::string root = m_out / "doc";
    // The limit applies to the whole process and an ordinary user cannot raise a lowered hard
    // limit again, so it is set in a child and the test process keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit = {20000, 20000};
        // Writing past this limit raises SIGXFSZ, which by default kills the process. The export
        // must get the error from the write instead, which is why the parent insists on a normal
        // exit.
        setrlimit(RLIMIT_FSIZE, &limit);
        ExportOptions options;
        options.announcements = nullptr;
        ExportOutcome outcome;
        ExportDocumentImages(input.c_str(), root.c_str(), options, outcome);
        const int result = ExportStatus(outcome);
        // Failed expectations in the child would not reach the parent's test result, so the checks
        // are gathered into one value and sent as the exit status.
        const bool bOk = result == 1 && outcome.failure == DocumentFailure::OutputFull &&
                         outcome.failureText == "File too large" &&
                         outcome.written[int(ImageKind::Ppm)] == 1 && outcome.failedImages == 1;
        // _exit leaves at once, without running the fixture's destructors or the remaining tests a
        // second time in the child.
        _exit(bOk ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The exit status is only meaningful after a normal exit, so this is asserted before it is
    // read.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(std::vector<std::string>{"doc-000.ppm"}, Outputs());
}

// Abort is heard inside a page (between the drawing operators of a long content stream) and
// inside an image (between its rows); the image in progress is removed, earlier ones stay.
TEST_F(ExportOutcomeTest, StopsInsideAPageAndInsideAnImage) {
    PdfWriter longPage;
    const int first = longPage.AddImage(1, 1, kGrey, "\x01");
    const int second = longPage.AddImage(1, 1, kGrey, "\x02");
    std::string content = "/Im0 Do\n";
    // The many rectangles keep the page busy between its two images, so a stop asked for after the
    // first has time to be heard before the second is drawn.
    for (int i = 0; i < 200000; ++i)
        content += "0 0 1 1 re f\n";
    content += "/Im1 Do\n";
    longPage.AddPage(content, "<< /XObject << /Im0 " + PdfWriter::Ref(first) + " /Im1 " +
                                  PdfWriter::Ref(second) + " >> >>");
    longPage.AddImagePage({longPage.AddImage(1, 1, kGrey, "\x03")});
    const std::string longInput = Write(longPage, "long.pdf");
    const std::string bigInput = Write(GreyPages(1, 2000, 2000), "big.pdf");

    const std::string firstFile = m_out / "doc-000.ppm";
    // The stop is tied to the first file appearing on disk and not to a number of calls, so it
    // does not depend on how often the exporter asks.
    StoppingProgress afterFirstImage([&] { return access(firstFile.c_str(), F_OK) == 0; });
    ExportOptions options;
    options.progress = &afterFirstImage;
    ExportOutcome outcome;
    ExportRun run = Run(longInput, options, outcome);
    EXPECT_EQ(1, run.result);
    EXPECT_EQ(DocumentFailure::Aborted, outcome.failure);
    EXPECT_EQ(std::vector<std::string>{"doc-000.ppm"}, Outputs());
    EXPECT_TRUE(afterFirstImage.pagesDone.empty()) << "page 1 was not drawn to its end";
    EXPECT_EQ(0, outcome.pagesDrawn);
    // The next run uses the same file name, and its folder must end up empty.
    std::remove(firstFile.c_str());

    int rows = 0;
    // Answers true from the 501st call on. The image has 2,000 rows, so that falls while it is
    // still being written.
    StoppingProgress midImage([&] { return ++rows > 500; });
    options.progress = &midImage;
    run = Run(bigInput, options, outcome);
    EXPECT_EQ(1, run.result);
    EXPECT_EQ(DocumentFailure::Aborted, outcome.failure);
    EXPECT_TRUE(Outputs().empty()) << "the image in progress is removed";
    // Shows that the stop is obeyed soon after the 501st call: asking on through all the rows
    // would go far beyond 600.
    EXPECT_LT(midImage.asked, 600);
}

TEST_F(ExportOutcomeTest, TimeLimitStopsTheDocument) {
    ExportOptions options;
    // A nanosecond has passed before any image can be finished, so the result does not depend on
    // the speed of the machine.
    options.timeLimitSeconds = 1e-9;
    ExportOutcome outcome;
    ExportRun run = Run(Write(GreyPages(2)), options, outcome);
    EXPECT_EQ(1, run.result);
    EXPECT_EQ(DocumentFailure::TimeLimit, outcome.failure);
    EXPECT_EQ("time limit reached", outcome.failureText);
    EXPECT_TRUE(Outputs().empty());
}

// A document full of errors prints the first hundred engine error lines and one line for the
// rest; an image during whose decoding the engine reported an error carries it as a warning.
TEST_F(ExportOutcomeTest, EngineErrorsAreCappedAndImagesWarned) {
    PdfWriter noisy;
    std::string content;
    for (int i = 0; i < 250; ++i)
        content += "foo\n"; // an unknown operator, one error each
    // The image claims to be a JPEG but holds plain text, so decoding it makes the engine report
    // an error that belongs to this image.
    content += "BI /W 2 /H 1 /CS /RGB /BPC 8 /F /DCT ID not a JPEG EI\n";
    noisy.AddPage(content);
    ExportOptions options;
    options.bRecordImages = true;
    ExportOutcome outcome;
    ExportRun run = Run(Write(noisy), options, outcome);
    int lines = 0;
    // Counts each "Error" in the captured text, case-sensitively, moving on one character after
    // each hit.
    for (size_t at = run.err.find("Error"); at != std::string::npos; at = run.err.find("Error", at + 1))
        ++lines;
    EXPECT_EQ(101, lines) << run.err.substr(0, 500);
    // The 250 unknown operators alone leave 150 after the hundred shown, and the broken image adds
    // at least one more.
    EXPECT_GT(outcome.suppressedErrors, 150);
    // The number is taken from the outcome, so the printed line and the record have to agree.
    EXPECT_NE(std::string::npos,
              run.err.find(std::to_string(outcome.suppressedErrors) +
                           " more errors in this document were not shown"));
    // Asserted because the next line reads the first record. The image is still recorded although
    // errors beyond the cap are no longer printed.
    ASSERT_EQ(1u, outcome.images.size());
    EXPECT_FALSE(outcome.images[0].warning.empty());
    EXPECT_EQ(1, outcome.warnedImages);
}

} // namespace
