// Stored encodings in their standard files (ExportOptions::bNative): fax data as a TIFF that
// libtiff decodes to the very pixels of the PBM written without the option, JPEG 2000 data as
// stored that OpenJPEG decodes to the samples the engine decodes, and everything else as
// without the option.
#include "ExportRun.h"
#include "FaxFixtures.h"
#include "FixtureData.h"
#include "IccProfiles.h"
#include "PdfWriter.h"
#include "PngReadBack.h"
#include "TempDir.h"

#include "NativeJpeg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <openjpeg.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>

namespace {

// Five bytes a row with three bits of padding, so rows end inside a byte. The sizes appear again
// as plain text in dictionaries below (/W 37 /H 13, /Columns 37, /Rows 13 and the /Rows 12 that
// must differ), so a change here has to be made there too.
constexpr int kWidth = 37;
constexpr int kHeight = 13;

// 1 bits black, rows of whole bytes, the bits past the width clear; blocks of runs so that
// the fax codes vary.
std::string FaxPicture(int width, int height) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    const std::string noise = PseudoRandomBytes(static_cast<size_t>(width) * height, 7);
    // Starting from zero keeps the padding bits clear, since the loops set bits only for x <
    // width.
    std::string bits(rowBytes * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each block three pixels wide and two high shares one noise byte, whose lowest bit is
            // its colour: x = 0 to 2 in rows 0 and 1 all read noise[0]. Runs are thus at least
            // three pixels long, except at the right edge.
            const bool bBlack = (noise[static_cast<size_t>(y / 2 * width + x / 3)] & 1) != 0;
            if (bBlack)
                bits[y * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
    return bits;
}

// Pixels as 0 (black) or 255 (white), row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> grey;
};

Picture FromPbm(const std::string& bytes) {
    Picture picture;
    int headerEnd = 0;
    // %n stores how far the text was read and is not counted in sscanf's result, so success is 2
    // and not 3.
    if (std::sscanf(bytes.c_str(), "P4 %d %d%n", &picture.width, &picture.height, &headerEnd) != 2)
        return Picture();
    // One whitespace byte ends the header and the pixels follow at once: for "P4\n37 13\n"
    // headerEnd is 8 and the first row starts at 9.
    const size_t at = static_cast<size_t>(headerEnd) + 1;
    const size_t rowBytes = (static_cast<size_t>(picture.width) + 7) / 8;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const auto byte = static_cast<unsigned char>(bytes[at + y * rowBytes + x / 8]);
            picture.grey.push_back((byte >> (7 - x % 8)) & 1 ? 0 : 255);
        }
    return picture;
}

// The file's picture as libtiff renders it (photometric tag applied), and its one strip as
// stored.
Picture FromTiff(const std::string& path, std::string& strip) {
    // A file that does not open returns this empty picture and leaves strip as it was. A picture
    // that does not decode is returned empty too, but its raw strip is still read.
    Picture picture;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return picture;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    // Top-left orientation puts row 0 first, as in a PBM; plain TIFFReadRGBAImage starts with the
    // bottom row. The last argument makes libtiff fail at a decoding error instead of returning a
    // partly filled raster.
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
        picture.width = static_cast<int>(width);
        picture.height = static_cast<int>(height);
        for (uint32_t pixel : raster)
            picture.grey.push_back(static_cast<unsigned char>(TIFFGetR(pixel)));
    }
    // libtiff returns a pointer to its own array: it must not be freed, and it must be read before
    // TIFFClose.
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    strip.assign(static_cast<size_t>(counts ? counts[0] : 0), '\0');
    // Raw reading bypasses the fax decoder, so the test sees the bytes as they lie in the file.
    // After a failure the string is cleared, or its zeros would pass for data.
    if (TIFFReadRawStrip(tif, 0, &strip[0], static_cast<tmsize_t>(strip.size())) < 0)
        strip.clear();
    TIFFClose(tif);
    return picture;
}

bool operator==(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.grey == b.grey;
}

// OpenJPEG's reading of a JP2 file or code stream from memory.
struct MemoryInput {
    const std::string* bytes;
    size_t pos = 0;
};

OPJ_SIZE_T ReadInput(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* in = static_cast<MemoryInput*>(user);
    // With 30 bytes left, a request for 100 copies 30 and moves pos to the end. The next call
    // finds a count of 0 and returns -1, which is how OpenJPEG recognises the end of the data; 0
    // would not tell it.
    const size_t count = std::min(size, in->bytes->size() - in->pos);
    if (count == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    std::memcpy(buffer, in->bytes->data() + in->pos, count);
    in->pos += count;
    return count;
}

OPJ_OFF_T SkipInput(OPJ_OFF_T count, void* user) {
    auto* in = static_cast<MemoryInput*>(user);
    // Stopping at the end keeps the subtraction in ReadInput from wrapping to a huge count.
    in->pos = std::min(in->bytes->size(), in->pos + static_cast<size_t>(count));
    return count;
}

OPJ_BOOL SeekInput(OPJ_OFF_T pos, void* user) {
    static_cast<MemoryInput*>(user)->pos = static_cast<size_t>(pos);
    return OPJ_TRUE;
}

// The samples of the decoded image, interleaved; grey repeated three times as a PPM has it.
std::string DecodeJpx(const std::string& bytes, bool bCodestream) {
    // The stream keeps a pointer to this local, so the stream has to be destroyed before the
    // function returns.
    MemoryInput in{&bytes};
    opj_stream_t* stream = opj_stream_default_create(OPJ_TRUE);
    opj_stream_set_read_function(stream, ReadInput);
    opj_stream_set_skip_function(stream, SkipInput);
    opj_stream_set_seek_function(stream, SeekInput);
    opj_stream_set_user_data(stream, &in, nullptr);
    // OpenJPEG works out the bytes left from this length and checks sizes in the data against it;
    // the callbacks cannot tell it the total.
    opj_stream_set_user_data_length(stream, bytes.size());
    // A JP2 file wraps its code stream in boxes and a bare code stream has none. With the wrong
    // codec the header is not read and the result is empty.
    opj_codec_t* codec = opj_create_decompress(bCodestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* image = nullptr;
    std::string samples;
    // Each step needs the one before it, and && stops at the first failure, leaving samples empty,
    // which equals no expected picture. Ending the decompression is part of the condition, so an
    // error there counts as well.
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
        opj_decode(codec, stream, image) && opj_end_decompress(codec, stream)) {
        // All planes are indexed by component 0's size, so the components must not be subsampled.
        // A 5 by 4 image gives 20 pixels and 60 output bytes, even when it is grey.
        const size_t pixels = static_cast<size_t>(image->comps[0].w) * image->comps[0].h;
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 3; ++c)
                samples += static_cast<char>(
                    image->comps[image->numcomps == 1 ? 0 : static_cast<OPJ_UINT32>(c)].data[i]);
    }
    if (image)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return samples;
}

// Holds the two exports that the tests compare. ExportBoth fills m_plain and m_native from one
// document; images are recorded in the order they are drawn, so entry i of one list belongs to
// entry i of the other and to case i of a test's table.
class NativeOutputTest : public testing::Test {
protected:
    // Exports pdf without and with native encodings, as <dir>/plain-NNN.* and <dir>/native-NNN.*.
    void ExportBoth(const PdfWriter& pdf) {
        ASSERT_TRUE(pdf.WriteTo(m_dir / "doc.pdf"));
        ExportOptions options;
        options.bRecordImages = true;
        ExportRun plain = RunExport(m_dir / "doc.pdf", m_dir / "plain", options, m_plain);
        ASSERT_EQ(0, plain.result) << plain.err;
        // Nothing else in options changes between the two runs, so a difference in their output
        // comes from this switch.
        options.format.bNative = true;
        ExportRun native = RunExport(m_dir / "doc.pdf", m_dir / "native", options, m_native);
        ASSERT_EQ(0, native.result) << native.err;
        ASSERT_EQ(m_plain.images.size(), m_native.images.size());
    }
    TempDir m_dir;
    ExportOutcome m_plain;
    ExportOutcome m_native;
};

// Every CCITT parameter that has a TIFF form gives a TIFF with the stored bytes as its strip and
// the PBM's pixels; the others, and data that is not the image the PBM holds, stay PBM.
TEST_F(NativeOutputTest, FaxDataBecomesATiffWithThePixelsOfThePbm) {
    const std::string bits = FaxPicture(kWidth, kHeight);
    const std::string g4 = FaxStrip(bits, kWidth, kHeight, COMPRESSION_CCITTFAX4);
    const std::string g3 = FaxStrip(bits, kWidth, kHeight, COMPRESSION_CCITTFAX3);
    // Fill bits pad each row until its end-of-line code ends on a byte boundary, which is what
    // /EndOfLine and /EncodedByteAlign describe together.
    const std::string g3Fill =
        FaxStrip(bits, kWidth, kHeight, COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS);
    // A tag bit after each end-of-line code says whether the next row is coded alone or against
    // the row above; /K above 0 stands for this mix.
    const std::string g3TwoD =
        FaxStrip(bits, kWidth, kHeight, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING);
    const std::string g3TwoDFill = FaxStrip(bits, kWidth, kHeight, COMPRESSION_CCITTFAX3,
                                            GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS);
    // Modified Huffman rows start on byte boundaries and have no end-of-line codes, so alignment
    // is all that separates them.
    const std::string modifiedHuffman =
        FaxStrip(bits, kWidth, kHeight, COMPRESSION_CCITTRLE);
    // With neither codes nor alignment the rows follow each other bit by bit, and only the count
    // of decoded pixels tells where one ends.
    const std::string g3NoEol =
        FaxStrip(bits, kWidth, kHeight, COMPRESSION_CCITTFAX3, 0, FAXMODE_NOEOL);
    ASSERT_FALSE(g4.empty() || g3.empty() || g3Fill.empty() || g3TwoD.empty() ||
                 g3TwoDFill.empty() || modifiedHuffman.empty() || g3NoEol.empty());
    const std::string grey = "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode ";
    const std::string mask = "/ImageMask true /Filter /CCITTFaxDecode ";
    const std::string columns = " /Columns " + std::to_string(kWidth);
    const struct {
        std::string entries;
        std::string data;
        int height;
        bool bTiff;
        const char* reason;
    } cases[] = {
        {grey + "/DecodeParms << /K -1" + columns + " >>", g4, kHeight, true, "K < 0 (T.6)"},
        {grey + "/DecodeParms << /K -1 /BlackIs1 true" + columns + " >>", g4, kHeight, true,
         "BlackIs1: the PBM's inversion in the photometric tag"},
        {mask + "/DecodeParms << /K -1" + columns + " >>", g4, kHeight, true, "a stencil mask"},
        {mask + "/DecodeParms << /K -1 /BlackIs1 true" + columns + " >>", g4, kHeight, true,
         "a stencil mask with BlackIs1"},
        {grey + "/DecodeParms << /K 0 /EndOfLine true" + columns + " >>", g3, kHeight, true,
         "K = 0 with end-of-line codes (T.4 1-D)"},
        {grey + "/DecodeParms << /K 0 /EndOfLine true /EncodedByteAlign true" + columns + " >>",
         g3Fill, kHeight, true, "EncodedByteAlign: fill bits before each end-of-line code"},
        {grey + "/DecodeParms << /K 2 /EndOfLine true" + columns + " >>", g3TwoD, kHeight, true,
         "K > 0 (T.4 2-D)"},
        {grey + "/DecodeParms << /K 4 /EndOfLine true /EncodedByteAlign true" + columns + " >>",
         g3TwoDFill, kHeight, true, "K > 0 with fill bits"},
        {grey + "/DecodeParms << /K 0 /EncodedByteAlign true /EndOfBlock false" + columns + " >>",
         modifiedHuffman, kHeight, true, "K = 0, rows aligned, no codes (Modified Huffman)"},
        {grey + "/DecodeParms << /K -1 /EndOfBlock false" + columns + " >>", g4, kHeight, true,
         "EndOfBlock false"},
        {grey + "/DecodeParms << /K -1 /Rows 13" + columns + " >>", g4, kHeight, true,
         "Rows equal to the height"},
        {"/ColorSpace [/Indexed /DeviceRGB 1 <ff000000ff00>] /BitsPerComponent 1 "
         "/Filter /CCITTFaxDecode /DecodeParms << /K -1" + columns + " >>",
         g4, kHeight, true, "a palette, which the PBM ignores too"},
        {grey + "/Decode [1 0] /DecodeParms << /K -1" + columns + " >>", g4, kHeight, true,
         "a decode array, which the PBM ignores too"},
        {grey + "/DecodeParms << /K 0" + columns + " >>", g3NoEol, kHeight, false,
         "K = 0, rows neither aligned nor marked: no TIFF form"},
        {grey + "/DecodeParms << /K 0 /EncodedByteAlign true" + columns + " >>", g3, kHeight,
         false, "end-of-line codes the parameters leave out, which the engine skips: libtiff "
         "would read the TIFF otherwise"},
        {grey + "/DecodeParms << /K -1 >>", g4, kHeight, false,
         "Columns left at 1728, not the width"},
        {grey + "/DecodeParms << /K -1 /Rows 12" + columns + " >>", g4, kHeight, false,
         "Rows other than the height"},
        {grey + "/DecodeParms << /K -1" + columns + " >>", g4, kHeight + 4, false,
         "data of fewer rows than the image (the PBM is padded)"},
        {"/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter [/FlateDecode /CCITTFaxDecode] "
         "/DecodeParms [null << /K -1" + columns + " >>]",
         DeflateBytes(g4), kHeight, false, "a filter before the fax decoder"},
    };
    PdfWriter pdf;
    std::vector<int> images;
    // The images are drawn in table order and the inline image on the next page comes last, so
    // record i matches case i and the final record is the inline one.
    for (const auto& c : cases)
        images.push_back(pdf.AddImage(kWidth, c.height, c.entries, c.data));
    pdf.AddImagePage(images);
    // An inline image is never written as stored.
    pdf.AddPage("q 10 0 0 10 0 0 cm BI /W 37 /H 13 /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns "
                "37 >> ID " + g4 + "\nEI Q");
    ExportBoth(pdf);
    ASSERT_EQ(std::size(cases) + 1, m_native.images.size());
    // The loop goes one past the table to reach the inline image. cases[i] does not exist there,
    // so bInline is tested before the table is used.
    for (size_t i = 0; i <= std::size(cases); ++i) {
        const bool bInline = i == std::size(cases);
        SCOPED_TRACE(bInline ? "an inline image" : cases[i].reason);
        const ImageRecord& plain = m_plain.images[i];
        const ImageRecord& native = m_native.images[i];
        ASSERT_EQ(ImageKind::Pbm, plain.kind);
        ASSERT_TRUE(plain.bWritten && native.bWritten) << native.failure;
        const Picture expected = FromPbm(ReadFile(plain.file));
        // FromPbm returns width 0 for a file it cannot read. Without this stop a failed PBM and a
        // failed TIFF would both be empty and compare as equal.
        ASSERT_GT(expected.width, 0);
        if (bInline || !cases[i].bTiff) {
            EXPECT_EQ(ImageKind::Pbm, native.kind);
            EXPECT_EQ(ReadFile(plain.file), ReadFile(native.file));
            continue;
        }
        EXPECT_EQ(ImageKind::Tif, native.kind);
        EXPECT_EQ(".tif", native.file.substr(native.file.size() - 4));
        std::string strip;
        EXPECT_TRUE(expected == FromTiff(native.file, strip));
        EXPECT_EQ(cases[i].data, strip);
        // The recorded size is that of the whole file, TIFF header and tags included, and not the
        // length of the strip.
        EXPECT_EQ(static_cast<int64_t>(ReadFile(native.file).size()), native.bytes);
    }
    const int tiffs = m_native.written[static_cast<int>(ImageKind::Tif)];
    // The number of table rows with bTiff true, to be changed along with the table. The other 20 -
    // 13 = 7 images are six table rows and the inline image.
    EXPECT_EQ(13, tiffs);
    EXPECT_EQ(static_cast<int>(m_native.images.size()) - tiffs,
              m_native.written[static_cast<int>(ImageKind::Pbm)]);
}

// JPEG 2000 data that its file shows as the export would is written as stored and decodes to the
// samples the engine decodes; the rest is written as without the option.
TEST_F(NativeOutputTest, Jpeg2000DataStaysAsStoredWhereItsFileShowsThePicture) {
    // Samples take one byte each: 5 * 4 pixels need 60 bytes for RGB, 20 for grey and 80 for four
    // components.
    const std::string rgb = PseudoRandomBytes(5 * 4 * 3, 11);
    const std::string grey = PseudoRandomBytes(5 * 4, 12);
    const std::string rgba = PseudoRandomBytes(5 * 4 * 4, 13);
    const std::string rgbJp2 = EncodeJpx(5, 4, 3, rgb, false);
    const std::string rgbJ2k = EncodeJpx(5, 4, 3, rgb, false, true);
    const std::string greyJp2 = EncodeJpx(5, 4, 1, grey, false);
    const std::string greyJ2k = EncodeJpx(5, 4, 1, grey, false, true);
    const std::string rgbaJp2 = EncodeJpx(5, 4, 4, rgba, true);
    const std::string cmykJ2k = EncodeJpx(5, 4, 4, rgba, false, true);
    ASSERT_FALSE(rgbJp2.empty() || rgbJ2k.empty() || greyJp2.empty() || greyJ2k.empty() ||
                 rgbaJp2.empty() || cmykJ2k.empty());
    const struct {
        std::string entries;
        std::string data;
        ImageKind kind;
        const char* reason;
    } cases[] = {
        {"/ColorSpace /DeviceRGB /Filter /JPXDecode", rgbJp2, ImageKind::Jp2, "an RGB JP2 file"},
        {"/ColorSpace /DeviceRGB /Filter /JPXDecode", rgbJ2k, ImageKind::J2k, "an RGB code stream"},
        {"/ColorSpace /DeviceGray /Filter /JPXDecode", greyJ2k, ImageKind::J2k,
         "a grey code stream"},
        {"/Filter /JPXDecode", greyJp2, ImageKind::Jp2, "the colour space of the data's own"},
        {"/Filter [/JPXDecode]", rgbJ2k, ImageKind::J2k, "the one filter in an array"},
        {"/ColorSpace /DeviceGray /Decode [1 0] /Filter /JPXDecode", greyJp2, ImageKind::Ppm,
         "a decode array"},
        {"/ColorSpace /DeviceRGB /SMaskInData 1 /Filter /JPXDecode", rgbaJp2, ImageKind::Ppm,
         "opacity in the data"},
        {"/ColorSpace /DeviceCMYK /Filter /JPXDecode", cmykJ2k, ImageKind::Ppm, "CMYK"},
        {"/ColorSpace /DeviceRGB /Filter [/FlateDecode /JPXDecode]", DeflateBytes(rgbJp2),
         ImageKind::Ppm, "a filter before the JPEG 2000 decoder"},
    };
    PdfWriter pdf;
    std::vector<int> images;
    for (const auto& c : cases)
        images.push_back(pdf.AddImage(5, 4, c.entries, c.data));
    pdf.AddImagePage(images);
    ExportBoth(pdf);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].reason);
        const ImageRecord& plain = m_plain.images[i];
        const ImageRecord& native = m_native.images[i];
        ASSERT_EQ(ImageKind::Ppm, plain.kind);
        ASSERT_TRUE(plain.bWritten && native.bWritten) << native.failure;
        // A mismatch here does not end the test, so the code below goes by the kind that was
        // really written.
        EXPECT_EQ(cases[i].kind, native.kind);
        const std::string ppm = ReadFile(plain.file);
        if (native.kind == ImageKind::Ppm) {
            EXPECT_EQ(ppm, ReadFile(native.file));
            continue;
        }
        const std::string file = ReadFile(native.file);
        EXPECT_EQ(cases[i].data, file);
        EXPECT_EQ(ImageKindExtension(native.kind), native.file.substr(native.file.size() - 3));
        // Eleven bytes, followed by 5 * 4 * 3 = 60 sample bytes. The ASSERT on it also protects
        // the later substr, which throws when the file is shorter than the header.
        const std::string header = "P6\n5 4\n255\n";
        ASSERT_EQ(header, ppm.substr(0, header.size()));
        // Grey files compare too, because DecodeJpx repeats their one component three times as the
        // PPM does.
        EXPECT_EQ(ppm.substr(header.size()), DecodeJpx(file, native.kind == ImageKind::J2k));
    }
    EXPECT_EQ(2, m_native.written[static_cast<int>(ImageKind::Jp2)]);
    EXPECT_EQ(3, m_native.written[static_cast<int>(ImageKind::J2k)]);
}

// The samples libjpeg reads from a whole JPEG file (read to its end), and whether it saw the
// Adobe marker; empty samples when it cannot be read.
std::string DecodeJpegSamples(const std::string& file, bool& bAdobe) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // libjpeg's own handler ends the process, and a handler must not return to the decoder, so the
    // error leaves as an exception that the catch below turns into an empty result.
    errors.error_exit = [](j_common_ptr) { throw std::runtime_error("libjpeg failed"); };
    std::string samples;
    try {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
        jpeg_read_header(&info, TRUE);
        // Known only once the header has been read. If that fails, bAdobe keeps the caller's
        // value, which is why callers start it at false.
        bAdobe = info.saw_Adobe_marker;
        // This call sets output_width and output_components, so the row buffer can be sized only
        // afterwards: 6 pixels of 4 components take 24 bytes.
        jpeg_start_decompress(&info);
        std::vector<unsigned char> row(static_cast<size_t>(info.output_width) *
                                       static_cast<size_t>(info.output_components));
        while (info.output_scanline < info.output_height) {
            unsigned char* rows[] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
            samples.append(row.begin(), row.end());
        }
        // Allowed only after all rows are read. It reads on to the end marker, so an error there
        // also empties the result.
        jpeg_finish_decompress(&info);
    } catch (const std::exception&) {
        samples.clear();
    }
    jpeg_destroy_decompress(&info);
    return samples;
}

// A CMYK JPEG is kept as stored only where a reader shows the page's picture: Adobe's marker
// (readers then take the inks inverted) and the decode array that inverts them on the page.
TEST_F(NativeOutputTest, CmykJpegsStayAsStoredWhereAReaderShowsThePagesPicture) {
    const std::string cmyk = PseudoRandomBytes(6 * 5 * 4, 21);
    const std::string adobe = EncodeJpeg(6, 5, 4, cmyk);
    bool bAdobe = false;
    // libjpeg returns the CMYK samples as the file holds them and does not undo the inversion that
    // goes with Adobe's marker.
    const std::string stored = DecodeJpegSamples(adobe, bAdobe);
    ASSERT_TRUE(bAdobe) << "the fixture's encoder writes Adobe's marker for CMYK";
    // 120 samples, where a failed decode would give none. The values are not compared, because
    // JPEG is lossy.
    ASSERT_EQ(stored.size(), cmyk.size());
    // The same JPEG without its APP14 segment.
    std::string bare = adobe;
    // at stands on the 0xFF of a segment, first right after the two bytes of SOI. The loop ends
    // once APP14 is cut out, since stepping by lengths works only for the segments before the scan
    // data.
    for (size_t at = 2; at + 4 < bare.size();) {
        // Big-endian, counting its own two bytes but not the marker's: a length of 14 means 16
        // bytes to remove. The casts keep bytes from 0x80 up from turning negative.
        const size_t length = static_cast<unsigned char>(bare[at + 2]) << 8 |
                              static_cast<unsigned char>(bare[at + 3]);
        if (static_cast<unsigned char>(bare[at + 1]) == 0xEE) {
            bare.erase(at, 2 + length);
            break;
        }
        at += 2 + length;
    }
    ASSERT_NE(bare, adobe);
    const std::string cmykJpeg = "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode";
    // Each pair maps sample 0 to full ink and 255 to none, the reverse of the default.
    const std::string inverted = " /Decode [1 0 1 0 1 0 1 0]";
    const struct {
        std::string entries;
        std::string data;
        ImageKind kind;
        const char* reason;
    } cases[] = {
        {cmykJpeg + inverted, adobe, ImageKind::Jpeg, "Adobe's marker, the inks inverted"},
        {cmykJpeg, adobe, ImageKind::Ppm, "Adobe's marker, the inks as stored: a reader inverts"},
        {cmykJpeg + " /Decode [1 0 1 0 1 0 0 1]", adobe, ImageKind::Ppm, "one ink not inverted"},
        {cmykJpeg + inverted, bare, ImageKind::Ppm, "no marker: readers disagree"},
        {"/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter [/FlateDecode /DCTDecode]" +
             inverted,
         DeflateBytes(adobe), ImageKind::Jpeg, "the JPEG data beneath a Flate filter"},
    };
    PdfWriter pdf;
    std::vector<int> images;
    for (const auto& c : cases)
        images.push_back(pdf.AddImage(6, 5, c.entries, c.data));
    // What a reader that honours the marker shows: the inks 255 - sample, as raw samples.
    std::string inks = stored;
    // A sample of 200 becomes 55. With the default decode array these bytes paint the same inks as
    // the stored samples do with the inverting one.
    for (char& sample : inks)
        sample = static_cast<char>(255 - static_cast<unsigned char>(sample));
    // Added last as the reference picture; the loop over the cases stops before it.
    images.push_back(pdf.AddImage(6, 5, "/ColorSpace /DeviceCMYK /BitsPerComponent 8", inks));
    pdf.AddImagePage(images);
    ExportBoth(pdf);
    const std::string readerPicture = ReadFile(m_plain.images.back().file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].reason);
        const ImageRecord& plain = m_plain.images[i];
        const ImageRecord& native = m_native.images[i];
        ASSERT_TRUE(plain.bWritten && native.bWritten) << native.failure;
        EXPECT_EQ(ImageKind::Ppm, plain.kind);
        EXPECT_EQ(cases[i].kind, native.kind);
        if (native.kind == ImageKind::Ppm) {
            EXPECT_EQ(ReadFile(plain.file), ReadFile(native.file));
            continue;
        }
        const std::string file = ReadFile(native.file);
        // Compared with adobe and not with the row's own data, because the row with a Flate filter
        // must give the JPEG beneath it.
        EXPECT_EQ(adobe, file) << "the stored bytes";
        bool bMarker = false;
        EXPECT_EQ(DecodeJpegSamples(file, bMarker), stored) << "read whole by libjpeg";
        EXPECT_TRUE(bMarker);
        EXPECT_EQ(ReadFile(plain.file), readerPicture)
            << "the page shows what a reader shows of the kept file";
    }
}

// The bytes of an ICC profile made by lcms2: sRGB, or a grey one of gamma 2.2.
std::string IccProfileBytes(bool bGrey) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = bGrey ? cmsCreateGrayProfile(cmsD50_xyY(), curve) : cmsCreate_sRGBProfile();
    const std::string bytes = SavedProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// An 8-bit ICC-based grey or RGB image becomes a PNG of its stored samples carrying its profile;
// other ICC-based images are converted as without --native.
TEST_F(NativeOutputTest, IccBasedImagesKeepTheirSamplesAndProfileInAPng) {
    const std::string rgbProfile = IccProfileBytes(false);
    const std::string greyProfile = IccProfileBytes(true);
    const std::string rgb = PseudoRandomBytes(5 * 4 * 3, 31);
    const std::string grey = PseudoRandomBytes(5 * 4, 32);
    PdfWriter pdf;
    const int rgbSpace = pdf.AddStream("/N 3", rgbProfile);
    // This profile stream is compressed, but the PNG must carry the profile itself, so the check
    // below compares with the uncompressed greyProfile.
    const int greySpace = pdf.AddStream("/N 1 /Filter /FlateDecode", DeflateBytes(greyProfile));
    // The dictionary claims three components while the profile describes grey, so the profile
    // cannot accompany RGB samples.
    const int wrongSpace = pdf.AddStream("/N 3", greyProfile);
    auto icc = [](int space) { return "/ColorSpace [/ICCBased " + PdfWriter::Ref(space) + "]"; };
    // At 4 bits a sample a row of 5 takes 20 bits, padded to 3 bytes, so the last case needs just
    // 12 bytes for its 4 rows.
    const struct {
        std::string entries;
        std::string data;
        ImageKind kind;
        const std::string* profile;
        const char* reason;
    } cases[] = {
        {icc(rgbSpace) + " /BitsPerComponent 8", rgb, ImageKind::Png, &rgbProfile, "RGB"},
        {icc(greySpace) + " /BitsPerComponent 8 /Filter /FlateDecode", DeflateBytes(grey),
         ImageKind::Png, &greyProfile, "grey, image and profile compressed"},
        {icc(rgbSpace) + " /BitsPerComponent 8 /Decode [1 0 0 1 0 1]", rgb, ImageKind::Ppm,
         nullptr, "a decode array: the samples are not the picture"},
        {icc(wrongSpace) + " /BitsPerComponent 8", rgb, ImageKind::Ppm, nullptr,
         "a grey profile for three components"},
        {icc(greySpace) + " /BitsPerComponent 4", grey.substr(0, 12), ImageKind::Ppm, nullptr,
         "4 bits a sample"},
    };
    std::vector<int> images;
    for (const auto& c : cases)
        images.push_back(pdf.AddImage(5, 4, c.entries, c.data));
    pdf.AddImagePage(images);
    ExportBoth(pdf);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].reason);
        const ImageRecord& plain = m_plain.images[i];
        const ImageRecord& native = m_native.images[i];
        ASSERT_TRUE(plain.bWritten && native.bWritten) << native.failure;
        EXPECT_EQ(ImageKind::Ppm, plain.kind);
        EXPECT_EQ(cases[i].kind, native.kind);
        if (native.kind == ImageKind::Ppm) {
            EXPECT_EQ(ReadFile(plain.file), ReadFile(native.file));
            continue;
        }
        const PngReadBack png = ReadPngWhole(ReadFile(native.file));
        ASSERT_TRUE(png.bRead) << "every chunk's CRC right, libpng reads it to its end, no warning: "
                               << png.problem;
        // IHDR, iCCP, a single IDAT and IEND; a further chunk of whatever kind fails here.
        ASSERT_EQ(png.chunks.size(), 4u);
        EXPECT_EQ(png.chunks[1], "iCCP") << "the profile before the image data";
        EXPECT_EQ(png.profile, *cases[i].profile);
        std::string samples;
        for (const auto& row : png.rows)
            samples.append(row.begin(), row.end());
        // Cases 0 and 1, RGB and then grey, are the ones expected as PNG, so the index picks the
        // samples and the colour type. Another PNG case in the table needs these lines changed.
        EXPECT_EQ(samples, i == 0 ? rgb : grey) << "the stored samples";
        EXPECT_EQ(png.colourType, i == 0 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(png.bitDepth, 8);
    }
}

// Tests the decision alone, without a PDF: InspectJpeg gathers the markers, and KeepsCmykJpeg
// judges them together with the colour space and the decode array. The hand-made streams hold no
// picture data.
TEST(NativeJpeg, MarkersAndTheRule) {
    // SOI, an APP2 segment of 70000 bytes (an ICC profile in chunks), APP14, SOF0, SOS.
    std::string jpeg = "\xFF\xD8";
    // A segment's two-byte length ends at 65535, so a long profile needs several segments. Both
    // length bytes are above 0x7F, which shows up a reader that takes them as signed and so misses
    // the APP14 behind them.
    for (int chunk = 0; chunk < 2; ++chunk) {
        jpeg += "\xFF\xE2";
        jpeg += std::string{char(0x88), char(0xB8)}; // 35000
        jpeg += std::string(34998, 'p');
    }
    // The explicit size keeps the zero bytes, at which a plain literal would end, and the split
    // keeps the A of Adobe out of the hex escape. These are 15 of the segment's 16 bytes; each row
    // with a marker adds the last, the colour transform: 0 for none, 1 for YCbCr, 2 for YCCK.
    const std::string app14 = std::string("\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00", 15);
    // The length of 20 is 8 fixed bytes and 3 for each of the 4 components, which the 12 filler
    // bytes stand for.
    const std::string sof = std::string("\xFF\xC0\x00\x14\x08\x00\x05\x00\x06\x04", 10) +
                            std::string(12, '\x01');
    const std::string sos = "\xFF\xDA";
    const double inverted[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    const double plain[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    // The first two rows are kept, and each of the others departs from them in one respect. The
    // zero transform is written as std::string(1, '\0') because appending the literal "\0" would
    // add nothing.
    const struct {
        std::string data;
        bool bDeviceCmyk;
        const double* decode;
        bool bKept;
        const char* reason;
    } rows[] = {
        {jpeg + app14 + std::string(1, '\0') + sof + sos, true, inverted, true, "CMYK after a long profile"},
        {jpeg + app14 + "\x02" + sof + sos, true, inverted, true, "YCCK"},
        {jpeg + app14 + "\x01" + sof + sos, true, inverted, false, "YCbCr of four components"},
        {jpeg + app14 + std::string(1, '\0') + sof + sos, true, plain, false, "inks as stored"},
        {jpeg + app14 + std::string(1, '\0') + sof + sos, false, inverted, false, "not DeviceCMYK"},
        {jpeg + sof + sos, true, inverted, false, "no Adobe marker"},
        {jpeg + sos + app14 + std::string(1, '\0') + sof, true, inverted, false, "a marker after the scan"},
        {jpeg.substr(0, 1000), true, inverted, false, "cut short"},
    };
    for (const auto& row : rows) {
        const JpegMarkers markers = InspectJpeg(
            reinterpret_cast<const unsigned char*>(row.data.data()), row.data.size());
        EXPECT_EQ(KeepsCmykJpeg(markers, row.bDeviceCmyk, row.decode), row.bKept) << row.reason;
    }
}

// Fax data the engine reports an error on is written as PBM, its errors reported once.
TEST_F(NativeOutputTest, FaxDataTheEngineReportsAnErrorOnStaysPbm) {
    std::string g4 =
        FaxStrip(FaxPicture(kWidth, kHeight), kWidth, kHeight, COMPRESSION_CCITTFAX4);
    ASSERT_GT(g4.size(), 8u);
    // 24 zero bits in a row are more than a fax code word starts with, so the decoder fails
    // partway through the data. The length stays the same.
    g4.replace(g4.size() / 2, 3, std::string(3, '\0'));
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(kWidth, kHeight,
                                   "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter "
                                   "/CCITTFaxDecode /DecodeParms << /K -1 /Columns 37 >>",
                                   g4)});
    // ExportBoth does not fit here, as it demands a result of 0 from both runs; this test leaves
    // the results unchecked.
    ASSERT_TRUE(pdf.WriteTo(m_dir / "doc.pdf"));
    ExportOptions options;
    options.bRecordImages = true;
    ExportRun plain = RunExport(m_dir / "doc.pdf", m_dir / "plain", options, m_plain);
    options.format.bNative = true;
    ExportRun native = RunExport(m_dir / "doc.pdf", m_dir / "native", options, m_native);
    ASSERT_EQ(1u, m_native.images.size());
    EXPECT_EQ(ImageKind::Pbm, m_native.images[0].kind);
    EXPECT_NE(std::string::npos, plain.err.find("Error")) << "the fixture must make an error";
    // The output names differ between the runs, so each text is compared only up to its first
    // mention; without one, find returns npos and substr takes the whole text. An error repeated
    // before that point would make the texts differ.
    EXPECT_EQ(plain.err.substr(0, plain.err.find("plain")),
              native.err.substr(0, native.err.find("native")));
    EXPECT_EQ(m_plain.images[0].warning, m_native.images[0].warning);
    EXPECT_EQ(ReadFile(m_plain.images[0].file), ReadFile(m_native.images[0].file));
}

// With alpha asked for too, a masked image becomes a PNG with alpha and the others keep their
// native files; what has no native file is PNG.
TEST_F(NativeOutputTest, MaskedImagesTakeTheirAlphaBeforeTheirNativeFile) {
    const std::string rgb = PseudoRandomBytes(5 * 4 * 3, 21);
    const std::string jp2 = EncodeJpx(5, 4, 3, rgb, false);
    const std::string g4 =
        FaxStrip(FaxPicture(kWidth, kHeight), kWidth, kHeight, COMPRESSION_CCITTFAX4);
    ASSERT_FALSE(jp2.empty() || g4.empty());
    PdfWriter pdf;
    // Used through the first image's /SMask and not drawn itself, so it gets no record of its own.
    const int mask = pdf.AddImage(5, 4, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                  PseudoRandomBytes(5 * 4, 22));
    pdf.AddImagePage(
        {pdf.AddImage(5, 4, "/ColorSpace /DeviceRGB /Filter /JPXDecode /SMask " +
                                PdfWriter::Ref(mask), jp2),
         pdf.AddImage(5, 4, "/ColorSpace /DeviceRGB /Filter /JPXDecode", jp2),
         pdf.AddImage(kWidth, kHeight,
                      "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                      "/DecodeParms << /K -1 /Columns 37 >>",
                      g4),
         pdf.AddImage(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", "\x10\x20")});
    ASSERT_TRUE(pdf.WriteTo(m_dir / "doc.pdf"));
    ExportOptions options;
    options.bRecordImages = true;
    options.format.bAlpha = true;
    options.format.bNative = true;
    ExportRun run = RunExport(m_dir / "doc.pdf", m_dir / "both", options, m_native);
    ASSERT_EQ(0, run.result) << run.err;
    // In page order. The first two images share the same JP2 data, so the soft mask alone makes
    // the first a PNG. The last has no filter and thus no native file, and becomes a PNG although
    // it has no mask.
    const struct {
        ImageKind kind;
        ImageMask mask;
    } expected[] = {{ImageKind::Png, ImageMask::SoftMask},
                    {ImageKind::Jp2, ImageMask::None},
                    {ImageKind::Tif, ImageMask::None},
                    {ImageKind::Png, ImageMask::None}};
    ASSERT_EQ(std::size(expected), m_native.images.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].kind, m_native.images[i].kind);
        EXPECT_EQ(expected[i].mask, m_native.images[i].mask);
        EXPECT_TRUE(m_native.images[i].bWritten);
    }
    EXPECT_EQ(jp2, ReadFile(m_native.images[1].file));
}

} // namespace
