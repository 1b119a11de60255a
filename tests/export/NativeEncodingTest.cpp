// The rule of when an image keeps its stored encoding, and how JPEG 2000 data is told apart: pure
// functions, tables of cases.
#include "NativeEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs tables of cases through FaxTiffTagsFor, InspectJpeg2000 and JpxFileFor, with no files and
// no state shared between cases. Fax cases get their parameters from this helper, whose 40 columns
// match the image width the tests pass, so a refusal there comes from the flags unless a test
// changes the size. JPEG 2000 cases assemble their bytes with Codestream, Box and kSignature. The
// layout InspectJpeg2000 returns is what JpxFileFor takes, but the last test writes its layouts by
// hand so that each function is checked apart.
CcittParameters Ccitt(int k, bool bEndOfLine, bool bByteAlign, bool bBlackIs1 = false) {
    CcittParameters p;
    p.k = k;
    p.bEndOfLine = bEndOfLine;
    p.bEncodedByteAlign = bByteAlign;
    p.bBlackIs1 = bBlackIs1;
    p.columns = 40;
    return p;
}

TEST(NativeEncodingTest, FaxParametersGiveTheTiffThatReadsTheData) {
    // A negative k means T.6 (compression 4), zero 1-D rows and a positive one 2-D rows, whatever
    // its size. In t4Options 1 marks 2-D and 4 marks fill bits, so k = 4 with both flags gives 1 +
    // 4 = 5. Photometric is 1 when exactly one of BlackIs1 and the stencil mask holds, and 0 when
    // both or neither do.
    const struct {
        CcittParameters parameters;
        bool bStencilMask;
        bool bKept;
        int compression;
        uint32_t t4Options;
        int photometric;
        const char* reason;
    } cases[] = {
        {Ccitt(-1, false, false), false, true, 4, 0, 0, "T.6, the PBM's black runs black"},
        {Ccitt(-1, false, false, true), false, true, 4, 0, 1, "BlackIs1: the PBM shows them white"},
        {Ccitt(-1, false, false), true, true, 4, 0, 1, "a mask's samples are not inverted"},
        {Ccitt(-1, false, false, true), true, true, 4, 0, 0, "a mask with BlackIs1"},
        {Ccitt(-1, true, false), false, false, 0, 0, 0, "T.6 has no end-of-line codes in TIFF"},
        {Ccitt(-1, false, true), false, false, 0, 0, 0, "nor aligned rows"},
        {Ccitt(0, true, false), false, true, 3, 0, 0, "T.4 1-D with end-of-line codes"},
        {Ccitt(0, true, true), false, true, 3, 4, 0, "fill bits before them"},
        {Ccitt(0, false, true), false, true, 2, 0, 0, "aligned rows, no codes: Modified Huffman"},
        {Ccitt(0, false, false), false, false, 0, 0, 0, "rows neither aligned nor marked"},
        {Ccitt(2, true, false), false, true, 3, 1, 0, "T.4 2-D"},
        {Ccitt(4, true, true), false, true, 3, 5, 0, "T.4 2-D with fill bits"},
        {Ccitt(2, false, true), false, false, 0, 0, 0, "2-D rows need their end-of-line codes"},
        {Ccitt(2, false, false), false, false, 0, 0, 0, "2-D without codes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        FaxTiffTags tags;
        ASSERT_EQ(c.bKept, FaxTiffTagsFor(c.parameters, 40, 13, c.bStencilMask, tags));
        // The zeros in the refused rows are only fillers and are not compared.
        if (!c.bKept)
            continue;
        EXPECT_EQ(40, tags.width);
        EXPECT_EQ(13, tags.height);
        EXPECT_EQ(c.compression, tags.compression);
        EXPECT_EQ(c.t4Options, tags.t4Options);
        EXPECT_EQ(c.photometric, tags.photometric);
    }
}

TEST(NativeEncodingTest, FaxDataOfAnotherSizeThanTheImageFallsBack) {
    // The image is 40 x 13. Columns must equal the width, while rows may be 0, for not given, or
    // equal to the height.
    const struct {
        int columns, rows;
        bool bKept;
        const char* reason;
    } cases[] = {
        {40, 0, true, "Rows not given: the image's height"},
        {40, 13, true, "Rows equal to the height"},
        {40, 12, false, "fewer Rows than the height (the PBM is padded)"},
        {40, 14, false, "more Rows than the height"},
        {1728, 0, false, "Columns left at the default, other than the width"},
        {41, 0, false, "rows of one pixel more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // These parameters are accepted by the test above, so only the size can cause a refusal
        // here.
        CcittParameters p = Ccitt(-1, false, false);
        p.columns = c.columns;
        p.rows = c.rows;
        FaxTiffTags tags;
        EXPECT_EQ(c.bKept, FaxTiffTagsFor(p, 40, 13, false, tags));
    }
}

// Copies by the string's length, so zero bytes inside the data survive.
std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A SIZ segment after SOC with count components.
std::string Codestream(int count) {
    // The 36 zero bytes stand for the segment's length and size fields, which puts the component
    // count at offset 40, high byte first.
    std::string siz = "\xFF\x4F\xFF\x51" + std::string(36, '\0');
    siz += static_cast<char>(count >> 8);
    siz += static_cast<char>(count & 0xFF);
    return siz + std::string(16, '\0');
}

std::string Box(const std::string& type, const std::string& content) {
    // The length counts its own four bytes and the four of the type, so type must have exactly
    // four characters. Box("ftyp", "jp2 ") has length 12 and starts 00 00 00 0C.
    const size_t length = content.size() + 8;
    std::string box;
    for (int shift : {24, 16, 8, 0})
        box += static_cast<char>((length >> shift) & 0xFF);
    return box + type + content;
}

// The explicit length is needed because the literal starts with a zero byte, where a plain
// conversion to a string would stop.
const std::string kSignature("\0\0\0\x0CjP  \r\n\x87\n", 12);

TEST(NativeEncodingTest, Jpeg2000DataIsToldByItsFirstBytes) {
    // The ihdr content is filler, so the component counts expected below can only come from the
    // code stream.
    const std::string header =
        Box("ihdr", std::string(14, 'x')) + Box("colr", std::string("\x01\0\0\0\0\0\x10", 7));
    // A component count of 0 means unknown. A palette (pclr) or channel definitions (cdef) in the
    // header set bChannelsMapped, whether they come before or after the other boxes. A box length
    // of 4 is less than the 8 bytes of its own header, so no code stream is reached, yet the
    // signature still makes the data a JP2 file.
    const struct {
        std::string data;
        NativeFile file;
        int components;
        bool bChannelsMapped;
        const char* reason;
    } cases[] = {
        {Codestream(3), NativeFile::J2k, 3, false, "a bare code stream"},
        {kSignature + Box("ftyp", "jp2 ") + Box("jp2h", header) + Box("jp2c", Codestream(1)),
         NativeFile::Jp2, 1, false, "a JP2 file: its code stream box after the header box"},
        {kSignature + Box("ftyp", "jp2 ") + Box("jp2h", header + Box("pclr", "x")) +
             Box("jp2c", Codestream(1)),
         NativeFile::Jp2, 1, true, "a palette in the header"},
        {kSignature + Box("ftyp", "jp2 ") + Box("jp2h", Box("cdef", "x") + header) +
             Box("xml ", "<x/>") + Box("jp2c", Codestream(3)),
         NativeFile::Jp2, 3, true, "channel definitions, metadata before the code stream"},
        {kSignature + Box("ftyp", "jp2 ") + std::string("\0\0\0\0jp2c", 8) + Codestream(3),
         NativeFile::Jp2, 3, false, "a last box of length 0 (to the end)"},
        {kSignature + Box("ftyp", "jp2 ") + std::string("\0\0\0\x04xxxx", 8),
         NativeFile::Jp2, 0, false, "a box too short to be one: no components known"},
        {kSignature.substr(0, 11), NativeFile::None, 0, false, "a signature cut short"},
        {"\xFF\xD8\xFF\xE0", NativeFile::None, 0, false, "JPEG data"},
        {"", NativeFile::None, 0, false, "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::vector<unsigned char> bytes = Bytes(c.data);
        // For the empty row the size is 0 and the pointer may be null.
        const Jpeg2000Layout layout = InspectJpeg2000(bytes.data(), bytes.size());
        EXPECT_EQ(c.file, layout.file);
        EXPECT_EQ(c.components, layout.components);
        EXPECT_EQ(c.bChannelsMapped, layout.bChannelsMapped);
    }
}

TEST(NativeEncodingTest, Jpeg2000StaysAsStoredOnlyWhereItsFileShowsTheSamePicture) {
    const Jpeg2000Layout rgbCodestream{NativeFile::J2k, 3};
    const Jpeg2000Layout greyJp2{NativeFile::Jp2, 1};
    // The last two values of the image say whether its decode array is one the file can express
    // and whether the data holds opacity. A stored file is kept only if the colour space is grey
    // or RGB, its component count equals the code stream's and nothing remaps the channels; each
    // refused row breaks one such condition.
    const struct {
        JpxImage image;
        Jpeg2000Layout layout;
        NativeFile expected;
        const char* reason;
    } cases[] = {
        {{JpxColour::Rgb, 3, true, false}, rgbCodestream, NativeFile::J2k, "RGB code stream"},
        {{JpxColour::Grey, 1, true, false}, greyJp2, NativeFile::Jp2, "grey JP2 file"},
        {{JpxColour::Grey, 1, false, false}, greyJp2, NativeFile::None,
         "a decode array no JPEG 2000 file holds"},
        {{JpxColour::Rgb, 3, true, true}, rgbCodestream, NativeFile::None,
         "opacity in the data: the file would show it"},
        {{JpxColour::Other, 3, true, false}, rgbCodestream, NativeFile::None,
         "an Indexed, Lab, CMYK, ICC or separation colour space"},
        {{JpxColour::Grey, 1, true, false}, rgbCodestream, NativeFile::None,
         "a grey colour space over three components"},
        {{JpxColour::Rgb, 3, true, false}, {NativeFile::Jp2, 4}, NativeFile::None,
         "a fourth component in the code stream"},
        {{JpxColour::Rgb, 3, true, false}, {NativeFile::Jp2, 0}, NativeFile::None,
         "no code stream found in the first bytes"},
        {{JpxColour::Grey, 1, true, false}, {NativeFile::Jp2, 1, true}, NativeFile::None,
         "a palette maps the samples to colours"},
        {{JpxColour::Rgb, 3, true, false}, {NativeFile::None, 3}, NativeFile::None,
         "data that is no JPEG 2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(c.expected, JpxFileFor(c.image, c.layout));
    }
}

} // namespace
