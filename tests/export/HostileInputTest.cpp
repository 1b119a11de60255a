// Hostile and damaged inputs: each is exported beside the files of another document, and must end
// without a crash, within the test's time-out, with no file outside the output folder, no file of
// the other document touched, the expected result and files, and an engine that still exports
// the next document.
#include "ExportRun.h"
#include "FixtureData.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

// Runs a table of damaged or extreme PDFs, one test per row, then a folder of saved inputs. The
// helpers write each document as bytes, either through PdfWriter or, for object graphs such as
// loops, from raw object bodies. Cases() pairs a function that creates the input with the expected
// status, file list and error text, and FailsSafely reads one row. That test depends on its order:
// a good document is exported and recorded first, the row's input second, and another good one
// last, so that damage to files or to the engine's state shows up as a difference.
const std::string kGrey8 = "/ColorSpace /DeviceGray /BitsPerComponent 8";
const std::string kRgb8 = "/ColorSpace /DeviceRGB /BitsPerComponent 8";

// The sizes are pasted into the dictionary as text and not checked against the data, so a row can
// claim a width of 0, a height of -3 or billions of pixels over a few bytes.
std::string OneImage(const std::string& width, const std::string& height,
                     const std::string& entries, const std::string& data) {
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddStream("/Type /XObject /Subtype /Image /Width " + width + " /Height " +
                                        height + " " + entries,
                                    data)});
    return pdf.Build();
}

std::string OneImage(int width, int height, const std::string& entries, const std::string& data) {
    return OneImage(std::to_string(width), std::to_string(height), entries, data);
}

// A well-formed document whose one page draws a 2x1 grey image and a 2x1 RGB image.
std::string GoodDocument() {
    PdfWriter pdf;
    // The data fits the sizes exactly: two bytes for 2 grey pixels, six for 2 RGB pixels.
    // FailsSafely relies on the two images, as it expects two files and compares the one numbered
    // 001.
    pdf.AddImagePage({pdf.AddImage(2, 1, kGrey8, "\x10\x20"), pdf.AddImage(2, 1, kRgb8, "abcdef")});
    return pdf.Build();
}

// Every file below folder (recursively), as a path relative to it, with its content (or only its
// size, for files over a megabyte).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // A map keeps the names sorted, so two snapshots compare with == whatever order the folder is
    // walked in.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_directory())
            continue;
        // Cuts off the folder and the separator after it, so the folder must be given without a
        // trailing slash.
        const std::string name = entry.path().string().substr(folder.size() + 1);
        const auto size = entry.file_size();
        // Files over 1 MiB compare by length alone, which keeps large exports out of memory and
        // out of failure messages.
        files[name] =
            size > (1u << 20) ? "size " + std::to_string(size) : ReadFile(entry.path().string());
    }
    return files;
}

// The names of a document's files, short enough for a failure message: all of them when there
// are up to four, else the count with the first and the last.
std::string Summarize(const std::vector<std::string>& names) {
    std::string text;
    // 1000 names become "1000 files, doc-000.ppm .. doc-999.ppm". The names must already be in
    // number order for the first and last to mean anything. An empty list falls through to the
    // loop and gives an empty string, the value rows use for "no files".
    if (names.size() > 4)
        return std::to_string(names.size()) + " files, " + names.front() + " .. " + names.back();
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// A document of the given object bodies (object n at n - 1; object 1 the catalog) with a correct
// cross-reference table, for structures the fixture writer does not build.
std::string RawDocument(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the position of the object's first byte;
        // object 1 lands at 9, right after the header line.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list; /Size in the trailer counts it too.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes, hence the ten-digit offset and the
        // space before the line feed. The buffer would hold even a 20-digit offset: 20 + 10
        // characters and the terminator make 31.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    return out + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// Object bodies for RawDocument: a stream, and a page under parent with the given resources and
// content stream.
std::string Stream(const std::string& entries, const std::string& data) {
    // /Length counts the data alone; the line feed before endstream is not part of it.
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}
// parent and contents are object numbers, that is, positions in RawDocument's list plus one.
// Inserting an object into a list shifts every number after it, and the references must follow.
std::string Page(int parent, const std::string& resources, int contents) {
    return "<< /Type /Page /Parent " + std::to_string(parent) +
           " 0 R /MediaBox [0 0 10 10] /Resources " + resources + " /Contents " +
           std::to_string(contents) + " 0 R >>";
}

// Rows fill this in by position, so the order of the fields matters. imageLimit stays last with a
// default, which lets rows leave it out.
struct HostileCase {
    const char* name;   // test name
    const char* reason; // what is hostile about it
    // Creates the hostile input at path (a file, or for one case a folder).
    std::function<void(const std::string& path)> make;
    int result;        // ExportDocumentImages's result
    std::string files; // Summarize() of the document's files, in number order
    // Text that standard error must hold (the engine's or the device's report), may be empty.
    const char* err;
    // Further checks on the document's files (path of the root given), may be empty.
    std::function<void(const std::string& root)> check;
    // The device's image limit for this row (0: the default).
    int imageLimit = 0;
};

// ASSERT_TRUE leaves only this function when it fails; the failure is recorded, but the caller
// carries on.
void WriteBytes(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteFile(path, bytes));
}

// Wraps a builder so that the bytes are made when the row's test runs, not when the table is
// built. Large inputs therefore cost nothing until their own test needs them.
std::function<void(const std::string&)> Bytes(std::function<std::string()> build) {
    return [build](const std::string& path) { WriteBytes(path, build()); };
}

// The status and the files are independent: a row may expect 1 and still list files, when images
// were rescued from a damaged document, or expect 0 together with error text, when the engine
// repaired the damage. An image that cannot be written still uses up its number.
std::vector<HostileCase> Cases() {
    return {
        {"EmptyFile",
         "a file of no bytes",
         Bytes([] { return std::string(); }),
         1,
         "",
         "Error",
         {}},
        {"TextFile",
         "a text file named .pdf",
         Bytes([] { return std::string("Dear all,\nthe minutes are attached.\n"); }),
         1,
         "",
         "Error",
         {}},
        {"FolderNamedPdf",
         "a folder named like a PDF, with a PDF inside",
         [](const std::string& path) {
             // The path itself becomes a folder. The empty file list proves that the PDF inside is
             // not exported in its place.
             ASSERT_TRUE(std::filesystem::create_directory(path));
             WriteBytes(path + "/inner.pdf", GoodDocument());
         },
         1,
         "",
         "",
         {}},
        {"CutInHalf",
         "a two-page document cut in the middle of the second page's image: no trailer is left, "
         "the pages are lost, and both images are rescued (the second padded)",
         Bytes([] {
             PdfWriter pdf;
             pdf.AddImagePage({pdf.AddImage(2, 1, kGrey8, "\x10\x20")});
             // 40 x 40 grey pixels need 1600 bytes, the bulk of this small document, so half the
             // file's length falls inside them. The first page's image stays whole in front of the
             // cut.
             pdf.AddImagePage({pdf.AddImage(40, 40, kGrey8, PseudoRandomBytes(1600, 7))});
             const std::string bytes = pdf.Build();
             return bytes.substr(0, bytes.size() / 2);
         }),
         1,
         "doc-000.ppm doc-001.ppm",
         "Couldn't find trailer dictionary",
         {}},
        {"BrokenXref",
         "every cross-reference offset is wrong; the engine rebuilds the table",
         Bytes([] {
             std::string bytes = GoodDocument();
             // Matches the entries of objects in use, and at - 1 is the last digit of the
             // ten-digit offset: 0000000015 would become 0000000017. Only a digit is replaced, so
             // the file keeps its length and the table its layout.
             for (size_t at = bytes.find(" 00000 n"); at != std::string::npos;
                  at = bytes.find(" 00000 n", at + 1))
                 bytes[at - 1] = '7';
             return bytes;
         }),
         0,
         "doc-000.ppm doc-001.ppm",
         "Error",
         {}},
        {"PageTreeLoop",
         "a page tree node lists itself and its parent among its kids",
         Bytes([] {
             // Object 4, the only page, is reached twice: through node 3, whose links to itself
             // and to node 2 are refused as loops, and directly from node 2. One image thus gives
             // two files.
             return RawDocument({
                 "<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
                 "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R 4 0 R] /Count 2 >>",
                 Page(2, "<< /XObject << /Im0 5 0 R >> >>", 6),
                 Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 " + kGrey8, "\x05"),
                 Stream("", "/Im0 Do"),
             });
         }),
         1,
         "doc-000.ppm doc-001.ppm",
         "Loop in Pages tree",
         {}},
        {"FormDrawsItself",
         "a form XObject draws an image and then itself",
         Bytes([] {
             // Object 4 is the form and lists itself among its own resources. The image is drawn
             // before the form calls itself, so a single file shows that the inner call was not
             // followed.
             return RawDocument({
                 "<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 Page(2, "<< /XObject << /F0 4 0 R >> >>", 6),
                 Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                        "/Resources << /XObject << /F0 4 0 R /Im0 5 0 R >> >>",
                        "/Im0 Do /F0 Do"),
                 Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 " + kGrey8, "\x05"),
                 Stream("", "/F0 Do"),
             });
         }),
         0,
         "doc-000.ppm",
         "",
         {}},
        {"TilingPatternTinyStep",
         "a tiling pattern of step 0.01 over the page, its cell drawing an image: the cell is "
         "drawn once per fill, not for each of its five billion tiles",
         Bytes([] {
             // The fill covers 612 / 0.01 = 61200 by 792 / 0.01 = 79200 steps, about 4.8 billion
             // tiles. Drawing the cell for each would run into the time-out.
             return RawDocument({
                 "<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 Page(2, "<< /Pattern << /P0 4 0 R >> >>", 6),
                 Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.01 0.01] "
                        "/XStep 0.01 /YStep 0.01 /Resources << /XObject << /Im0 5 0 R >> >>",
                        "/Im0 Do"),
                 Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 " + kGrey8, "\x05"),
                 Stream("", "/Pattern cs /P0 scn 0 0 612 792 re f"),
             });
         }),
         0,
         "doc-000.ppm",
         "",
         {}},
        {"FormsDrawingFormsTwice",
         "forty forms, each drawing the next one twice, the last an image: 2^40 images stop at "
         "the device's limit (lowered to 1000 here)",
         Bytes([] {
             std::vector<std::string> objects{
                 "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 Page(2, "<< /XObject << /F 5 0 R >> >>", 4), Stream("", "/F Do")};
             const int levels = 40;
             for (int k = 0; k < levels; ++k) {
                 // Four objects come before the forms, so form k is object 5 + k and the one it
                 // draws is 6 + k. The last form, k = 39, is object 44 and refers to object 45,
                 // the image appended after the loop.
                 const int next = 6 + k;
                 objects.push_back(Stream(
                     "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << " +
                         std::string(k + 1 < levels ? "/F " : "/Im0 ") + std::to_string(next) +
                         " 0 R >> >>",
                     k + 1 < levels ? "/F Do /F Do" : "/Im0 Do"));
             }
             objects.push_back(
                 Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 " + kGrey8, "\x05"));
             return RawDocument(objects);
         }),
         1,
         "1000 files, doc-000.ppm .. doc-999.ppm",
         "More than 1000 images",
         {},
         1000},
        {"DeepNesting",
         "content and resources nested a hundred thousand levels deep",
         Bytes([] {
             PdfWriter pdf;
             // None of the brackets is closed, neither in the content nor in the resources. The
             // image is on a second page, so its file shows that the export got past the damaged
             // one.
             pdf.AddPage(std::string(100000, '[') + " Do",
                         "<< /XObject " + std::string(100000, '[') + " >>");
             pdf.AddImagePage({pdf.AddImage(1, 1, kGrey8, "\x01")});
             return pdf.Build();
         }),
         1, // the engine reported the damage on the page
         "doc-000.ppm",
         "",
         {}},
        {"WrongStreamLength",
         "an image stream claims a length far beyond the end of the file",
         Bytes([] {
             PdfWriter pdf;
             // The length is passed as text and is too large for 32 bits as well. The two bytes
             // really there are all that a 2 x 1 grey image needs, so the image can still be
             // exported.
             pdf.AddImagePage({pdf.AddStreamWithLength(
                 "/Type /XObject /Subtype /Image /Width 2 /Height 1 " + kGrey8, "99999999999",
                 "\x01\x02")});
             return pdf.Build();
         }),
         1, // the engine reported the damage on the page
         "doc-000.ppm",
         "",
         {}},
        {"AreaOverflows32Bits",
         "65536 x 65536 pixels from three bytes, then a small image",
         Bytes([] {
             PdfWriter pdf;
             // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and would pass for an empty
             // image. The failed image keeps number 000, so the small one after it is written as
             // 001.
             pdf.AddImagePage(
                 {pdf.AddImage(65536, 65536, kRgb8, "abc"), pdf.AddImage(1, 1, kRgb8, "abc")});
             return pdf.Build();
         }),
         1,
         "doc-001.ppm",
         "Couldn't write image file",
         {}},
        {"MaskAreaOverflows32Bits",
         "a stencil mask of 2^31 - 1 x 3 pixels",
         Bytes([] { return OneImage(2147483647, 3, "/ImageMask true", "abc"); }),
         1,
         "",
         "Couldn't write image file",
         {}},
        {"WideImageShortData", "60000 x 50 RGB pixels from three bytes: padded row by row",
         Bytes([] { return OneImage(60000, 50, kRgb8, "abc"); }), 0, "doc-000.ppm", "",
         [](const std::string& root) {
             // The 16 bytes of header and 60000 x 50 x 3 = 9000000 bytes of pixels make 9000016,
             // so the file has its full size although only three bytes of data were given.
             const std::string header = "P6\n60000 50\n255\n";
             EXPECT_EQ(header.size() + 60000u * 50 * 3,
                       std::filesystem::file_size(root + "-000.ppm"));
         }},
        {"RowOverflows32Bits",
         "a row of a billion RGB pixels, too long for the pixel reader",
         Bytes([] { return OneImage(1000000000, 1, kRgb8, "abc"); }),
         1,
         "",
         "its rows are too long",
         {}},
        {"PaddingOverLimit",
         "65535 x 65535 grey pixels from one byte: 4 GB of padding is refused at once",
         Bytes([] { return OneImage(65535, 65535, kGrey8, "x"); }),
         1,
         "",
         "image data ends early",
         {}},
        {"BillionPixelRowShortData",
         "a row of a billion grey pixels from one byte: refused before a row is allocated",
         Bytes([] { return OneImage(1000000000, 1, kGrey8, "x"); }),
         1,
         "",
         "its rows are too long",
         {}},
        {"ZeroWidth",
         "width 0",
         Bytes([] { return OneImage(0, 4, kGrey8, "abcd"); }),
         1, // the engine reported the damage on the page
         "",
         "Bad image parameters",
         {}},
        {"NegativeHeight",
         "height -3",
         Bytes([] { return OneImage(2, -3, kGrey8, "abcd"); }),
         1, // the engine reported the damage on the page
         "",
         "Bad image parameters",
         {}},
        {"Bpc0",
         "BitsPerComponent 0",
         Bytes([] { return OneImage(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 0", "ab"); }),
         1, // the engine reported the damage on the page
         "",
         "Bad image parameters",
         {}},
        {"Bpc3",
         "BitsPerComponent 3",
         Bytes([] { return OneImage(2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 3", "abc"); }),
         0,
         "doc-000.ppm",
         "",
         {}},
        {"Bpc16",
         "BitsPerComponent 16",
         Bytes([] {
             // Two pixels of three components at two bytes each take exactly these twelve bytes.
             return OneImage(2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 16", "abcdefghijkl");
         }),
         0,
         "doc-000.ppm",
         "",
         {}},
        {"DecodeWrongLength",
         "a Decode array of two values for three components",
         Bytes([] { return OneImage(2, 1, kRgb8 + " /Decode [1 0]", "abcdef"); }),
         1, // the engine reported the damage on the page
         "",
         "Bad image parameters",
         {}},
        {"IndexedShortPalette",
         "an Indexed palette of one colour for a high value of 255",
         Bytes([] {
             // A high value of 255 calls for 256 colours of three bytes, 768 in all, and the
             // palette holds three. The sample data starts with a null byte, so its length is
             // given; without it the string would come out empty.
             return OneImage(4, 1,
                             "/ColorSpace [/Indexed /DeviceRGB 255 <ff0000>] "
                             "/BitsPerComponent 8",
                             std::string("\x00\x01\x80\xff", 4));
         }),
         1, // the engine reported the damage on the page
         "",
         "lookup table string too short",
         {}},
        {"NotJpeg", "JPEG-encoded by its filter, but the data is no JPEG: copied as it is",
         Bytes([] { return OneImage(2, 1, kRgb8 + " /Filter /DCTDecode", "not a JPEG at all"); }),
         0, "doc-000.jpg", "",
         [](const std::string& root) {
             EXPECT_EQ("not a JPEG at all", ReadFile(root + "-000.jpg"));
         }},
        {"NotJpegInline",
         "an inline image whose JPEG data is no JPEG",
         Bytes([] {
             // Unlike the image object in the row before, whose data is copied to a .jpg, the
             // inline image is expected as a .ppm, with the decoder's complaint on standard error.
             PdfWriter pdf;
             pdf.AddPage("BI /W 2 /H 1 /CS /RGB /BPC 8 /F /DCT ID not a JPEG EI");
             return pdf.Build();
         }),
         0,
         "doc-000.ppm",
         "Error",
         {}},
        {"Jbig2WithoutGlobals",
         "JBIG2 data whose globals stream is missing",
         Bytes([] {
             // No object 99 is written, so the reference leads nowhere. The data contains null
             // bytes, hence the explicit length of 13.
             return OneImage(
                 8, 2,
                 "/ImageMask true /Filter /JBIG2Decode "
                 "/DecodeParms << /JBIG2Globals 99 0 R >>",
                 std::string("\x00\x00\x00\x01\x00\x00\x00\x00\x13\x00\x00\x00\x00", 13));
         }),
         1, // the engine reported the damage on the page
         "doc-000.pbm",
         "Error",
         {}},
        {"TenThousandPages",
         "ten thousand pages without images",
         Bytes([] {
             PdfWriter pdf;
             for (int i = 0; i < 10000; ++i)
                 pdf.AddPage("0 0 1 1 re f");
             return pdf.Build();
         }),
         0,
         "",
         "",
         {}},
        {"ManySmallImages",
         "one page that draws a small image twenty thousand times: past 10000 draws of the one "
         "object on the page, the later ones are capped, the page done with a problem",
         Bytes([] {
             PdfWriter pdf;
             // One image object is used for all the draws, since the cap tested here counts draws
             // of the same object on a page.
             int im = pdf.AddImage(8, 1, "/ImageMask true", "\x5a");
             std::string content;
             for (int i = 0; i < 20000; ++i)
                 content += "/Im0 Do\n";
             pdf.AddPage(content, "<< /XObject << /Im0 " + PdfWriter::Ref(im) + " >> >>");
             return pdf.Build();
         }),
         1,
         "10000 files, doc-000.pbm .. doc-9999.pbm",
         "is drawn more than 10000 times: its later draws are capped",
         {}},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase; without it a failing row would be printed as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, FailsSafely) {
    const HostileCase& c = GetParam();
    SCOPED_TRACE(c.reason);
    TempDir dir;
    // Both folders lie in one temporary folder, so a snapshot of that folder also catches files
    // written beside the output folder.
    const std::string in = dir / "in";
    const std::string out = dir / "out";
    ASSERT_TRUE(std::filesystem::create_directory(in));
    ASSERT_TRUE(std::filesystem::create_directory(out));
    WriteBytes(in + "/other.pdf", GoodDocument());
    // Written now although it is exported last, because the snapshot of the inputs has to include
    // it.
    WriteBytes(in + "/next.pdf", GoodDocument());
    ASSERT_EQ(0, RunExport(in + "/other.pdf", out + "/other").result);
    const auto otherFiles = Snapshot(out);
    ASSERT_EQ(2u, otherFiles.size());

    const std::string input = in + "/hostile.pdf";
    c.make(input);
    // Taken after the hostile input is made and before it is exported, so any later difference
    // comes from the export.
    const auto inputs = Snapshot(in);
    ExportOptions options;
    if (c.imageLimit)
        options.limits.maxImages = c.imageLimit;
    ExportOutcome outcome;
    ExportRun run = RunExport(input, out + "/doc", options, outcome);
    EXPECT_EQ(c.result, run.result) << run.out;

    // Inputs untouched; every new file is the document's own, in the output folder.
    EXPECT_EQ(inputs, Snapshot(in));
    std::vector<std::string> docFiles;
    for (const auto& [name, bytes] : Snapshot(dir.path())) {
        // rfind with position 0 looks only at the start of the name, so this is a prefix test. The
        // inputs were compared above.
        if (name.rfind("in/", 0) == 0)
            continue;
        if (name.rfind("out/other-", 0) == 0) {
            // The recorded names are relative to the output folder, so the four characters of
            // "out/" are cut off first.
            auto it = otherFiles.find(name.substr(4));
            EXPECT_TRUE(it != otherFiles.end() && it->second == bytes) << name << " changed";
        } else if (name.rfind("out/doc-", 0) == 0 && name.find('/', 4) == std::string::npos) {
            docFiles.push_back(name.substr(4));
        } else {
            ADD_FAILURE() << "unexpected file " << name;
        }
    }
    // The loop sees only files that still exist; the count catches one of the other document's
    // files that was deleted.
    EXPECT_EQ(otherFiles.size() + docFiles.size(), Snapshot(out).size());
    // Numbers have at least three digits and grow beyond 999, so shorter names go first. Plain
    // alphabetical order would put doc-1000.pbm before doc-999.pbm.
    std::sort(docFiles.begin(), docFiles.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    EXPECT_EQ(c.files, Summarize(docFiles)) << run.out << "\n" << run.err.substr(0, 2000);
    // An empty expected text is found at position 0, so rows without one pass here whatever was
    // printed.
    EXPECT_NE(std::string::npos, run.err.find(c.err)) << run.err.substr(0, 2000);
    // Rows that give {} hold an empty function, and calling that would throw.
    if (c.check)
        c.check(out + "/doc");

    // The engine is left sound: the next document exports as usual.
    EXPECT_EQ(0, RunExport(in + "/next.pdf", out + "/next").result);
    // Both come from the same document, one exported before the hostile input and one after it in
    // the same process, so their bytes must match.
    EXPECT_EQ(ReadFile(out + "/other-001.ppm"), ReadFile(out + "/next-001.ppm"));
}

// The names become part of the test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

// Inputs on which the fuzzer once found a fault: each exports without a fault, its files inside
// the output folder.
TEST(FuzzRegressions, ExportCleanly) {
    for (const auto& entry : std::filesystem::directory_iterator(FOLINEX_FUZZ_REGRESSIONS)) {
        // Skips hidden files such as .gitignore, which are not inputs.
        if (entry.path().filename().string()[0] == '.')
            continue;
        SCOPED_TRACE(entry.path().string());
        TempDir dir;
        const ExportRun run = RunExport(entry.path().string(), dir / "doc");
        // Either status will do, because these inputs have no recorded outcome; what counts is
        // that the export returns and that its files carry the document's name.
        EXPECT_TRUE(run.result == 0 || run.result == 1) << run.result;
        for (const std::string& name : ListFolder(dir.path()))
            EXPECT_EQ(0u, name.rfind("doc-", 0)) << name;
    }
}

} // namespace
