/*
 * Builds PDF files in memory that are small but costly to process. Some hold a stream of zeros
 * that deflate shrinks about a thousandfold; others refer to one shared object several times on
 * each level, so the work multiplies while the file grows by one object per level. PdfWriter
 * returns object numbers that Ref turns into references, so objects are mostly added innermost
 * first.
 */
#include "BombFixtures.h"

#include "PdfWriter.h"

#include <vector>
#include <zlib.h>

namespace bombs {

namespace {
const char kImageEntries[] = "/ColorSpace /DeviceRGB /BitsPerComponent 8";
// The samples of a 2 by 2 image: 4 pixels of 3 components, one byte each.
const std::string kPixels(12, '\x40');

// A page drawing image as /Im0 with content before it, and the resources' other entries.
void AddImagePage(PdfWriter& pdf, int image, const std::string& content,
                  const std::string& resources) {
    pdf.AddPage(content + " q 10 0 0 10 0 0 cm /Im0 Do Q",
                "<< /XObject << /Im0 " + PdfWriter::Ref(image) + " >> " + resources + " >>");
}
} // namespace

std::string DeflatedZeros(uint64_t count) {
    z_stream z{};
    deflateInit(&z, 9);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    std::string chunk(1 << 16, '\0');
    for (uint64_t left = count;;) {
        const uint64_t take = left < zeros.size() ? left : zeros.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(take);
        left -= take;
        // Z_FINISH goes with the last block only. For 1.5 MiB the first pass takes 1 MiB without
        // it and the second takes 0.5 MiB with it; a count of 0 finishes at once with a valid
        // empty stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result;
        // A completely filled chunk may mean that more output is waiting, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
            z.avail_out = static_cast<uInt>(chunk.size());
            result = deflate(&z, flush);
            out.append(chunk.data(), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
        if (result == Z_STREAM_END)
            break;
    }
    deflateEnd(&z);
    return out;
}

std::string OversizedIccProfile(uint64_t profileBytes) {
    PdfWriter pdf;
    // /N 3 has to agree with /DeviceRGB and the three-byte pixels. The alternate space lets a
    // reader that turns the profile down still show the image.
    const int profile = pdf.AddStream("/N 3 /Alternate /DeviceRGB /Filter /FlateDecode",
                                      DeflatedZeros(profileBytes));
    const int image = pdf.AddImage(
        2, 2, "/ColorSpace [/ICCBased " + PdfWriter::Ref(profile) + "] /BitsPerComponent 8",
        kPixels);
    pdf.AddImagePage({image});
    return pdf.Build();
}

std::string FreeTextWithoutAppearance(int textBytes) {
    PdfWriter pdf;
    pdf.AddPage("");
    std::string text;
    while (static_cast<int>(text.size()) < textBytes)
        text += "word ";
    // With no /AP entry, a reader has to lay the text out itself from /DA. The text is cut to the
    // exact length: 12 gives "word word wo".
    pdf.AddAnnotation(0,
                      "/Subtype /FreeText /Rect [0 0 612 792] /DA (/Helv 12 Tf 0 g) /Contents (" +
                          text.substr(0, static_cast<size_t>(textBytes)) + ")");
    return pdf.Build();
}

std::string OversizedFontProgram(uint64_t fontBytes) {
    PdfWriter pdf;
    // The stated lengths add up to 200 bytes whatever fontBytes is, so they say nothing about the
    // expanded size.
    const int program = pdf.AddStream("/Length1 100 /Length2 100 /Length3 0 /Filter /FlateDecode",
                                      DeflatedZeros(fontBytes));
    const int descriptor = pdf.AddObject(
        "<< /Type /FontDescriptor /FontName /Bomb /Flags 32 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80 /FontFile " +
        PdfWriter::Ref(program) + " >>");
    const int font = pdf.AddObject("<< /Type /Font /Subtype /Type1 /BaseFont /Bomb "
                                   "/FirstChar 32 /LastChar 126 /FontDescriptor " +
                                   PdfWriter::Ref(descriptor) + " >>");
    // The text comes before the image, so a reader working through the page meets the font first.
    AddImagePage(pdf, pdf.AddImage(2, 2, kImageEntries, kPixels), "BT /F1 12 Tf (text) Tj ET",
                 "/Font << /F1 " + PdfWriter::Ref(font) + " >>");
    return pdf.Build();
}

std::string OversizedToUnicode(uint64_t cmapBytes) {
    PdfWriter pdf;
    const int cmap = pdf.AddStream("/Filter /FlateDecode", DeflatedZeros(cmapBytes));
    // Helvetica is a standard font and needs no embedded program, which leaves the character map
    // as the only large part.
    const int font =
        pdf.AddObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                      PdfWriter::Ref(cmap) + " >>");
    AddImagePage(pdf, pdf.AddImage(2, 2, kImageEntries, kPixels), "BT /F1 12 Tf (text) Tj ET",
                 "/Font << /F1 " + PdfWriter::Ref(font) + " >>");
    return pdf.Build();
}

std::string FormFanOut(int fanOut, int depth, bool bImage, bool bMarkRuns) {
    PdfWriter pdf;
    // fx is not a PDF operator. It stands once in each form's content, so every run of a form
    // meets it once.
    const std::string mark = bMarkRuns ? "fx " : "";
    const int image = bImage ? pdf.AddImage(2, 2, kImageEntries, kPixels) : 0;
    // The innermost form draws the image (or a path); each one above draws the one below.
    int below = pdf.AddStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << " +
            (bImage ? "/XObject << /Im0 " + PdfWriter::Ref(image) + " >> " : std::string()) + ">>",
        mark + (bImage ? "/Im0 Do" : "0 0 1 1 re f"));
    std::string draws = mark;
    for (int i = 0; i < fanOut; ++i)
        draws += "/F Do ";
    // Each level multiplies the runs: with fanOut 10 and depth 3, four forms lead to 1000 runs of
    // the innermost one and 1111 runs in all.
    for (int level = 0; level < depth; ++level)
        below = pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << "
                              "/XObject << /F " +
                                  PdfWriter::Ref(below) + " >> >>",
                              draws);
    pdf.AddPage("/F Do", "<< /XObject << /F " + PdfWriter::Ref(below) + " >> >>");
    return pdf.Build();
}

std::string PatternFanOut(int fanOut, int depth, bool bMarkRuns) {
    PdfWriter pdf;
    const std::string mark = bMarkRuns ? "fx " : "";
    const std::string tiling = "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                               "/BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << ";
    const int image = pdf.AddImage(2, 2, kImageEntries, kPixels);
    int below = pdf.AddStream(tiling + "/XObject << /Im0 " + PdfWriter::Ref(image) + " >> >>",
                              mark + "/Im0 Do");
    std::string fills = mark;
    // Each fill covers a 1 by 1 square, exactly one cell of the pattern below, so the growth comes
    // from the nesting and not from the tiling.
    for (int i = 0; i < fanOut; ++i)
        fills += "/Pattern cs /P scn 0 0 1 1 re f ";
    for (int level = 0; level < depth; ++level)
        below = pdf.AddStream(tiling + "/Pattern << /P " + PdfWriter::Ref(below) + " >> >>", fills);
    pdf.AddPage("/Pattern cs /P scn 0 0 612 792 re f",
                "<< /Pattern << /P " + PdfWriter::Ref(below) + " >> >>");
    return pdf.Build();
}

std::string FieldTreeFanOut(int depth) {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(2, 2, kImageEntries, kPixels)});
    // Field k lists field k + 1 twice, which names k as its parent; the last is a text field and
    // its widget, on the page.
    std::vector<int> fields;
    // Parents and children refer to each other, so all numbers are reserved before any object is
    // written. With depth 20, 21 fields give 2^20 = 1048576 paths to the leaf. The depth must be
    // at least 1, because the leaf names fields[depth - 1] as its parent.
    for (int level = 0; level <= depth; ++level)
        fields.push_back(pdf.Reserve());
    for (int level = 0; level < depth; ++level)
        pdf.SetObject(
            fields[level],
            "<< /T (f" + std::to_string(level) + ") /Kids [" + PdfWriter::Ref(fields[level + 1]) +
                " " + PdfWriter::Ref(fields[level + 1]) + "]" +
                (level > 0 ? " /Parent " + PdfWriter::Ref(fields[level - 1]) : "") + " >>");
    pdf.SetObject(fields[depth], "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /FT /Tx "
                                 "/T (leaf) /V (x) /P " +
                                     PdfWriter::Ref(pdf.PageObject(0)) + " /Parent " +
                                     PdfWriter::Ref(fields[depth - 1]) + " >>");
    pdf.SetCatalogExtra("/AcroForm << /Fields [" + PdfWriter::Ref(fields[0]) + "] >>");
    return pdf.Build();
}

std::string HugeObjectNumber(int objectNumber) {
    // Written by hand, with one empty object and no cross-reference table or trailer, so a reader
    // has to find the object by scanning. Its number is then the only hint of how many objects
    // there might be.
    return "%PDF-1.4\n" + std::to_string(objectNumber) + " 0 obj\n<<>>\nendobj\n";
}

} // namespace bombs
