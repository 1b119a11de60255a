// Writes the hostile benchmark documents into a folder (the same bytes on every run):
//   many-images.pdf   one page that draws an 8x1 stencil mask 100000 times
//   many-pages.pdf    10000 pages without images
//   huge-rgb.pdf      a 60000 x 60000 RGB image declared over three bytes of data
//   huge-mask.pdf     a 60000 x 60000 stencil mask declared over three bytes of data
//   padding-grey.pdf  a 65535 x 65535 grey image declared over one byte of data
//   long-row.pdf      a 1000000000 x 1 grey image declared over one byte of data
// Usage: folinex-bench-hostile-gen FOLDER
#include "PdfWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
bool Write(const std::string& folder, const char* name, const PdfWriter& pdf) {
    if (pdf.WriteTo(folder + "/" + name))
        return true;
    std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);

    PdfWriter manyImages;
    const int mask = manyImages.AddImage(8, 1, "/ImageMask true", "\x5a");
    std::string content;
    for (int i = 0; i < 100000; ++i)
        content += "/Im0 Do\n";
    manyImages.AddPage(content, "<< /XObject << /Im0 " + PdfWriter::Ref(mask) + " >> >>");

    PdfWriter manyPages;
    for (int i = 0; i < 10000; ++i)
        manyPages.AddPage("0 0 1 1 re f");

    PdfWriter hugeRgb;
    hugeRgb.AddImagePage(
        {hugeRgb.AddImage(60000, 60000, "/ColorSpace /DeviceRGB /BitsPerComponent 8", "abc")});
    PdfWriter hugeMask;
    hugeMask.AddImagePage({hugeMask.AddImage(60000, 60000, "/ImageMask true", "abc")});

    PdfWriter paddingGrey;
    paddingGrey.AddImagePage(
        {paddingGrey.AddImage(65535, 65535, "/ColorSpace /DeviceGray /BitsPerComponent 8", "x")});
    PdfWriter longRow;
    longRow.AddImagePage(
        {longRow.AddImage(1000000000, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", "x")});

    return Write(folder, "padding-grey.pdf", paddingGrey) && Write(folder, "long-row.pdf", longRow) &&
           Write(folder, "many-images.pdf", manyImages) &&
                   Write(folder, "many-pages.pdf", manyPages) &&
                   Write(folder, "huge-rgb.pdf", hugeRgb) &&
                   Write(folder, "huge-mask.pdf", hugeMask)
               ? 0
               : 1;
}
