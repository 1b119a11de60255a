#pragma once
// The eleven output format names in their fixed order: the main dialog's format list, also the
// names the start-up check accepts.

constexpr int OUTPUT_FORMAT_COUNT = 11;
constexpr const char* g_arrOutputFormats[OUTPUT_FORMAT_COUNT] = {
    "BMP 24 Bit", "BMP 8 Bit",      "JPEG",        "GIF",
    "PCX 24 Bit", "PNG 24 Bit",     "PNG 8 Bit",   "PNG 8 Bit (Gray)",
    "PNG 4 Bit",  "PNG Monochrome", "TIFF 24 Bit",
};
