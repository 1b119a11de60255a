#pragma once
// The engine-facing half of --native: what the rules of NativeEncoding.h need, read from an
// image's stream, and for fax data the TIFF made of it once libtiff reads it back to the rows
// the engine decodes. Used on the thread that draws the page.
#include "NativeEncoding.h"

#include <cstdint>
#include <functional>
#include <vector>

class GfxImageColorMap;
class Stream;

// The file an image's stored data is written as, and for a TIFF the whole file.
struct NativeData {
    NativeFile file = NativeFile::None;
    std::vector<unsigned char> tiff;
};

// The tags of the TIFF for the CCITT fax data of str, the stream of a width x height image that
// is not inline (a stencil mask when its dictionary says ImageMask); false when the data has more
// filters than that one or the rule keeps no TIFF of it.
bool FaxTiffTagsOf(Stream* str, int width, int height, FaxTiffTags& tags);

// For an image that is not inline (colorMap null for a stencil mask) of width x height: the file
// its stored data goes into, or None when it is written as without --native. Reads the data
// (str is reset and closed; fax data is decoded once, shouldStop asked between its rows, true
// giving None). The engine's errors while it decodes are not reported: such data is no TIFF.
NativeData ChooseNativeData(Stream* str, GfxImageColorMap* colorMap, int width, int height,
                            const std::function<bool()>& shouldStop);
