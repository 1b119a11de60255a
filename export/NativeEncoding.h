#pragma once
// When an image keeps its stored encoding in a standard file (--native), and in which file: pure
// rules over what the device knows of an image, so that tests call them without a document.
// Any thread.
//
// The rule: data is kept when the file shows the picture the export would otherwise write.
// - Never for an inline image, nor for data under more than the one filter.
// - CCITT fax data becomes a TIFF of Compression 4 (K < 0), 3 (end-of-line codes; 2-D when
//   K > 0, fill bits when EncodedByteAlign) or 2 (K = 0 without end-of-line codes, each row
//   byte-aligned); other parameters (K = 0 or K > 0 rows neither aligned nor led by end-of-line
//   codes, K < 0 with end-of-line codes or aligned rows), Columns other than the width or Rows
//   other than the height fall back. The PBM reads the samples whatever the colour space and
//   decode array, inverting those of an image and not those of a stencil mask; BlackIs1 and
//   that inversion together give the photometric tag. The device then also checks that libtiff
//   reads the file back to the very rows the engine decodes, without an engine error.
// - JPEG 2000 data stays a JP2 file (.jp2) or a code stream (.j2k) as stored when its colour
//   space is grey or RGB with as many components as the code stream, its decode array is the
//   default, no opacity channel rides along (/SMaskInData) and a JP2 header maps no channels
//   (palette, component mapping, channel definitions); others fall back.
#include <cstddef>
#include <cstdint>

// The file that holds an image's stored data.
enum class NativeFile { None, Jp2, J2k, Tiff };

// The CCITTFaxDecode parameters, with the filter's defaults.
struct CcittParameters {
    int k = 0;
    bool bEndOfLine = false;
    bool bEncodedByteAlign = false;
    int columns = 1728;
    int rows = 0;
    bool bEndOfBlock = true;
    bool bBlackIs1 = false;
};

// The TIFF tags of one strip of fax data.
struct FaxTiffTags {
    int width = 0;
    int height = 0;
    int compression = 0;    // 2: Modified Huffman, 3: T.4, 4: T.6
    uint32_t t4Options = 0; // with compression 3: bit 0 two-dimensional, bit 2 fill bits
    int photometric = 0;    // 0: a 1 bit is black, 1: a 1 bit is white
};

// The tags of a TIFF holding CCITT data of parameters as the PBM of a width x height image (a
// stencil mask when bStencilMask); false when no TIFF compression reads that data (see above).
bool FaxTiffTagsFor(const CcittParameters& parameters, int width, int height, bool bStencilMask,
                    FaxTiffTags& tags);

// The colour space of an image as the rule for JPEG 2000 sees it.
enum class JpxColour { Grey, Rgb, Other };

// What the device knows of a JPEG 2000 image.
struct JpxImage {
    JpxColour colour = JpxColour::Other;
    int colourComponents = 0; // of the colour map
    bool bDefaultDecode = true;
    bool bOpacityInData = false; // /SMaskInData asks for the code stream's opacity
};

// How JPEG 2000 data is stored: a JP2 file (signature box first), a bare code stream (SOC and SIZ
// markers first), or neither.
struct Jpeg2000Layout {
    NativeFile file = NativeFile::None; // Jp2, J2k or None
    int components = 0;                 // from the SIZ segment; 0 when not within the bytes
    // A JP2 header that maps the code stream's components to other channels (a palette, a
    // component mapping or channel definitions): a viewer shows those, not the samples.
    bool bChannelsMapped = false;
};

// The layout of the size bytes at data (the stream's first kilobytes: its boxes up to the code
// stream's SIZ segment).
Jpeg2000Layout InspectJpeg2000(const unsigned char* data, size_t size);

// Whether image's data, laid out as layout, stays as stored: layout.file when so, else None.
NativeFile JpxFileFor(const JpxImage& image, const Jpeg2000Layout& layout);
