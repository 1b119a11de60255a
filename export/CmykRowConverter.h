#pragma once
// Converts rows of DeviceCMYK pixels to 8-bit RGB with the engine's own per-pixel arithmetic: the
// component values its colour map decodes, its CMYK to RGB matrix in the same order of operations,
// its rounding to 16.16 fixed point and to bytes. A row at a time without virtual calls, four or
// eight pixels at once where the processor has AVX2 or AVX-512 (each lane does the same IEEE
// double operations, without fused multiply-add, so the bytes are the same). Used by one thread.
class GfxImageColorMap;

class CmykRowConverter {
public:
    // The ways to convert: one pixel at a time, or four or eight at once.
    enum class Kernel { Scalar, Avx2, Avx512 };
    // True when this processor can run kernel (Scalar always).
    static bool Supports(Kernel kernel);

    // True when colorMap converts its pixels as DeviceCMYK does (1 to 8 bits per component, decode
    // ranges within [-1, 2]).
    static bool Handles(GfxImageColorMap* colorMap);

    // colorMap: Handles(colorMap) must be true; it is read here only (its decode range).
    explicit CmykRowConverter(GfxImageColorMap* colorMap);

    // in: count pixels of 4 bytes, each below 2^bits; out: count * 3 bytes. count >= 0. With the
    // fastest kernel the processor supports.
    void Convert(const unsigned char* in, unsigned char* out, int count) const;
    // The same with the given kernel, which the processor must support (for the tests).
    void Convert(Kernel kernel, const unsigned char* in, unsigned char* out, int count) const;

private:
    Kernel m_kernel;
    double m_values[4][256]; // each component's byte as the colour map decodes it, as a double
};
