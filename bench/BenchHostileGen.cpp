// Writes the hostile benchmark documents into a folder (the same bytes on every run):
//   many-images.pdf   one page that draws an 8x1 stencil mask 100000 times
//   many-pages.pdf    10000 pages without images
//   huge-rgb.pdf      a 60000 x 60000 RGB image declared over three bytes of data
//   huge-mask.pdf     a 60000 x 60000 stencil mask declared over three bytes of data
//   padding-grey.pdf  a 65535 x 65535 grey image declared over one byte of data
//   long-row.pdf      a 1000000000 x 1 grey image declared over one byte of data
//   jbig2-contents.pdf page contents of JBIG2 data declaring three 100000 x 100000 pages
//                     (1.25 GB of bitmap each)
//   zero-contents.pdf page contents inflating to 4 GiB of zero bytes
//   padded-ten.pdf    a 9000 x 9000 RGB image over three bytes of data, drawn ten times
//   inline-million.pdf one page drawing a million 1 x 1 inline images
// Usage: folinex-bench-hostile-gen FOLDER
#include "BombFixtures.h"
#include "PdfWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <zlib.h>

namespace {
bool Write(const std::string& folder, const char* name, const PdfWriter& pdf) {
    if (pdf.WriteTo(folder + "/" + name))
        return true;
    std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
    return false;
}
std::string Deflated(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
    out.resize(size);
    return out;
}

// An embedded JBIG2 page information segment numbered number: width x height pixels.
std::string Jbig2Page(uint32_t number, uint32_t width, uint32_t height) {
    std::string data;
    for (uint32_t value : {number})
        for (int shift = 24; shift >= 0; shift -= 8)
            data += static_cast<char>(value >> shift & 0xFF);
    data += std::string("\x30\x00\x01\x00\x00\x00\x13", 7);
    for (uint32_t value : {width, height, 0u, 0u})
        for (int shift = 24; shift >= 0; shift -= 8)
            data += static_cast<char>(value >> shift & 0xFF);
    return data + std::string("\x00\x00\x00", 3);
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

    PdfWriter jbig2Contents;
    const int jbig2 = jbig2Contents.AddStream(
        "/Filter /JBIG2Decode", Jbig2Page(0, 100000, 100000) + Jbig2Page(1, 100000, 100000) +
                                    Jbig2Page(2, 100000, 100000));
    jbig2Contents.AddRawPage("/MediaBox [0 0 612 792] /Contents " + PdfWriter::Ref(jbig2));

    PdfWriter zeroContents;
    const int zeros =
        zeroContents.AddStream("/Filter /FlateDecode", bombs::DeflatedZeros(uint64_t(4) << 30));
    zeroContents.AddRawPage("/MediaBox [0 0 612 792] /Contents " + PdfWriter::Ref(zeros));

    PdfWriter paddedTen;
    const int padded =
        paddedTen.AddImage(9000, 9000, "/ColorSpace /DeviceRGB /BitsPerComponent 8", "abc");
    std::string tenDraws;
    for (int i = 0; i < 10; ++i)
        tenDraws += "/Im0 Do\n";
    paddedTen.AddPage(tenDraws, "<< /XObject << /Im0 " + PdfWriter::Ref(padded) + " >> >>");

    PdfWriter inlineMillion;
    std::string inlines;
    for (int i = 0; i < 1000000; ++i)
        inlines += "BI /W 1 /H 1 /CS /G /BPC 8 ID x EI\n";
    const int inlineContents = inlineMillion.AddStream("/Filter /FlateDecode", Deflated(inlines));
    inlineMillion.AddRawPage("/MediaBox [0 0 612 792] /Contents " +
                             PdfWriter::Ref(inlineContents));

    if (!Write(folder, "jbig2-contents.pdf", jbig2Contents) ||
        !Write(folder, "zero-contents.pdf", zeroContents) ||
        !Write(folder, "padded-ten.pdf", paddedTen) ||
        !Write(folder, "inline-million.pdf", inlineMillion))
        return 1;
    return Write(folder, "padding-grey.pdf", paddingGrey) && Write(folder, "long-row.pdf", longRow) &&
           Write(folder, "many-images.pdf", manyImages) &&
                   Write(folder, "many-pages.pdf", manyPages) &&
                   Write(folder, "huge-rgb.pdf", hugeRgb) &&
                   Write(folder, "huge-mask.pdf", hugeMask)
               ? 0
               : 1;
}
