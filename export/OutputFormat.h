#pragma once
// The kind of file each decoded image becomes, one choice that the command line and the dialog
// fill alike. JPEG data as stored stays .jpg whatever the choice.

// The zlib level of PNG output unless one is given: fast, and still far smaller than PPM on
// photographs and scans.
constexpr int kDefaultPngLevel = 1;

struct OutputFormat {
    enum class Pixels {
        Netpbm, // PBM (1-bit images, stencil masks) and PPM (8-bit RGB)
        Png,    // PNG with the same pixels (1-bit grey, 8-bit RGB)
    };
    Pixels pixels = Pixels::Netpbm;
    int pngLevel = kDefaultPngLevel; // zlib level 0-9 of the PNG files
    // An image drawn with a soft mask, an image mask or colour-key ranges is one PNG with an
    // alpha channel (its mask is no file of its own). Implies PNG: see WritesPng.
    bool bAlpha = false;
    // Stored JPEG 2000 and CCITT fax data in their standard files (.jp2, .j2k, .tif), CMYK and
    // YCCK JPEGs as stored (NativeJpeg.h) and 8-bit ICC-based grey or RGB as PNG with the profile
    // (IccProfile.h), where these show the picture the export would otherwise write.
    bool bNative = false;

    // PNG files in place of PBM and PPM: asked for, or implied by alpha (the one place it is).
    bool WritesPng() const { return pixels == Pixels::Png || bAlpha; }
    // The device's level: pngLevel when PNG files are written, else -1.
    int DeviceLevel() const { return WritesPng() ? pngLevel : -1; }
};
