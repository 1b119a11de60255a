// Opening documents in both modes, page access, and the engine's diagnostics.
#include <CPage.h>
#include <CPdf.h>
#include <CErrorChannel.h>
#include <PdfEngine.h>
#include <PdfExceptions.h>

#include "PdfWriter.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Each test runs with the engine up: gtest builds the members, calls SetUp, the test body,
// TearDown, and then destroys the members. So m_dir and the files in it outlast the engine.
class CPdfTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, pdfobjects::InitEngine(&m_argc, &m_pArgv, nullptr)); }
    void TearDown() override { pdfobjects::DestroyEngine(); }

    // Uses EXPECT_TRUE because the ASSERT macros return void and cannot stand in a function that
    // returns a string.
    std::string TwoPages() {
        PdfWriter pdf;
        pdf.AddPage("");
        pdf.AddPage("");
        EXPECT_TRUE(pdf.WriteTo(m_dir / "two.pdf"));
        return m_dir / "two.pdf";
    }

    int m_argc = 0;
    // Mimics the empty, null-terminated argv of a main. m_pArgv exists because InitEngine takes
    // the address of a char** variable, which an array cannot give.
    char* m_argv[1] = {nullptr};
    char** m_pArgv = m_argv;
    TempDir m_dir;
};

TEST_F(CPdfTest, CountsAndHandsOutPagesFromOne) {
    auto pdf = pdfobjects::CPdf::getInstance(TwoPages().c_str());
    ASSERT_EQ(2, pdf->getPageCount());
    EXPECT_EQ(1, pdf->getPage(1)->getPageNumber());
    EXPECT_EQ(2, pdf->getPage(2)->getPageNumber());
    EXPECT_THROW(pdf->getPage(0), std::out_of_range);
    EXPECT_THROW(pdf->getPage(3), std::out_of_range);
}

// The inner block drops the test's own handle, so page holds the last one. The weak pointer
// expires once the page is reset, which shows that nothing else keeps the document.
TEST_F(CPdfTest, APageKeepsItsDocumentAlive) {
    std::weak_ptr<pdfobjects::CPdf> weak;
    std::shared_ptr<pdfobjects::CPage> page;
    {
        auto pdf = pdfobjects::CPdf::getInstance(TwoPages().c_str());
        weak = pdf;
        page = pdf->getPage(2);
    }
    EXPECT_FALSE(weak.expired());
    page.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(CPdfTest, FailuresAreStandardExceptionsWithTheirTexts) {
    PdfWriter locked;
    locked.AddPage("");
    locked.RequirePassword();
    ASSERT_TRUE(locked.WriteTo(m_dir / "locked.pdf"));
    // A document that needs a password still opens; the error comes with the first question about
    // its pages.
    auto pdf =
        pdfobjects::CPdf::getInstance((m_dir / "locked.pdf").c_str());
    try {
        pdf->getPageCount();
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Encryption credentials required", e.what());
    }
    EXPECT_THROW(pdf->getPage(1), pdfobjects::EncryptedException);

    try {
        pdfobjects::CPdf::getInstance((m_dir / "none.pdf").c_str());
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Unable to open file.", e.what());
    }
}

// The document is only read: a read-only file opens. Run as an unprivileged user, for whom the
// permission bits really apply.
TEST_F(CPdfTest, AReadOnlyFileOpens) {
    std::string path = TwoPages();
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    // The lambda's result comes back as an int: 2 is the page count, while 100 marks a refused
    // open and cannot be mistaken for it.
    EXPECT_EQ(2, RunAsUnprivileged([&] {
        try {
            return pdfobjects::CPdf::getInstance(path.c_str())->getPageCount();
        } catch (const pdfobjects::OpenException&) {
            return 100;
        }
    }));
}

TEST_F(CPdfTest, EngineDiagnosticsGoThroughTheErrorChannel) {
    const std::string path = m_dir / "text.pdf";
    ASSERT_TRUE(WriteFile(path, "not a PDF\n"));
    // Captures stderr around a single open, so each call returns just the text of that attempt.
    auto open = [&] {
        testing::internal::CaptureStderr();
        EXPECT_THROW(pdfobjects::CPdf::getInstance(path.c_str()),
                     pdfobjects::MalformedException);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(0u, open().find("Error: May not be a PDF file (continuing anyway)\n"));
    {
        // Silences the channel for this block alone; the last check shows that the message is back
        // after it.
        pdfobjects::CErrorChannel quiet(true);
        EXPECT_EQ("", open());
    }
    EXPECT_EQ(0u, open().find("Error: May not be a PDF file (continuing anyway)\n"));
}

} // namespace
