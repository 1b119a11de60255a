/*
 * Builds a PDF with one 1x1 DeviceGray image per page and checks the write with a non-fatal
 * expectation.
 */
#include "SimplePdf.h"

#include "PdfWriter.h"

#include <gtest/gtest.h>

void WritePdf(const std::string& path, int pageCount) {
    PdfWriter pdf;
    for (int n = 1; n <= pageCount; ++n)
        pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(1, static_cast<char>(n)))});
    EXPECT_TRUE(pdf.WriteTo(path)) << path;
}
