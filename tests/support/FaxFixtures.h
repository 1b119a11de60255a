#pragma once
// CCITT fax data for PDF fixtures, encoded by libtiff: the one strip of a fax TIFF.
#include <cstdint>
#include <string>

// The strip of a width x height TIFF that libtiff writes of bits (rows of (width + 7) / 8 bytes,
// 1 black) with compression (COMPRESSION_CCITTFAX3, _CCITTFAX4 or _CCITTRLE), its Group 3
// options, and faxMode when >= 0 (e.g. FAXMODE_NOEOL). Empty on failure.
std::string FaxStrip(const std::string& bits, int width, int height, int compression,
                     uint32_t group3Options = 0, int faxMode = -1);
