#pragma once
// Encodes images as PNG into an ImageFile, row by row, so that memory stays at a few rows whatever
// the image's height: 8-bit RGB, 1-bit grey (0 is black), or 8-bit grey or RGB with alpha. The chunks (signature, IHDR, IDAT,
// IEND) are written here; the rows are deflated by ISA-L at level 1 and by zlib at the others.
// One encoder serves one image after another and keeps its buffers between them. Used by one
// thread.
#include <memory>
#include <string>
#include <vector>

class ImageFile;

class PngEncoder {
public:
    enum class Pixels { Rgb8, Grey1, GreyAlpha8, Rgba8, Grey8 };

    PngEncoder();
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Starts an image in file (not owned; must outlive the image), writing its header; ends any
    // image begun before. width and height from 1; level: 0 (stored) to 9 (smallest, slowest),
    // as zlib's levels. False on failure: the file's Error() or Error() tells why.
    bool Begin(ImageFile& file, int width, int height, Pixels pixels, int level);
    // The ICC profile of the next image only (an iCCP chunk, the profile zlib-compressed); empty
    // for none.
    void SetProfile(std::vector<unsigned char> profile);
    // Appends the next row: width * 3 bytes (Rgb8), (width + 7) / 8 bytes, high bit first
    // (Grey1), width (Grey8), width * 2 (GreyAlpha8: grey, alpha) or width * 4 (Rgba8). False on failure; later calls then fail too.
    bool WriteRow(const unsigned char* row);
    // Ends the image once all rows are written. False on failure.
    bool Finish();
    // The encoder's own failure text; empty when none (or when only the file failed).
    const std::string& Error() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
