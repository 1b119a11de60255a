#pragma once
// Encoded data for PDF fixtures: Flate, ASCII85 and JPEG streams built from plain bytes.
#include <initializer_list>
#include <string>

// The bytes of values (each 0..255), for image data written out sample by sample.
std::string Bytes(std::initializer_list<int> values);

// zlib-compressed bytes (for /FlateDecode).
std::string DeflateBytes(const std::string& data);
// ASCII85 text with its "~>" end marker (for /ASCII85Decode).
std::string Ascii85Encode(const std::string& data);
// A baseline JPEG of width x height pixels; components is 1 (grey), 3 (RGB) or 4 (CMYK), and
// pixels holds width * height * components bytes, row by row.
std::string EncodeJpeg(int width, int height, int components, const std::string& pixels,
                       int quality = 90);
// A lossless JPEG 2000 file (JP2) of width x height pixels with components channels, pixels as
// for EncodeJpeg; when bLastIsAlpha the last channel is marked as opacity. Empty on failure.
// bCodestream: a bare code stream in place of the JP2 file; ratio > 0: lossy, that many times
// smaller than the pixels.
std::string EncodeJpx(int width, int height, int components, const std::string& pixels,
                      bool bLastIsAlpha, bool bCodestream = false, int ratio = 0);
// Deterministic pseudo-random bytes (the same seed gives the same bytes everywhere).
std::string PseudoRandomBytes(size_t count, unsigned seed);
