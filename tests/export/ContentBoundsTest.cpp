// Bounds on what the engine decodes as content, and on the padding of a whole document: a page
// whose content is beyond the bounds fails with its reason before the engine decodes it, the
// document's other pages are drawn, an abort acts inside a long decode and inside nested forms,
// and padding stops at the document's bound however often an image is drawn.
#include "CExportProgress.h"
#include "ExportRun.h"
#include "FixtureData.h"
#include "PdfWriter.h"
#include "SimplePdf.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kGrey8 = "/ColorSpace /DeviceGray /BitsPerComponent 8";

// An embedded JBIG2 stream of one page information segment: width x height pixels.
std::string Jbig2PageOf(uint32_t width, uint32_t height) {
    std::string data("\x00\x00\x00\x00\x30\x00\x01\x00\x00\x00\x13", 11);
    for (uint32_t value : {width, height, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            data += static_cast<char>(value >> shift & 0xFF);
    return data + std::string("\x00\x00\x00", 3);
}

// The start of a baseline JPEG whose frame header declares width x height x 3.
std::string JpegHeadOf(int width, int height) {
    std::string data("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    data += static_cast<char>(height >> 8);
    data += static_cast<char>(height & 0xFF);
    data += static_cast<char>(width >> 8);
    data += static_cast<char>(width & 0xFF);
    return data + std::string("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
}

// "/Im0 Do" and then as many zero bytes (the lexer's white space) as it takes to reach size.
std::string ZeroPaddedDo(size_t size) {
    std::string content = "/Im0 Do ";
    content.resize(size, '\0');
    return content;
}

// A document whose first page holds what the case builds (with image im at /Im0 in reach of
// its content) and whose second page draws a plain image.
using Builder = std::function<void(PdfWriter& pdf, int im)>;

std::string TwoPages(const Builder& firstPage) {
    PdfWriter pdf;
    const int im = pdf.AddImage(1, 1, kGrey8, "\x05");
    firstPage(pdf, im);
    pdf.AddImagePage({pdf.AddImage(2, 1, kGrey8, "\x10\x20")});
    return pdf.Build();
}

std::string ImageResources(int im) {
    return "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>";
}

// A Flate stream of "/Im0 Do" and zeros, size bytes in all once decoded.
std::string DeflatedContent(size_t size) {
    return DeflateBytes(ZeroPaddedDo(size));
}

struct ContentCase {
    const char* name;
    Builder build;
    // Text of the first page's failure; empty when it is drawn and its image written.
    std::string failure;
};

constexpr int64_t kBound = 1 << 20; // the content bound the table runs under

std::vector<ContentCase> ContentCases() {
    const size_t over = kBound + 1;
    const std::string flate = "/Filter /FlateDecode";
    return {
        {"PageContentsWithinBound",
         [=](PdfWriter& pdf, int im) {
             const int contents = pdf.AddStream(flate, DeflatedContent(kBound));
             pdf.AddRawPage("/MediaBox [0 0 10 10] /Resources " + ImageResources(im) +
                            " /Contents " + PdfWriter::Ref(contents));
         },
         ""},
        {"PageContentsOverBound",
         [=](PdfWriter& pdf, int im) {
             const int contents = pdf.AddStream(flate, DeflatedContent(over));
             pdf.AddRawPage("/MediaBox [0 0 10 10] /Resources " + ImageResources(im) +
                            " /Contents " + PdfWriter::Ref(contents));
         },
         "it decodes to more than 1 MiB"},
        {"SecondOfContentsArray",
         [=](PdfWriter& pdf, int im) {
             const int a = pdf.AddStream("", "/Im0 Do");
             const int b = pdf.AddStream(flate, DeflatedContent(over));
             pdf.AddRawPage("/MediaBox [0 0 10 10] /Resources " + ImageResources(im) +
                            " /Contents [" + PdfWriter::Ref(a) + " " + PdfWriter::Ref(b) + "]");
         },
         "it decodes to more than 1 MiB"},
        {"FormInForm",
         [=](PdfWriter& pdf, int im) {
             const int inner = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                                             "/Resources " + ImageResources(im) + " " + flate,
                                             DeflatedContent(over));
             const int outer = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                                             "/Resources << /XObject << /F1 " +
                                                 PdfWriter::Ref(inner) + " >> >>",
                                             "/F1 Do");
             pdf.AddPage("/F0 Do", "<< /XObject << /F0 " + PdfWriter::Ref(outer) + " >> >>");
         },
         "a content stream (object"},
        {"TilingPatternCell",
         [=](PdfWriter& pdf, int im) {
             const int pattern = pdf.AddStream(
                 "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
                 "/Resources " + ImageResources(im) + " " + flate,
                 DeflatedContent(over));
             pdf.AddPage("/Pattern cs /P0 scn 0 0 10 10 re f",
                         "<< /Pattern << /P0 " + PdfWriter::Ref(pattern) + " >> >>");
         },
         "it decodes to more than 1 MiB"},
        {"SoftMaskGroup",
         [=](PdfWriter& pdf, int im) {
             const int group = pdf.AddStream(
                 "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >> " +
                     flate,
                 DeflatedContent(over));
             pdf.AddPage("/G0 gs /Im0 Do",
                         "<< /XObject << /Im0 " + PdfWriter::Ref(im) +
                             " >> /ExtGState << /G0 << /SMask << /S /Luminosity /G " +
                             PdfWriter::Ref(group) + " >> >> >> >>");
         },
         "it decodes to more than 1 MiB"},
        {"AnnotationAppearance",
         [=](PdfWriter& pdf, int im) {
             pdf.AddImagePage({im});
             const int form = pdf.AddStream(
                 "/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + flate, DeflatedContent(over));
             pdf.AddAnnotation(0, "/Subtype /Stamp /Rect [0 0 1 1] /AP << /N << /On " +
                                      PdfWriter::Ref(form) + " >> >>");
         },
         "it decodes to more than 1 MiB"},
        {"Jbig2Contents",
         [](PdfWriter& pdf, int im) {
             // 2000 x 2000 pixels, over the 2^20 of this table: never decoded.
             const int contents = pdf.AddStream("/Filter /JBIG2Decode", Jbig2PageOf(2000, 2000));
             pdf.AddRawPage("/MediaBox [0 0 10 10] /Resources " + ImageResources(im) +
                            " /Contents " + PdfWriter::Ref(contents));
         },
         "its JBIG2 data declares more than 1048576 pixels"},
        {"Jbig2UnderFlate",
         [](PdfWriter& pdf, int im) {
             const int contents = pdf.AddStream("/Filter [/FlateDecode /JBIG2Decode]",
                                                DeflateBytes(Jbig2PageOf(2000, 2000)));
             pdf.AddRawPage("/MediaBox [0 0 10 10] /Resources " + ImageResources(im) +
                            " /Contents " + PdfWriter::Ref(contents));
         },
         "its JBIG2 data declares more than"},
        {"DctContents",
         [](PdfWriter& pdf, int im) {
             const int contents = pdf.AddStream("/Filter /DCTDecode", JpegHeadOf(1000, 1000));
             pdf.AddRawPage("/MediaBox [0 0 10 10] /Resources " + ImageResources(im) +
                            " /Contents " + PdfWriter::Ref(contents));
         },
         "its DCT data declares more than 1 MiB"},
    };
}

class ContentBound : public testing::TestWithParam<ContentCase> {};

TEST_P(ContentBound, RefusesThePageBeforeDecoding) {
    const ContentCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "doc.pdf", TwoPages(c.build)));
    ExportOptions options;
    options.limits.maxContentBytes = kBound;
    options.limits.maxJbig2Pixels = 1 << 20;
    options.announcements = nullptr;
    ExportOutcome outcome;
    const ExportRun run = RunExport(dir / "doc.pdf", dir / "doc", options, outcome);

    EXPECT_EQ(DocumentFailure::None, outcome.failure) << outcome.failureText;
    EXPECT_EQ(2, outcome.pageCount);
    if (c.failure.empty()) {
        EXPECT_TRUE(outcome.failedPages.empty()) << outcome.failedPages[0].reason;
        EXPECT_EQ(2, outcome.WrittenCount());
        return;
    }
    ASSERT_EQ(1u, outcome.failedPages.size()) << run.err;
    EXPECT_EQ(1, outcome.failedPages[0].page);
    const std::string& reason = outcome.failedPages[0].reason;
    EXPECT_EQ(0u, reason.rfind("Page 1: a content stream", 0)) << reason;
    EXPECT_NE(std::string::npos, reason.find(c.failure)) << reason;
    EXPECT_NE(std::string::npos, run.err.find(reason)) << run.err;
    // Nothing of the refused page; the next page is drawn.
    EXPECT_EQ(1, outcome.pagesDrawn);
    EXPECT_EQ(1, outcome.WrittenCount());
    EXPECT_EQ((std::vector<std::string>{"doc-000.ppm", "doc.pdf"}), ListFolder(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Table, ContentBound, testing::ValuesIn(ContentCases()),
                         [](const testing::TestParamInfo<ContentCase>& info) {
                             return std::string(info.param.name);
                         });

// Asks to stop at its calls-th question, and counts them.
class StopAfter : public CExportProgress {
public:
    explicit StopAfter(int calls) : m_nStopAt(calls) {}
    void OnDocumentPages(int) override {}
    void OnPageDone(int) override { ++m_nPagesDone; }
    bool ShouldStop() override { return ++m_nCalls >= m_nStopAt; }
    int m_nStopAt;
    int m_nCalls = 0;
    int m_nPagesDone = 0;
};

// A page whose contents inflate to 64 MiB of zeros (under the default bound): an abort asked
// while they are measured stops the document there, long before they are decoded to their end.
TEST(ContentBound, AbortActsInsideALongDecode) {
    TempDir dir;
    PdfWriter pdf;
    const int contents = pdf.AddStream("/Filter /FlateDecode", DeflatedContent(size_t(64) << 20));
    pdf.AddRawPage("/MediaBox [0 0 10 10] /Contents " + PdfWriter::Ref(contents));
    ASSERT_TRUE(pdf.WriteTo(dir / "zeros.pdf"));
    // The first questions come before the page is drawn; the tenth falls inside the measure.
    StopAfter stop(10);
    ExportOptions options;
    options.announcements = nullptr;
    options.progress = &stop;
    ExportOutcome outcome;
    RunExport(dir / "zeros.pdf", dir / "z", options, outcome);
    EXPECT_EQ(DocumentFailure::Aborted, outcome.failure);
    EXPECT_EQ(0, outcome.pagesDrawn);
    EXPECT_TRUE(outcome.failedPages.empty());
    EXPECT_EQ(0, stop.m_nPagesDone);
    // One question per 64 KiB decoded: the 1024 of the whole stream were not reached.
    EXPECT_EQ(10, stop.m_nCalls);
}

// A page of forms nested nine deep (hours of drawing): a stop asked once its first image is
// written ends it there; the engine's own abort check would not, as each nested form restarts it
// (such a fault leaves this test to the suite's time limit).
TEST(ContentBound, AbortActsInsideNestedForms) {
    TempDir dir;
    WriteNestedFormsPdf(dir / "forms.pdf", 9);
    StopAfter stop(1 << 30);
    ExportOptions options;
    options.announcements = nullptr;
    options.progress = &stop;
    options.onImage = [&stop](const ImageRecord&) { stop.m_nStopAt = 0; };
    ExportOutcome outcome;
    RunExport(dir / "forms.pdf", dir / "f", options, outcome);
    EXPECT_EQ(DocumentFailure::Aborted, outcome.failure);
    EXPECT_EQ(1, outcome.WrittenCount());
    EXPECT_EQ(0, stop.m_nPagesDone);
    EXPECT_EQ((std::vector<std::string>{"f-000.ppm", "forms.pdf"}), ListFolder(dir.path()));
}

// One padded image drawn ten times: each draw is padded again, until the document's padding
// bound refuses the rest.
TEST(PaddingBound, HoldsPerDocument) {
    TempDir dir;
    PdfWriter pdf;
    // 100 x 100 grey pixels over one byte: padded from its first row, 30000 bytes of the file
    // each time it is drawn.
    const int im = pdf.AddImage(100, 100, kGrey8, "x");
    std::string content;
    for (int i = 0; i < 10; ++i)
        content += "/Im0 Do\n";
    pdf.AddPage(content, ImageResources(im));
    ASSERT_TRUE(pdf.WriteTo(dir / "padded.pdf"));
    ExportOptions options;
    options.limits.maxDocumentPaddingBytes = 30000 * 3 + 100; // three draws
    options.announcements = nullptr;
    ExportOutcome outcome;
    RunExport(dir / "padded.pdf", dir / "p", options, outcome);
    EXPECT_EQ(3, outcome.WrittenCount());
    EXPECT_EQ(3, outcome.paddedImages);
    EXPECT_EQ(7, outcome.failedImages);
    EXPECT_EQ(7, outcome.refusedByLimit);
    EXPECT_EQ("the document's padded images would exceed its padding limit",
              outcome.firstFailedReason);
    EXPECT_EQ((std::vector<std::string>{"p-000.ppm", "p-001.ppm", "p-002.ppm", "padded.pdf"}),
              ListFolder(dir.path()));
}

} // namespace
