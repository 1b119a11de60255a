/*
 * Turns four-byte CMYK pixels into three-byte RGB, in vector groups with a scalar loop for the
 * rest. Construction has the colour map decode the 256 possible bytes of each component into
 * m_values and picks the widest kernel the processor runs; Convert then works from that table
 * alone. The kernels look up the components, apply the matrix, scale to 16.16 fixed point,
 * truncate, clamp and round to bytes. One row can pass through both a vector kernel and the scalar
 * loop, so they must give identical bytes, or the last pixels of a row would differ from their
 * neighbours.
 */
#include "CmykRowConverter.h"

#include <GfxState.h>
#include <GfxState_helpers.h>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Guards the vector code at compile time. The kernels carry their own target attributes, so the
// file needs no special processor flags, and Supports decides at run time whether they may be
// used.
#define FOLINEX_CMYK_SIMD 1
#endif

namespace {

// The fixed-point channel value 0..65536 as a byte: 0 -> 0, 32768 -> 128, 65536 -> 255.
inline unsigned char ChannelToByte(int v) {
    // Adding 32768, half of 65536, rounds to nearest: 257 gives 65535 + 32768 = 98303 and so 1,
    // while 128 gives 32640 + 32768 = 65408 and so 0. The input must already be clipped, since the
    // cast keeps only the low eight bits.
    return static_cast<unsigned char>((static_cast<int64_t>(v) * 255 + 32768) >> 16);
}

#ifdef FOLINEX_CMYK_SIMD
// The engine's matrix (GfxState_helpers.h) on a vector of pixels: the same products, each
// evaluated left to right as there (shared factors computed once give the same values), and the
// same sums in the same order. MUL, ADD and W are the vector width's multiply, add and broadcast;
// c, m, y, k, c1, m1, y1, k1 are in scope; r, g, b are set.
#define FOLINEX_CMYK_MATRIX(V)                                                                     \
    const V c1m1 = MUL(c1, m1), c1m = MUL(c1, m), cm1 = MUL(c, m1), cm = MUL(c, m);              \
    const V c1m1y1 = MUL(c1m1, y1), c1m1y = MUL(c1m1, y), c1my1 = MUL(c1m, y1);                  \
    const V c1my = MUL(c1m, y), cm1y1 = MUL(cm1, y1), cm1y = MUL(cm1, y);                        \
    const V cmy1 = MUL(cm, y1), cmy = MUL(cm, y);                                                \
    V x = MUL(c1m1y1, k1); /* 0 0 0 0 */                                                         \
    V r = x, g = x, b = x;                                                                       \
    x = MUL(c1m1y1, k); /* 0 0 0 1 */                                                            \
    r = ADD(r, MUL(W(0.1373), x));                                                               \
    g = ADD(g, MUL(W(0.1216), x));                                                               \
    b = ADD(b, MUL(W(0.1255), x));                                                               \
    x = MUL(c1m1y, k1); /* 0 0 1 0 */                                                            \
    r = ADD(r, x);                                                                               \
    g = ADD(g, MUL(W(0.9490), x));                                                               \
    x = MUL(c1m1y, k); /* 0 0 1 1 */                                                             \
    r = ADD(r, MUL(W(0.1098), x));                                                               \
    g = ADD(g, MUL(W(0.1020), x));                                                               \
    x = MUL(c1my1, k1); /* 0 1 0 0 */                                                            \
    r = ADD(r, MUL(W(0.9255), x));                                                               \
    b = ADD(b, MUL(W(0.5490), x));                                                               \
    x = MUL(c1my1, k); /* 0 1 0 1 */                                                             \
    r = ADD(r, MUL(W(0.1412), x));                                                               \
    x = MUL(c1my, k1); /* 0 1 1 0 */                                                             \
    r = ADD(r, MUL(W(0.9294), x));                                                               \
    g = ADD(g, MUL(W(0.1098), x));                                                               \
    b = ADD(b, MUL(W(0.1412), x));                                                               \
    x = MUL(c1my, k); /* 0 1 1 1 */                                                              \
    r = ADD(r, MUL(W(0.1333), x));                                                               \
    x = MUL(cm1y1, k1); /* 1 0 0 0 */                                                            \
    g = ADD(g, MUL(W(0.6784), x));                                                               \
    b = ADD(b, MUL(W(0.9373), x));                                                               \
    x = MUL(cm1y1, k); /* 1 0 0 1 */                                                             \
    g = ADD(g, MUL(W(0.0588), x));                                                               \
    b = ADD(b, MUL(W(0.1412), x));                                                               \
    x = MUL(cm1y, k1); /* 1 0 1 0 */                                                             \
    g = ADD(g, MUL(W(0.6510), x));                                                               \
    b = ADD(b, MUL(W(0.3137), x));                                                               \
    x = MUL(cm1y, k); /* 1 0 1 1 */                                                              \
    g = ADD(g, MUL(W(0.0745), x));                                                               \
    x = MUL(cmy1, k1); /* 1 1 0 0 */                                                             \
    r = ADD(r, MUL(W(0.1804), x));                                                               \
    g = ADD(g, MUL(W(0.1922), x));                                                               \
    b = ADD(b, MUL(W(0.5725), x));                                                               \
    x = MUL(cmy1, k); /* 1 1 0 1 */                                                              \
    b = ADD(b, MUL(W(0.0078), x));                                                               \
    x = MUL(cmy, k1); /* 1 1 1 0 */                                                              \
    r = ADD(r, MUL(W(0.2118), x));                                                               \
    g = ADD(g, MUL(W(0.2119), x));                                                               \
    b = ADD(b, MUL(W(0.2235), x));

// A channel value after dblToCol (truncated) as clip01 and then the byte conversion give it.
__attribute__((target("avx2"))) inline __m128i ToByte(__m128i v) {
    // Clamping comes first so that the 32-bit product cannot overflow: it reaches at most 65536 *
    // 255 + 32768 = 16744448. The results are then 0 to 255, which the saturating packs in
    // StoreFour leave unchanged.
    v = _mm_min_epi32(_mm_max_epi32(v, _mm_setzero_si128()), _mm_set1_epi32(gfxColorComp1));
    return _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(v, _mm_set1_epi32(255)),
                                        _mm_set1_epi32(32768)),
                          16);
}

// Four pixels' channel values (after dblToCol) as bytes interleaved R G B R G B ...: 12 bytes
// written to out.
__attribute__((target("avx2"))) inline void StoreFour(__m128i r, __m128i g, __m128i b,
                                                      unsigned char* out) {
    // After the packs the bytes lie as four reds, four greens, four blues and the blues again.
    // Indices 0, 4, 8 gather pixel 0, then 1, 5, 9 pixel 1, and so on; -1 zeroes the four bytes
    // that are not stored.
    const __m128i order = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    const __m128i blue = ToByte(b);
    const __m128i bytes = _mm_shuffle_epi8(
        _mm_packus_epi16(_mm_packus_epi32(ToByte(r), ToByte(g)), _mm_packus_epi32(blue, blue)),
        order);
    // Eight bytes and then four are stored, because a full 16-byte store would write four bytes
    // past the group and, at the end of a row, past the count * 3 bytes promised by the caller.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const int32_t last = _mm_extract_epi32(bytes, 2);
    std::memcpy(out + 8, &last, 4);
}

// Converts count pixels (a multiple of 4) four at a time.
__attribute__((target("avx2"))) void ConvertAvx2(const double (*values)[256],
                                                 const unsigned char* in, unsigned char* out,
                                                 int count) {
#define MUL _mm256_mul_pd
#define ADD _mm256_add_pd
#define W _mm256_set1_pd
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d scale = _mm256_set1_pd(gfxColorComp1);
    // Four pixels take 16 input bytes and give 12 output bytes. A remainder would be left
    // unconverted, so Convert passes a rounded count and finishes the row itself.
    for (int n = 0; n + 4 <= count; n += 4, in += 16, out += 12) {
        // _mm256_set_pd takes its highest lane first, so naming in[12] first and in[0] last puts
        // pixel 0 in lane 0, and the lanes reach StoreFour in pixel order.
        const __m256d c = _mm256_set_pd(values[0][in[12]], values[0][in[8]], values[0][in[4]],
                                        values[0][in[0]]);
        const __m256d m = _mm256_set_pd(values[1][in[13]], values[1][in[9]], values[1][in[5]],
                                        values[1][in[1]]);
        const __m256d y = _mm256_set_pd(values[2][in[14]], values[2][in[10]], values[2][in[6]],
                                        values[2][in[2]]);
        const __m256d k = _mm256_set_pd(values[3][in[15]], values[3][in[11]], values[3][in[7]],
                                        values[3][in[3]]);
        const __m256d c1 = _mm256_sub_pd(one, c), m1 = _mm256_sub_pd(one, m);
        const __m256d y1 = _mm256_sub_pd(one, y), k1 = _mm256_sub_pd(one, k);
        // Leaves r, g and b as unclamped doubles. A decode range reaching outside 0 to 1 can push
        // them beyond it too, so scaling and truncation run first and ToByte clamps the integers,
        // the order the scalar loop follows.
        FOLINEX_CMYK_MATRIX(__m256d)
        StoreFour(_mm256_cvttpd_epi32(MUL(r, scale)), _mm256_cvttpd_epi32(MUL(g, scale)),
                  _mm256_cvttpd_epi32(MUL(b, scale)), out);
    }
#undef MUL
#undef ADD
#undef W
}

// The eight values of channel i of the pixels at in, as doubles.
#define FOLINEX_CMYK_EIGHT(i)                                                                      \
    _mm512_set_pd(values[i][in[28 + i]], values[i][in[24 + i]], values[i][in[20 + i]],             \
                  values[i][in[16 + i]], values[i][in[12 + i]], values[i][in[8 + i]],              \
                  values[i][in[4 + i]], values[i][in[i]])

// Converts count pixels (a multiple of 8) eight at a time.
__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx2"))) void ConvertAvx512(
    const double (*values)[256], const unsigned char* in, unsigned char* out, int count) {
#define MUL _mm512_mul_pd
#define ADD _mm512_add_pd
#define W _mm512_set1_pd
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d scale = _mm512_set1_pd(gfxColorComp1);
    for (int n = 0; n + 8 <= count; n += 8, in += 32, out += 24) {
        const __m512d c = FOLINEX_CMYK_EIGHT(0), m = FOLINEX_CMYK_EIGHT(1);
        const __m512d y = FOLINEX_CMYK_EIGHT(2), k = FOLINEX_CMYK_EIGHT(3);
        const __m512d c1 = _mm512_sub_pd(one, c), m1 = _mm512_sub_pd(one, m);
        const __m512d y1 = _mm512_sub_pd(one, y), k1 = _mm512_sub_pd(one, k);
        FOLINEX_CMYK_MATRIX(__m512d)
        const __m256i ri = _mm512_maskz_cvttpd_epi32(0xFF, MUL(r, scale));
        // The mask 0xFF keeps all eight lanes, so this is a plain truncating conversion to eight
        // 32-bit integers.
        const __m256i gi = _mm512_maskz_cvttpd_epi32(0xFF, MUL(g, scale));
        const __m256i bi = _mm512_maskz_cvttpd_epi32(0xFF, MUL(b, scale));
        StoreFour(_mm256_castsi256_si128(ri), _mm256_castsi256_si128(gi),
                  _mm256_castsi256_si128(bi), out);
        // The upper 128 bits hold pixels 4 to 7, so they go 12 bytes further on, after four pixels
        // of three bytes.
        StoreFour(_mm256_extracti128_si256(ri, 1), _mm256_extracti128_si256(gi, 1),
                  _mm256_extracti128_si256(bi, 1), out + 12);
    }
#undef MUL
#undef ADD
#undef W
}
#endif

} // namespace

bool CmykRowConverter::Handles(GfxImageColorMap* colorMap) {
    if (colorMap->getColorSpace()->getMode() != csDeviceCMYK ||
        colorMap->getNumPixelComps() != 4 || colorMap->getBits() < 1 || colorMap->getBits() > 8)
        return false;
    // Decode ranges within [-1, 2] keep every sum far inside the fixed-point range; beyond, the
    // engine's conversion to fixed point overflows, which is left to the pixel-by-pixel path.
    for (int i = 0; i < 4; ++i) {
        // The worst case shows the margin: a value and its complement both stay within [-1, 2], a
        // product of four is at most 16, and sixteen of them with factors up to 1 sum to at most
        // 256, or 16777216 in fixed point, well inside 32 bits.
        const double low = colorMap->getDecodeLow(i), high = colorMap->getDecodeHigh(i);
        // Written as a negated test so that a NaN, for which each comparison is false, is refused
        // as well.
        if (!(low >= -1 && low <= 2 && high >= -1 && high <= 2))
            return false;
    }
    return true;
}

bool CmykRowConverter::Supports(Kernel kernel) {
    switch (kernel) {
    case Kernel::Scalar:
        return true;
#ifdef FOLINEX_CMYK_SIMD
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
    case Kernel::Avx512:
        // Covers every feature in the target attribute of ConvertAvx512, since running it without
        // one of them could raise an illegal instruction. A feature added there has to be added
        // here.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq");
#else
    default:
        return false;
#endif
    }
    return false;
}

// The kernel is chosen once, so a row only branches on it. Filling the table costs 4 * 256 = 1024
// getColor calls, which pays off when one converter serves many rows.
CmykRowConverter::CmykRowConverter(GfxImageColorMap* colorMap)
    : m_kernel(Supports(Kernel::Avx512) ? Kernel::Avx512
               : Supports(Kernel::Avx2) ? Kernel::Avx2
                                        : Kernel::Scalar) {
    // The colour map decodes component i of value v as getColor does; the per-pixel conversion
    // then reads it back as a double.
    for (int i = 0; i < 4; ++i) {
        for (int v = 0; v < 256; ++v) {
            // The other three components stay 0, because only color.c[i] is read from the result.
            unsigned char pixel[4] = {0, 0, 0, 0};
            pixel[i] = static_cast<unsigned char>(v);
            GfxColor color;
            colorMap->getColor(pixel, &color);
            m_values[i][v] = colToDbl(color.c[i]);
        }
    }
}

void CmykRowConverter::Convert(const unsigned char* in, unsigned char* out, int count) const {
    Convert(m_kernel, in, out, count);
}

void CmykRowConverter::Convert(Kernel kernel, const unsigned char* in, unsigned char* out,
                               int count) const {
    int done = 0;
#ifdef FOLINEX_CMYK_SIMD
    if (kernel == Kernel::Avx512) {
        // Rounds down to whole groups of eight: with count 21, done is 16 and the scalar loop
        // converts the last 5. A count under 8 gives 0, and the vector loop does nothing.
        done = count & ~7;
        ConvertAvx512(m_values, in, out, done);
    } else if (kernel == Kernel::Avx2) {
        done = count & ~3;
        ConvertAvx2(m_values, in, out, done);
    }
#else
    (void)kernel;
#endif
    // The rest (or all) one pixel at a time, with the engine's own inline matrix.
    in += static_cast<size_t>(done) * 4;
    // Pixels are four bytes in and three out, so for done = 16 the input moves 64 bytes and the
    // output 48.
    out += static_cast<size_t>(done) * 3;
    for (int n = done; n < count; ++n, in += 4, out += 3) {
        const double c = m_values[0][in[0]], m = m_values[1][in[1]];
        const double y = m_values[2][in[2]], k = m_values[3][in[3]];
        double r, g, b;
        // This function and FOLINEX_CMYK_MATRIX must keep the same coefficients and order of sums.
        // If either changes alone, pixels converted by the two ways in one row no longer match.
        cmykToRGBMatrixMultiplication(c, m, y, k, 1 - c, 1 - m, 1 - y, 1 - k, r, g, b);
        // dblToCol truncates, clip01 limits the result to 0..65536, and only then may
        // ChannelToByte narrow it: r = 0.5 gives 32768 and then 128.
        out[0] = ChannelToByte(clip01(dblToCol(r)));
        out[1] = ChannelToByte(clip01(dblToCol(g)));
        out[2] = ChannelToByte(clip01(dblToCol(b)));
    }
}
