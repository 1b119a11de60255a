#pragma once
// Converts rows of an image to 8-bit RGB, the same bytes as converting pixel by pixel through the
// engine's colour map, but faster where it can be: a table for single-component images, the
// colour map's own row conversion where it gives the same bytes, the engine's CMYK arithmetic
// reproduced for DeviceCMYK, the pixel-by-pixel conversion otherwise. Used by one thread; lives for one image.
#include "CmykRowConverter.h"

#include <memory>
#include <vector>

class GfxImageColorMap;

class RowConverter {
public:
    // colorMap: the image's colour map (not owned; must outlive the converter).
    explicit RowConverter(GfxImageColorMap* colorMap);

    // in: count pixels of the colour map's component count, one byte each (as the engine's pixel
    // reader gives them); out: count * 3 bytes. count >= 0.
    void Convert(unsigned char* in, unsigned char* out, int count);

private:
    enum Mode { Table, Line, Cmyk, Pixel };
    GfxImageColorMap* m_pColorMap;
    int m_nComps;
    Mode m_mode = Pixel;
    std::vector<unsigned char> m_table;
    std::unique_ptr<CmykRowConverter> m_pCmyk;
};
