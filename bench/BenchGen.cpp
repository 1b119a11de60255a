// Writes the benchmark documents into a folder, the same bytes on every run: large RGB JPEGs
// (with the JPEG files themselves, for the copy baseline), large Flate RGB images (with their
// Flate streams, for the inflate baseline), many small images, CMYK JPEGs, 1-bit scans, and one
// 20000 x 15000 RGB image. With "mixed" after the folder: only mixed/, 40 smaller documents of
// those kinds for the parallel jobs benchmark; with "split": only split/, one 200-page document
// of 1-bit scans and one of 5000 small images, for one document cut among the workers; with
// "native": only native/, a document of fax scans, one of JPEG 2000 photographs and one of CMYK
// JPEGs that keep their data, for bench/native.sh.
#include "FaxFixtures.h"
#include "FixtureData.h"
#include "PdfWriter.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <tiffio.h>
#include <vector>
#include <zlib.h>

namespace {

// Photo-like content: smooth gradients with deterministic noise of the given amplitude.
std::string Picture(int width, int height, int comps, unsigned seed, int amplitude = 16) {
    std::string noise = PseudoRandomBytes(static_cast<size_t>(width) * comps * 3 + 7, seed);
    std::string out(static_cast<size_t>(width) * height * comps, '\0');
    size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < comps; ++c, ++i) {
                int base = (x * (c + 1) / 9 + y * (3 - c % 3) / 7 + static_cast<int>(seed) * 31) & 0xFF;
                int jitter = static_cast<unsigned char>(noise[(static_cast<size_t>(x) * comps + c + y * 7u) % noise.size()]) % amplitude - amplitude / 2;
                out[i] = static_cast<char>(std::min(255, std::max(0, base + jitter)));
            }
    return out;
}

// Flate data of a height x rowBytes image whose rows come from makeRow, compressed row by row
// so that the raw image never has to fit in memory.
template <typename MakeRow>
std::string DeflateRows(int height, size_t rowBytes, MakeRow makeRow) {
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::string out;
    std::vector<unsigned char> row(rowBytes);
    std::vector<unsigned char> buffer(1 << 20);
    for (int y = 0; y < height; ++y) {
        makeRow(y, row.data());
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(rowBytes);
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            rc = deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    return out;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool bOk = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!f || std::fclose(f) != 0 || !bOk)
        throw std::runtime_error("cannot write " + path);
}

void Write(const PdfWriter& pdf, const std::string& path) {
    if (!pdf.WriteTo(path))
        throw std::runtime_error("cannot write " + path);
    std::printf("  %s\n", path.c_str());
}

const std::string kRgb = "/ColorSpace /DeviceRGB /BitsPerComponent 8";

} // namespace

// 40 documents of one to ten pages, five kinds in turn, each exported in a fraction of a second.
void WriteMixed(const std::string& dir) {
    mkdir(dir.c_str(), 0755);
    for (int d = 0; d < 40; ++d) {
        PdfWriter pdf;
        const unsigned seed = 1000 + static_cast<unsigned>(d) * 10;
        switch (d % 5) {
        case 0: // RGB JPEGs
            for (unsigned i = 0; i < 2; ++i)
                pdf.AddImagePage({pdf.AddImage(1600, 1200, kRgb + " /Filter /DCTDecode",
                                               EncodeJpeg(1600, 1200, 3, Picture(1600, 1200, 3, seed + i, 48), 90))});
            break;
        case 1: // Flate RGB
            for (unsigned i = 0; i < 2; ++i)
                pdf.AddImagePage({pdf.AddImage(1200, 900, kRgb + " /Filter /FlateDecode",
                                               DeflateBytes(Picture(1200, 900, 3, seed + i)))});
            break;
        case 2: // CMYK JPEG
            pdf.AddImagePage({pdf.AddImage(
                1000, 750, "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode",
                EncodeJpeg(1000, 750, 4, Picture(1000, 750, 4, seed), 85))});
            break;
        case 3: // many small images
            for (unsigned page = 0; page < 10; ++page) {
                std::vector<int> images;
                for (unsigned i = 0; i < 50; ++i)
                    images.push_back(pdf.AddImage(24, 24, kRgb, Picture(24, 24, 3, seed + page * 50 + i)));
                pdf.AddImagePage(images);
            }
            break;
        default: { // 1-bit scans
            const size_t rowBytes = (2480 + 7) / 8;
            for (unsigned i = 0; i < 2; ++i) {
                std::string noise = PseudoRandomBytes(rowBytes * 64, seed + i);
                std::string data = DeflateRows(3508, rowBytes, [&](int y, unsigned char* row) {
                    for (size_t x = 0; x < rowBytes; ++x)
                        row[x] = (y / 40) % 3 == 0 ? static_cast<unsigned char>(noise[(y % 64) * rowBytes + x]) : 0xFF;
                });
                pdf.AddImagePage({pdf.AddImage(2480, 3508, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode", data)});
            }
            break;
        }
        }
        char name[64];
        std::snprintf(name, sizeof name, "/doc-%02d.pdf", d);
        Write(pdf, dir + name);
    }
}

// pages 1-bit scans of 2480 x 3508 (A4 at 300 dpi), Flate, their noise seeded from seed on.
void WriteScans(const std::string& path, int pages, unsigned seed) {
    PdfWriter pdf;
    const size_t rowBytes = (2480 + 7) / 8;
    for (int i = 0; i < pages; ++i) {
        std::string noise = PseudoRandomBytes(rowBytes * 64, seed + static_cast<unsigned>(i));
        std::string data = DeflateRows(3508, rowBytes, [&](int y, unsigned char* row) {
            for (size_t x = 0; x < rowBytes; ++x)
                row[x] = (y / 40) % 3 == 0 ? static_cast<unsigned char>(noise[(y % 64) * rowBytes + x]) : 0xFF;
        });
        pdf.AddImagePage({pdf.AddImage(2480, 3508, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode", data)});
    }
    Write(pdf, path);
}

// 5000 small RGB images of 24 x 24, 100 a page.
void WriteSmallImages(const std::string& path) {
    PdfWriter pdf;
    for (int page = 0; page < 50; ++page) {
        std::vector<int> images;
        for (int i = 0; i < 100; ++i)
            images.push_back(pdf.AddImage(24, 24, kRgb, Picture(24, 24, 3, page * 100 + i)));
        pdf.AddImagePage(images);
    }
    Write(pdf, path);
}

// A 200-page document of 1-bit scans, and the 5000 small images.
void WriteSplit(const std::string& dir) {
    mkdir(dir.c_str(), 0755);
    WriteScans(dir + "/scans-200.pdf", 200, 5000);
    WriteSmallImages(dir + "/small-images.pdf");
}

// 10 pages of fax data (Group 4) of 2480 x 3508 (A4 at 300 dpi) with lines of text-like runs;
// 6 JPEG 2000 photographs of 1600 x 1200 compressed 20 to 1, three JP2 files and three bare code
// streams.
void WriteNative(const std::string& dir) {
    mkdir(dir.c_str(), 0755);
    {
        PdfWriter pdf;
        const int width = 2480, height = 3508;
        const size_t rowBytes = (width + 7) / 8;
        for (unsigned page = 0; page < 10; ++page) {
            const std::string noise =
                PseudoRandomBytes(static_cast<size_t>(width / 4) * 640, 500 + page);
            std::string bits(rowBytes * height, '\0');
            for (int y = 200; y < height - 200; ++y) {
                if (y % 50 >= 30)
                    continue; // between the lines
                for (int x = 200; x < width - 200; ++x) {
                    // glyphs: cells of 4 x 3 pixels, inked where the noise says, in words
                    const auto n = static_cast<unsigned char>(
                        noise[static_cast<size_t>(y / 3 % 640) * (width / 4) + x / 4]);
                    if ((n & 3) == 0 && (x / 40) % 5 != 4)
                        bits[y * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
                }
            }
            const std::string fax = FaxStrip(bits, width, height, COMPRESSION_CCITTFAX4);
            if (fax.empty())
                throw std::runtime_error("cannot encode fax data");
            pdf.AddImagePage({pdf.AddImage(
                width, height,
                "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                "/DecodeParms << /K -1 /Columns 2480 >>",
                fax)});
        }
        Write(pdf, dir + "/fax-scans.pdf");
    }
    {
        PdfWriter pdf;
        for (unsigned i = 0; i < 6; ++i) {
            const std::string jpx = EncodeJpx(1600, 1200, 3, Picture(1600, 1200, 3, 600 + i, 48),
                                              false, i % 2 == 1, 20);
            if (jpx.empty())
                throw std::runtime_error("cannot encode JPEG 2000 data");
            pdf.AddImagePage({pdf.AddImage(1600, 1200, kRgb + " /Filter /JPXDecode", jpx)});
        }
        Write(pdf, dir + "/jpeg2000.pdf");
    }
    {
        // CMYK JPEGs a JPEG reader shows as the page does: Adobe's marker (which the encoder
        // writes) and the decode array that inverts the inks.
        PdfWriter pdf;
        for (unsigned i = 0; i < 10; ++i)
            pdf.AddImagePage({pdf.AddImage(
                1000, 750,
                "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] "
                "/Filter /DCTDecode",
                EncodeJpeg(1000, 750, 4, Picture(1000, 750, 4, 700 + i), 85))});
        Write(pdf, dir + "/cmyk-jpeg.pdf");
    }
}

int main(int argc, char* argv[]) {
    const std::string mode = argc == 3 ? argv[2] : "";
    if (argc != 2 && !(argc == 3 && (mode == "mixed" || mode == "split" || mode == "native"))) {
        std::fprintf(stderr, "Usage: folinex-bench-gen OUTPUT_FOLDER [mixed|split|native]\n");
        return 64;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    if (argc == 3) {
        try {
            if (mode == "mixed")
                WriteMixed(dir + "/mixed");
            else if (mode == "split")
                WriteSplit(dir + "/split");
            else
                WriteNative(dir + "/native");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "folinex-bench-gen: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    mkdir((dir + "/jpeg-rgb").c_str(), 0755);
    try {
        { // 40 RGB JPEGs of 3000 x 2000, one a page; the JPEG files go beside for the copy.
            PdfWriter pdf;
            for (int i = 0; i < 40; ++i) {
                std::string jpeg = EncodeJpeg(3000, 2000, 3, Picture(3000, 2000, 3, i, 48), 90);
                pdf.AddImagePage({pdf.AddImage(3000, 2000, kRgb + " /Filter /DCTDecode", jpeg)});
                char name[64];
                std::snprintf(name, sizeof name, "/jpeg-rgb/photo-%03d.jpg", i);
                WriteBytes(dir + name, jpeg);
            }
            Write(pdf, dir + "/jpeg-rgb.pdf");
        }
        { // 8 Flate RGB images of 2400 x 1600; their Flate streams go beside for the inflate.
            PdfWriter pdf;
            mkdir((dir + "/flate-rgb").c_str(), 0755);
            for (int i = 0; i < 8; ++i) {
                std::string flate = DeflateBytes(Picture(2400, 1600, 3, 100 + i));
                pdf.AddImagePage({pdf.AddImage(2400, 1600, kRgb + " /Filter /FlateDecode", flate)});
                char name[64];
                std::snprintf(name, sizeof name, "/flate-rgb/image-%03d.zlib", i);
                WriteBytes(dir + name, flate);
            }
            Write(pdf, dir + "/flate-rgb.pdf");
        }
        { // 6 CMYK JPEGs of 2000 x 1500.
            PdfWriter pdf;
            for (int i = 0; i < 6; ++i)
                pdf.AddImagePage({pdf.AddImage(
                    2000, 1500, "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode",
                    EncodeJpeg(2000, 1500, 4, Picture(2000, 1500, 4, 200 + i), 85))});
            Write(pdf, dir + "/cmyk-jpeg.pdf");
        }
        WriteSmallImages(dir + "/small-images.pdf");
        WriteScans(dir + "/scans-1bit.pdf", 20, 300);
        { // One 20000 x 15000 RGB image (900 MB of pixels), Flate.
            PdfWriter pdf;
            const int width = 20000;
            std::string data = DeflateRows(15000, static_cast<size_t>(width) * 3, [&](int y, unsigned char* row) {
                for (int x = 0; x < width; ++x) {
                    row[3 * x] = static_cast<unsigned char>(x / 80);
                    row[3 * x + 1] = static_cast<unsigned char>(y / 60);
                    row[3 * x + 2] = static_cast<unsigned char>((x + y) / 140);
                }
            });
            pdf.AddImagePage({pdf.AddImage(width, 15000, kRgb + " /Filter /FlateDecode", data)});
            Write(pdf, dir + "/huge-rgb.pdf");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folinex-bench-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
