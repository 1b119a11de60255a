/*
 * Writes two PDF fixtures with PdfWriter and reports a failed write to the running test through
 * EXPECT_TRUE. Objects are added from the inside out, because a page or form names the numbers of
 * the objects it draws.
 */
#include "SimplePdf.h"

#include "FixtureData.h"
#include "PdfWriter.h"

#include <gtest/gtest.h>

void WritePdf(const std::string& path, int pageCount) {
    PdfWriter pdf;
    for (int n = 1; n <= pageCount; ++n)
        pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(1, static_cast<char>(n)))});
    EXPECT_TRUE(pdf.WriteTo(path)) << path;
}

void WriteNestedFormsPdf(const std::string& path, int levels) {
    PdfWriter pdf;
    const char grey[] = "/ColorSpace /DeviceGray /BitsPerComponent 8";
    const int a = pdf.AddImage(1, 1, grey, "\x01");
    const int b = pdf.AddImage(1, 1, grey, "\x02");
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter /FlateDecode";
    int inner = pdf.AddStream(form, DeflateBytes("0 g"));
    std::string calls;
    for (int k = 0; k < 10; ++k)
        calls += "/F Do\n";
    // Each pass wraps the form before it, so the draws multiply by ten: levels 2 gives 10 middle
    // forms and 100 innermost ones.
    for (int level = 0; level < levels; ++level)
        inner = pdf.AddStream(
            form + " /Resources << /XObject << /F " + PdfWriter::Ref(inner) + " >> >>",
            DeflateBytes(calls));
    pdf.AddPage("/A Do /F Do /B Do", "<< /XObject << /A " + PdfWriter::Ref(a) + " /B " +
                                         PdfWriter::Ref(b) + " /F " + PdfWriter::Ref(inner) +
                                         " >> >>");
    EXPECT_TRUE(pdf.WriteTo(path)) << path;
}
