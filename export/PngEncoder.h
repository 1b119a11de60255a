#pragma once
// Encodes images as PNG into an ImageFile, row by row: 8-bit RGB, 1-bit grey (0 is black), or
// 8-bit grey, or 8-bit grey or RGB with alpha. The chunks (signature, IHDR, iCCP, IDAT, IEND) are written here. The
// rows are cut into blocks of a fixed number of rows (decided by the row's size alone), and each
// block is filtered and deflated on its own as one part of the image's deflate stream
// (BlockDeflater): on the calling thread, or, when cores are lent, on a helper thread as well, a
// few blocks at a time, so that memory stays at a few blocks whatever the image's height. The
// bytes of a file depend only on its rows and level, never on the threads or cores.
// One encoder serves one image after another and keeps its buffers and threads between them.
// Its calls come from one thread.
#include <memory>
#include <string>
#include <vector>

class CCoreTokens;
class ImageFile;

class PngEncoder {
public:
    enum class Pixels { Rgb8, Grey1, GreyAlpha8, Rgba8, Grey8 };

    // cores: the cores the encoder's helper threads may borrow (borrowed, outlives the encoder;
    // shared with other processes); null: every block is deflated on the calling thread.
    explicit PngEncoder(CCoreTokens* cores = nullptr);
    ~PngEncoder(); // ends the helper threads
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
    // (Grey1), width (Grey8), width * 2 (GreyAlpha8: grey, alpha) or width * 4 (Rgba8). The row
    // is copied: its buffer may change once the call returns. False on failure; later calls then
    // fail too.
    bool WriteRow(const unsigned char* row);
    // Ends the image once all rows are written. False on failure.
    bool Finish();
    // The encoder's own failure text; empty when none (or when only the file failed).
    const std::string& Error() const;

    // The rows of one block for rows of rowBytes bytes (filter byte excluded): the blocks of an
    // image hold about 256 KiB each, at least one row.
    static size_t RowsPerBlock(size_t rowBytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
