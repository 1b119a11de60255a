// Writes the fuzzer's seed corpus: small documents built with the test fixture writer that reach
// every kind of image the export writes, its filters, colour spaces and drawing paths.
// Usage: folinex_fuzz_seeds FOLDER (created when missing; existing seeds are replaced).
#include "FixtureData.h"
#include "Jbig2Fixtures.h"
#include "PdfWriter.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Dictionary text without the enclosing brackets, so a seed can append further entries, each
// starting with a space. At namespace scope the builders can use these strings without capturing
// them.
const std::string kGrey8 = "/ColorSpace /DeviceGray /BitsPerComponent 8";
const std::string kRgb8 = "/ColorSpace /DeviceRGB /BitsPerComponent 8";

// The name becomes the file's base name in main, so it must be unique: a second seed with the same
// name would overwrite the first. The document is built only when build is called.
struct Seed {
    const char* name;
    std::function<std::string()> build;
};

// Encodes nothing and checks nothing: entries goes in as dictionary text, and data must already be
// in the form that a /Filter in entries undoes.
std::string OneImage(int width, int height, const std::string& entries, const std::string& data) {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(width, height, entries, data)});
    return pdf.Build();
}

std::vector<Seed> Seeds() {
    // 36 bytes: 4 by 3 pixels of 3 components. The lambda that uses them captures a copy, because
    // it runs after this function has returned and a reference would dangle.
    const std::string rgb = PseudoRandomBytes(4 * 3 * 3, 1);
    return {
        {"grey8", [] { return OneImage(2, 2, kGrey8, "\x00\x40\x80\xff"); }},
        {"rgb8", [rgb] { return OneImage(4, 3, kRgb8, rgb); }},
        {"rgb16",
         [] {
             // 2 pixels of 3 components at 2 bytes each make the 12 bytes.
             return OneImage(2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 16",
                             PseudoRandomBytes(12, 2));
         }},
        {"cmyk8",
         [] {
             return OneImage(2, 2, "/ColorSpace /DeviceCMYK /BitsPerComponent 8",
                             PseudoRandomBytes(16, 3));
         }},
        {"bilevel",
         [] {
             return OneImage(9, 2, "/ColorSpace /DeviceGray /BitsPerComponent 1",
                             "\xa5\x80\x5a\x00");
         }},
        {"stencil", [] { return OneImage(8, 2, "/ImageMask true /Decode [1 0]", "\x0f\xf0"); }},
        {"indexed",
         [] {
             return OneImage(3, 1,
                             "/ColorSpace [/Indexed /DeviceRGB 1 <ff000000ff00>] "
                             "/BitsPerComponent 4",
                             "\x01\x00");
         }},
        {"lab",
         [] {
             // Without a /Range, a and b run from -100 to 100. The byte 0x80 (128 of 255) then
             // gives L of about 50.2 and a and b of about 0.4, a nearly neutral grey.
             return OneImage(1, 1,
                             "/ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] >>] "
                             "/BitsPerComponent 8",
                             "\x80\x80\x80");
         }},
        {"decode", [] { return OneImage(2, 1, kGrey8 + " /Decode [1 0]", "\x00\xff"); }},
        {"flate",
         [] {
             return OneImage(2, 2, kGrey8 + " /Filter /FlateDecode",
                             DeflateBytes("\x01\x02\x03\x04"));
         }},
        {"a85flate",
         [] {
             // Filters are listed in decoding order, so the data is built the other way round:
             // deflated first, then put into ASCII85. The six letters are two RGB pixels.
             return OneImage(2, 1, kRgb8 + " /Filter [/ASCII85Decode /FlateDecode]",
                             Ascii85Encode(DeflateBytes("abcdef")));
         }},
        {"predictor",
         [] {
             // Each row starts with a tag byte, here 2 (Up), which adds the row above. The rows 01
             // 02 and 03 04 therefore decode to 1 2 and 1+3, 2+4 = 4 6. /Columns and /Colors must
             // match the image, or the tags would be looked for at the wrong offsets.
             return OneImage(2, 2,
                             kGrey8 + " /Filter /FlateDecode /DecodeParms << /Predictor 12 "
                                      "/Columns 2 /Colors 1 >>",
                             DeflateBytes(std::string("\x02\x01\x02\x02\x03\x04", 6)));
         }},
        {"jpeg_rgb",
         [] {
             return OneImage(4, 3, kRgb8 + " /Filter /DCTDecode",
                             EncodeJpeg(4, 3, 3, PseudoRandomBytes(36, 4)));
         }},
        {"jpeg_grey",
         [] {
             return OneImage(8, 2, kGrey8 + " /Filter /DCTDecode",
                             EncodeJpeg(8, 2, 1, PseudoRandomBytes(16, 5)));
         }},
        {"jpeg_cmyk",
         [] {
             return OneImage(2, 2, "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode",
                             EncodeJpeg(2, 2, 4, PseudoRandomBytes(16, 6)));
         }},
        {"runlength",
         [] {
             // The length byte 0xfd (253) repeats the next byte 257 - 253 = 4 times, which fills
             // the four pixels with 0x7f; 0x80 ends the data.
             return OneImage(4, 1, kGrey8 + " /Filter /RunLengthDecode",
                             std::string("\xfd\x7f\x80", 3));
         }},
        {"ahex", [] { return OneImage(2, 1, kGrey8 + " /Filter /ASCIIHexDecode", "00ff>"); }},
        {"lzw",
         [] {
             // Read as 9-bit codes, the bytes give 256 (clear the table), 45, 258 and 258. The
             // single pixel needs just the first decoded byte, 45.
             return OneImage(1, 1, kGrey8 + " /Filter /LZWDecode",
                             std::string("\x80\x0b\x60\x50\x20", 5));
         }},
        {"ccitt",
         [] {
             // A negative /K selects Group 4 coding. The 24 bits are the code 000000000001 twice,
             // the end-of-block mark, so the data ends before any row is coded. The explicit
             // length is needed because the first byte is zero, where a plain literal would stop.
             return OneImage(8, 1,
                             "/ImageMask true /Filter /CCITTFaxDecode "
                             "/DecodeParms << /K -1 /Columns 8 >>",
                             std::string("\x00\x10\x01", 3));
         }},
        {"smask",
         [] {
             PdfWriter pdf;
             int mask = pdf.AddImage(2, 1, kGrey8, "\x00\xff");
             pdf.AddImagePage(
                 {pdf.AddImage(2, 1, kGrey8 + " /SMask " + PdfWriter::Ref(mask), "\x10\x20")});
             return pdf.Build();
         }},
        {"explicit_mask",
         [] {
             PdfWriter pdf;
             // In an explicit mask a 1 bit hides and a 0 bit paints. Each of the two image pixels
             // spans four mask samples, so 0xf0 hides the left pixel and shows the right one.
             int mask = pdf.AddImage(8, 1, "/ImageMask true", "\xf0");
             pdf.AddImagePage(
                 {pdf.AddImage(2, 1, kGrey8 + " /Mask " + PdfWriter::Ref(mask), "\x10\x20")});
             return pdf.Build();
         }},
        {"matte_resampled_and_colour_key",
         [] {
             PdfWriter pdf;
             // Rows are padded to whole bytes: three 4-bit samples take two bytes, so the rows
             // hold 1 2 3 and 4 5 6, each followed by a spare 0. /Decode [1 0] inverts them,
             // turning 1 into 14 of 15. The mask is 3 by 2 and its image 2 by 1, so the two grids
             // do not line up.
             int mask = pdf.AddImage(3, 2,
                                     "/ColorSpace /DeviceGray /BitsPerComponent 4 "
                                     "/Matte [0 0 0] /Decode [1 0]",
                                     "\x12\x30\x45\x60");
             // The second image is masked by colour: a pixel is hidden when every component is
             // within its range. Red 0x10 is 16, still inside 0 to 16, so the first pixel is
             // hidden; red 0x40 is 64, so the second is painted.
             pdf.AddImagePage({pdf.AddImage(2, 1, kRgb8 + " /SMask " + PdfWriter::Ref(mask),
                                            "\x10\x20\x30\x40\x50\x60"),
                               pdf.AddImage(2, 1, kRgb8 + " /Mask [0 16 0 255 0 255]",
                                            "\x10\x20\x30\x40\x50\x60")});
             return pdf.Build();
         }},
        {"inline",
         [] {
             PdfWriter pdf;
             // Q restores the matrix before the second image, so the first covers 10 by 10 units
             // and the stencil a single unit. The stencil gives no /BPC, since a mask has one bit
             // a sample.
             pdf.AddPage("q 10 0 0 10 0 0 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\x02\x03\x04 EI "
                         "Q BI /W 8 /H 1 /IM true ID \xaa EI");
             return pdf.Build();
         }},
        {"form_and_annotation",
         [] {
             PdfWriter pdf;
             // Objects are added from the inside out, because the text of each outer one needs the
             // number of the one it refers to. The same image is reached twice, through the form
             // and through the annotation's appearance, each naming it in its own resources.
             int im = pdf.AddImage(1, 1, kGrey8, "\x7f");
             int form = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                                      "/Resources << /XObject << /Im0 " +
                                          PdfWriter::Ref(im) + " >> >>",
                                      "/Im0 Do");
             pdf.AddPage("/F0 Do", "<< /XObject << /F0 " + PdfWriter::Ref(form) + " >> >>");
             pdf.AddAppearanceAnnotation(0, "/Im0 Do",
                                         "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>");
             return pdf.Build();
         }},
        {"pattern_and_text",
         [] {
             PdfWriter pdf;
             int font = pdf.AddObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
             int im = pdf.AddImage(1, 1, kGrey8, "\x33");
             int pattern = pdf.AddStream(
                 "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                 "/Resources << /XObject << /Im0 " +
                     PdfWriter::Ref(im) + " >> >>",
                 "10 0 0 10 0 0 cm /Im0 Do");
             // The page's own content draws no image: it is reached only by filling with the
             // pattern. The 20 by 20 rectangle spans four of the 10 by 10 cells.
             pdf.AddPage("BT /F1 12 Tf 10 10 Td (Hi) Tj ET /Pattern cs /P0 scn 0 0 20 20 re f",
                         "<< /Font << /F1 " + PdfWriter::Ref(font) + " >> /Pattern << /P0 " +
                             PdfWriter::Ref(pattern) + " >> >>");
             return pdf.Build();
         }},
        {"two_pages",
         [] {
             PdfWriter pdf;
             pdf.AddImagePage({pdf.AddImage(1, 1, kGrey8, "\x01")});
             // A braced list is evaluated from left to right, so the image holding 0x02 is added
             // before the one holding 0x03.
             pdf.AddImagePage(
                 {pdf.AddImage(1, 1, kGrey8, "\x02"), pdf.AddImage(1, 1, kGrey8, "\x03")});
             return pdf.Build();
         }},
        {"no_xref",
         [] {
             std::string bytes = OneImage(2, 1, kGrey8, "\x01\x02");
             // Cuts at the first "xref" that ends a line and drops all that follows. This relies
             // on the writer's output containing that text: if find came back with npos, substr
             // would keep the whole document.
             return bytes.substr(0, bytes.find("xref\n"));
         }},
        {"jbig2_globals",
         [] {
             // A halftone region the engine reports an error on, so that the second decoder
             // runs, with its pattern dictionary in JBIG2Globals.
             const std::vector<std::string> segments =
                 Jbig2Segments(Jbig2FixtureData(kJbig2Halftone));
             PdfWriter pdf;
             // Segment 1 moves to the globals stream while 0 and 2 stay in the image's own data.
             // at() throws if the fixture splits into fewer than three segments, instead of
             // reading past the end.
             const int globals = pdf.AddStream("", segments.at(1));
             pdf.AddImagePage(
                 {pdf.AddImage(399, 400,
                               "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode "
                               "/DecodeParms << /JBIG2Globals " +
                                   PdfWriter::Ref(globals) + " >>",
                               segments.at(0) + segments.at(2))});
             return pdf.Build();
         }},
        {"jbig2_mask",
         [] {
             return OneImage(399, 400, "/ImageMask true /Filter /JBIG2Decode",
                             Jbig2FixtureData(kJbig2Refinement));
         }},
        {"encrypted",
         [] {
             PdfWriter pdf;
             pdf.AddImagePage({pdf.AddImage(1, 1, kGrey8, "\x01")});
             pdf.RequirePassword();
             return pdf.Build();
         }},
    };
}

} // namespace

// Returns 2 for wrong usage, 1 as soon as a seed cannot be written, and 0 when the whole set is on
// disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    // An existing folder is no error. A real failure is not reported here but shows up below, when
    // the first seed cannot be opened.
    std::filesystem::create_directories(argv[1], ec);
    for (const Seed& seed : Seeds()) {
        const std::string path = std::string(argv[1]) + "/" + seed.name + ".pdf";
        const std::string bytes = seed.build();
        // Mode "wb" empties an existing seed first, so no tail of a longer old file remains, and
        // writes the bytes unchanged.
        FILE* pFile = std::fopen(path.c_str(), "wb");
        // The null test must come first, so that fwrite never gets a null file. With an element
        // size of 1, fwrite returns a byte count, which exposes a partial write.
        if (!pFile || std::fwrite(bytes.data(), 1, bytes.size(), pFile) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            // Seeds written before the failure stay in the folder.
            return 1;
        }
        std::fclose(pFile);
    }
    return 0;
}
