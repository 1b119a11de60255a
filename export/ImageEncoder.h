#pragma once
// Writes one image's file from what the device reads for it: bilevel rows, 8-bit colour rows,
// or the stored (still encoded) data. The image's kind picks the encoder (MakeImageEncoder); the
// device reads the image, checks the limits against what the encoder declares and hands the
// bytes over. Used by one thread; lives for one image.
#include "ExportOutcome.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ImageFile;
class PngEncoder;
class Stream;

class ImageEncoder {
public:
    // What the device hands the encoder.
    enum class Input {
        Bilevel,    // rows of (width + 7) / 8 bytes, high bit first, 1 black (BlackIsZero flips)
        Rgb8,       // rows of width * 3 bytes
        GreyAlpha8, // rows of width * 2 bytes: grey, alpha
        Rgba8,      // rows of width * 4 bytes
        Grey8,      // rows of width bytes
        Stored,     // the bytes beneath the image's last filter, as stored
    };

    virtual ~ImageEncoder() = default;
    Input GetInput() const { return m_input; }
    // True when Write must be handed whole rows (else any split of the bytes).
    virtual bool WholeRows() const = 0;
    // True when bilevel data is wanted with 0 for black.
    virtual bool BlackIsZero() const { return false; }
    // True when the file is the stored bytes unchanged (the device may copy them file to file).
    virtual bool CopiesVerbatim() const { return false; }
    // The bytes of the image's data in a width x height file, checked against the file size
    // limit before it is opened; -1 when only known once written.
    virtual int64_t DataBytes(int width, int height) const = 0;
    // Starts the file (not owned; outlives the encoder). False on failure (Failure() or the
    // file's Status() says why).
    virtual bool Begin(ImageFile& file, int width, int height) = 0;
    // Appends data (see Input and WholeRows). False on failure; later calls then fail too.
    virtual bool Write(const unsigned char* data, size_t size) = 0;
    // Ends the file once all the data is written. False on failure.
    virtual bool Finish() = 0;
    // The encoder's own failure text; empty when none or when only the file failed.
    virtual std::string Failure() const { return ""; }

protected:
    explicit ImageEncoder(Input input) : m_input(input) {}

private:
    Input m_input;
};

// The bytes of one row of input for an image width pixels wide (Stored: 0).
int64_t InputRowBytes(ImageEncoder::Input input, int width);

// The encoder of kind for input: PBM for Pbm (Bilevel), PPM for Ppm (Rgb8), PNG for Png at
// pngLevel (0-9; with alpha for GreyAlpha8 and Rgba8), the stored bytes for Jpeg, Jp2 and J2k,
// a TIFF around them for Tif (fax data). A PNG is written through the encoder in png, made there
// at the first PNG and kept by the caller (for its buffers), outliving the result. str: the
// image's stream, for encoders that take parameters from it. Null when kind cannot be written
// from input.
std::unique_ptr<ImageEncoder> MakeImageEncoder(ImageKind kind, ImageEncoder::Input input,
                                               Stream* str, std::unique_ptr<PngEncoder>& png,
                                               int pngLevel);
