#include "FaxFixtures.h"

#include "TempDir.h"

#include <tiffio.h>

std::string FaxStrip(const std::string& bits, int width, int height, int compression,
                     uint32_t group3Options, int faxMode) {
    TempDir dir;
    const std::string path = dir / "fixture.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return "";
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, group3Options);
    if (faxMode >= 0)
        TIFFSetField(tif, TIFFTAG_FAXMODE, faxMode);
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::string row;
    for (int y = 0; y < height; ++y) {
        row = bits.substr(static_cast<size_t>(y) * rowBytes, rowBytes);
        TIFFWriteScanline(tif, &row[0], static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tif);
    if (!(tif = TIFFOpen(path.c_str(), "r")))
        return "";
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    std::string strip(static_cast<size_t>(counts ? counts[0] : 0), '\0');
    if (strip.empty() ||
        TIFFReadRawStrip(tif, 0, &strip[0], static_cast<tmsize_t>(strip.size())) < 0)
        strip.clear();
    TIFFClose(tif);
    return strip;
}
