#pragma once
// Converts rows of DeviceCMYK pixels to 8-bit RGB with the engine's own per-pixel arithmetic: the
// component values its colour map decodes, its CMYK to RGB matrix in the same order of operations,
// its rounding to 16.16 fixed point and to bytes. A row at a time without virtual calls, four
// pixels at once where the processor has AVX2 (each lane does the same IEEE double operations, so
// the bytes are the same). Used by one thread.
class GfxImageColorMap;

class CmykRowConverter {
public:
    // True when colorMap converts its pixels as DeviceCMYK does (1 to 8 bits per component, decode
    // ranges within [-1, 2]).
    static bool Handles(GfxImageColorMap* colorMap);

    // colorMap: Handles(colorMap) must be true; it is read here only (its decode range).
    explicit CmykRowConverter(GfxImageColorMap* colorMap);

    // in: count pixels of 4 bytes, each below 2^bits; out: count * 3 bytes. count >= 0.
    void Convert(const unsigned char* in, unsigned char* out, int count) const;
    // The same conversion one pixel at a time without the vector unit (for the tests).
    void ConvertScalar(const unsigned char* in, unsigned char* out, int count) const;

private:
    bool m_bVector;
    double m_values[4][256]; // each component's byte as the colour map decodes it, as a double
};
