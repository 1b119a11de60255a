#pragma once
// PNG files checked whole: every chunk's CRC and layout, and libpng's full read (header, every
// row, and the chunks after the image data up to IEND, through png_read_end).
#include <string>
#include <vector>

// What libpng read of a PNG file: its header and its rows as stored (unfiltered, not expanded).
struct PngReadBack {
    bool bRead = false;  // libpng read it to the end without an error or a warning
    std::string problem; // the first fault found, by the chunk walk or libpng; empty when none
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::vector<std::string> chunks; // the chunk types in file order
    std::string profile;             // the iCCP chunk's ICC profile, inflated; empty without one
    std::vector<std::vector<unsigned char>> rows;
};

// The faults of the chunk layout of bytes: the signature, each chunk's length and CRC (over its
// type and data, as the PNG format defines it), IHDR first, IEND last with nothing after it.
// Empty when there are none; chunks, when given, receives the types in order.
std::string PngChunkFaults(const std::string& bytes, std::vector<std::string>* chunks = nullptr);

// Checks the chunks (PngChunkFaults) and reads bytes with libpng to its end (png_read_end), with
// libpng's CRC checks on: bRead only when both find nothing wrong.
PngReadBack ReadPngWhole(const std::string& bytes);
