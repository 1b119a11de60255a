/*
 * Turns image data, handed over in pieces, into a file in one of four ways: a Netpbm header
 * followed by the raw rows, PNG rows, an untouched copy of the stored bytes, or a TIFF built
 * around fax data. MakeImageEncoder pairs the wanted kind with the input at hand and gives null
 * for a pair it cannot write. The caller then runs Begin, Write as often as needed, and Finish, in
 * that order, because Begin sets the file or encoder state that the later calls use. The Netpbm
 * and stored encoders pass data to the file at once, while the fax encoder writes nothing until
 * Finish.
 */
#include "ImageEncoder.h"

#include "FaxTiff.h"
#include "ImageFile.h"
#include "NativeData.h"
#include "PngEncoder.h"

#include <cstdio>
#include <vector>

namespace {

// Binary PBM (P4) or PPM (P6): a text header, then the data as handed over.
class NetpbmEncoder : public ImageEncoder {
public:
    explicit NetpbmEncoder(Input input) : ImageEncoder(input) {}
    bool WholeRows() const override { return false; }
    int64_t DataBytes(int width, int height) const override {
        // Counts the pixel data without the text header: a bilevel image 10 wide and 4 high has
        // rows of 2 bytes, so 8. The product is taken in 64 bits because rowBytes is.
        const int64_t rowBytes = InputRowBytes(GetInput(), width);
        return height <= 0 || rowBytes <= 0 ? 0 : height * rowBytes;
    }
    bool Begin(ImageFile& file, int width, int height) override {
        m_pFile = &file;
        // Two ints of at most 11 characters each and the fixed text stay well below 64 bytes, so
        // the header is never cut and length is its true size.
        char header[64];
        const int length = std::snprintf(
            header, sizeof header,
            GetInput() == Input::Bilevel ? "P4\n%d %d\n" : "P6\n%d %d\n255\n", width, height);
        // FileResult converts to bool only explicitly, hence the cast.
        return static_cast<bool>(file.Write(header, static_cast<size_t>(length)));
    }
    bool Write(const unsigned char* data, size_t size) override {
        return static_cast<bool>(m_pFile->Write(data, size));
    }
    bool Finish() override { return true; }

private:
    ImageFile* m_pFile = nullptr;
};

// PNG through the device's encoder, row by row.
class PngRowEncoder : public ImageEncoder {
public:
    PngRowEncoder(Input input, PngEncoder& png, int level)
        : ImageEncoder(input), m_png(png), m_nLevel(level) {}
    bool WholeRows() const override { return true; }
    // PNG grey samples count up from black at 0, the reverse of PBM's 1 for black.
    bool BlackIsZero() const override { return true; }
    int64_t DataBytes(int /*width*/, int /*height*/) const override { return -1; }
    bool Begin(ImageFile& file, int width, int height) override {
        // Rgb8 is what remains after the tests below; MakeImageEncoder refuses Stored for PNG, so
        // it does not end up here.
        PngEncoder::Pixels pixels = PngEncoder::Pixels::Rgb8;
        if (GetInput() == Input::Bilevel)
            pixels = PngEncoder::Pixels::Grey1;
        else if (GetInput() == Input::GreyAlpha8)
            pixels = PngEncoder::Pixels::GreyAlpha8;
        else if (GetInput() == Input::Rgba8)
            pixels = PngEncoder::Pixels::Rgba8;
        else if (GetInput() == Input::Grey8)
            pixels = PngEncoder::Pixels::Grey8;
        return m_png.Begin(file, width, height, pixels, m_nLevel);
    }
    // The size is not passed on, so each call must carry exactly one row.
    bool Write(const unsigned char* data, size_t /*size*/) override { return m_png.WriteRow(data); }
    bool Finish() override { return m_png.Finish(); }
    std::string Failure() const override {
        return "PNG encoder: " + (m_png.Error().empty() ? std::string("failed") : m_png.Error());
    }

private:
    PngEncoder& m_png;
    int m_nLevel;
};

// The stored bytes unchanged (JPEG data is a JPEG file).
class StoredEncoder : public ImageEncoder {
public:
    StoredEncoder() : ImageEncoder(Input::Stored) {}
    bool WholeRows() const override { return false; }
    bool CopiesVerbatim() const override { return true; }
    int64_t DataBytes(int /*width*/, int /*height*/) const override { return -1; }
    bool Begin(ImageFile& file, int /*width*/, int /*height*/) override {
        m_pFile = &file;
        return true;
    }
    bool Write(const unsigned char* data, size_t size) override {
        return static_cast<bool>(m_pFile->Write(data, size));
    }
    bool Finish() override { return true; }

private:
    ImageFile* m_pFile = nullptr;
};

// CCITT fax data as the one strip of a TIFF whose tags come from its decode parameters. libtiff
// lays the file out once the strip's length is known, so the data is held until Finish (the
// device takes only fax data of bounded size this way).
class FaxTiffEncoder : public ImageEncoder {
public:
    explicit FaxTiffEncoder(Stream* str) : ImageEncoder(Input::Stored), m_pStr(str) {}
    bool WholeRows() const override { return false; }
    int64_t DataBytes(int /*width*/, int /*height*/) const override { return -1; }
    bool Begin(ImageFile& file, int width, int height) override {
        m_pFile = &file;
        // The tags are worked out before any data is taken, so a stream without a TIFF form is
        // refused at the start.
        if (!m_pStr || !FaxTiffTagsOf(m_pStr, width, height, m_tags)) {
            m_strFailure = "its fax data has no TIFF form";
            return false;
        }
        return true;
    }
    bool Write(const unsigned char* data, size_t size) override {
        // The bytes are copied, so the caller may reuse its buffer; an error of the file itself
        // can only show in Finish.
        m_strip.insert(m_strip.end(), data, data + size);
        return true;
    }
    bool Finish() override {
        FaxTiff tiff;
        if (!tiff.Make(m_tags, m_strip)) {
            m_strFailure = tiff.Error();
            return false;
        }
        return static_cast<bool>(m_pFile->Write(tiff.Bytes().data(), tiff.Bytes().size()));
    }
    std::string Failure() const override { return "TIFF writer: " + m_strFailure; }

private:
    Stream* m_pStr;
    ImageFile* m_pFile = nullptr;
    FaxTiffTags m_tags;
    std::vector<unsigned char> m_strip;
    std::string m_strFailure;
};

} // namespace

int64_t InputRowBytes(ImageEncoder::Input input, int width) {
    switch (input) {
    case ImageEncoder::Input::Bilevel:
        // Rounds up to whole bytes, so a width of 10 gives 17 / 8 = 2. Widening before the
        // arithmetic, here and below, keeps large widths from overflowing int.
        return (static_cast<int64_t>(width) + 7) / 8;
    case ImageEncoder::Input::Rgb8:
        return static_cast<int64_t>(width) * 3;
    case ImageEncoder::Input::GreyAlpha8:
        return static_cast<int64_t>(width) * 2;
    case ImageEncoder::Input::Rgba8:
        return static_cast<int64_t>(width) * 4;
    case ImageEncoder::Input::Grey8:
        return width;
    case ImageEncoder::Input::Stored:
        return 0;
    }
    return 0;
}

std::unique_ptr<ImageEncoder> MakeImageEncoder(ImageKind kind, ImageEncoder::Input input,
                                               Stream* str, std::unique_ptr<PngEncoder>& png,
                                               int pngLevel) {
    using Input = ImageEncoder::Input;
    switch (kind) {
    case ImageKind::Jpeg:
    case ImageKind::Jp2:
    case ImageKind::J2k:
        return input == Input::Stored ? std::make_unique<StoredEncoder>() : nullptr;
    case ImageKind::Tif:
        return input == Input::Stored ? std::make_unique<FaxTiffEncoder>(str) : nullptr;
    case ImageKind::Pbm:
        return input == Input::Bilevel ? std::make_unique<NetpbmEncoder>(input) : nullptr;
    case ImageKind::Ppm:
        return input == Input::Rgb8 ? std::make_unique<NetpbmEncoder>(input) : nullptr;
    case ImageKind::Png:
        if (input == Input::Stored)
            return nullptr;
        // Later PNGs reuse this object, so two PNG encoders made from the same png must not be in
        // use at once.
        if (!png)
            png = std::make_unique<PngEncoder>();
        return std::make_unique<PngRowEncoder>(input, *png, pngLevel);
    }
    return nullptr;
}
