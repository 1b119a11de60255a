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
TEST(DamagedDocumentTest, AnInputThatShrinksUnderTheExportFailsTheImageItCut) {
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

} // namespace
