#include "CmykRowConverter.h"

#include <GfxState.h>
#include <GfxState_helpers.h>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FOLINEX_CMYK_AVX2 1
#endif

namespace {

// The fixed-point channel value 0..65536 as a byte: 0 -> 0, 32768 -> 128, 65536 -> 255.
inline unsigned char ChannelToByte(int v) {
    return static_cast<unsigned char>((static_cast<int64_t>(v) * 255 + 32768) >> 16);
}

#ifdef FOLINEX_CMYK_AVX2
// The engine's matrix (GfxState_helpers.h) on four pixels: the same products, each evaluated left
// to right as there, and the same sums in the same order. No fused multiply-add is enabled, so
// every lane rounds exactly as the scalar code does.
__attribute__((target("avx2"))) void ConvertAvx2(const double (*values)[256],
                                                 const unsigned char* in, unsigned char* out,
                                                 int count) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d scale = _mm256_set1_pd(gfxColorComp1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(gfxColorComp1);
    const __m128i k255 = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i order = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
#define mul _mm256_mul_pd
#define add _mm256_add_pd
#define w _mm256_set1_pd
// dblToCol (truncation), clip01, then the byte.
#define toBytes(v)                                                                                 \
    _mm_srli_epi32(                                                                                \
        _mm_add_epi32(_mm_mullo_epi32(_mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(mul(v, scale)), \
                                                                  zero),                           \
                                                    top),                                          \
                                      k255),                                                       \
                      half),                                                                       \
        16)
    for (int n = 0; n + 4 <= count; n += 4, in += 16, out += 12) {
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
        const __m256d c1m1 = mul(c1, m1), c1m = mul(c1, m), cm1 = mul(c, m1), cm = mul(c, m);
        const __m256d c1m1y1 = mul(c1m1, y1), c1m1y = mul(c1m1, y);
        const __m256d c1my1 = mul(c1m, y1), c1my = mul(c1m, y);
        const __m256d cm1y1 = mul(cm1, y1), cm1y = mul(cm1, y);
        const __m256d cmy1 = mul(cm, y1), cmy = mul(cm, y);
        __m256d x = mul(c1m1y1, k1); // 0 0 0 0
        __m256d r = x, g = x, b = x;
        x = mul(c1m1y1, k); // 0 0 0 1
        r = add(r, mul(w(0.1373), x));
        g = add(g, mul(w(0.1216), x));
        b = add(b, mul(w(0.1255), x));
        x = mul(c1m1y, k1); // 0 0 1 0
        r = add(r, x);
        g = add(g, mul(w(0.9490), x));
        x = mul(c1m1y, k); // 0 0 1 1
        r = add(r, mul(w(0.1098), x));
        g = add(g, mul(w(0.1020), x));
        x = mul(c1my1, k1); // 0 1 0 0
        r = add(r, mul(w(0.9255), x));
        b = add(b, mul(w(0.5490), x));
        x = mul(c1my1, k); // 0 1 0 1
        r = add(r, mul(w(0.1412), x));
        x = mul(c1my, k1); // 0 1 1 0
        r = add(r, mul(w(0.9294), x));
        g = add(g, mul(w(0.1098), x));
        b = add(b, mul(w(0.1412), x));
        x = mul(c1my, k); // 0 1 1 1
        r = add(r, mul(w(0.1333), x));
        x = mul(cm1y1, k1); // 1 0 0 0
        g = add(g, mul(w(0.6784), x));
        b = add(b, mul(w(0.9373), x));
        x = mul(cm1y1, k); // 1 0 0 1
        g = add(g, mul(w(0.0588), x));
        b = add(b, mul(w(0.1412), x));
        x = mul(cm1y, k1); // 1 0 1 0
        g = add(g, mul(w(0.6510), x));
        b = add(b, mul(w(0.3137), x));
        x = mul(cm1y, k); // 1 0 1 1
        g = add(g, mul(w(0.0745), x));
        x = mul(cmy1, k1); // 1 1 0 0
        r = add(r, mul(w(0.1804), x));
        g = add(g, mul(w(0.1922), x));
        b = add(b, mul(w(0.5725), x));
        x = mul(cmy1, k); // 1 1 0 1
        b = add(b, mul(w(0.0078), x));
        x = mul(cmy, k1); // 1 1 1 0
        r = add(r, mul(w(0.2118), x));
        g = add(g, mul(w(0.2119), x));
        b = add(b, mul(w(0.2235), x));
        // The four pixels' bytes interleaved as R G B R G B ...: 12 bytes.
        const __m128i rg = _mm_packus_epi32(toBytes(r), toBytes(g));
        const __m128i bb = toBytes(b);
        const __m128i bytes =
            _mm_shuffle_epi8(_mm_packus_epi16(rg, _mm_packus_epi32(bb, bb)), order);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        const int32_t last = _mm_extract_epi32(bytes, 2);
        std::memcpy(out + 8, &last, 4);
    }
#undef mul
#undef add
#undef w
#undef toBytes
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
        const double low = colorMap->getDecodeLow(i), high = colorMap->getDecodeHigh(i);
        if (!(low >= -1 && low <= 2 && high >= -1 && high <= 2))
            return false;
    }
    return true;
}

CmykRowConverter::CmykRowConverter(GfxImageColorMap* colorMap) {
#ifdef FOLINEX_CMYK_AVX2
    m_bVector = __builtin_cpu_supports("avx2");
#else
    m_bVector = false;
#endif
    // The colour map decodes component i of value v as getColor does; the per-pixel conversion
    // then reads it back as a double.
    for (int i = 0; i < 4; ++i) {
        for (int v = 0; v < 256; ++v) {
            unsigned char pixel[4] = {0, 0, 0, 0};
            pixel[i] = static_cast<unsigned char>(v);
            GfxColor color;
            colorMap->getColor(pixel, &color);
            m_values[i][v] = colToDbl(color.c[i]);
        }
    }
}

void CmykRowConverter::ConvertScalar(const unsigned char* in, unsigned char* out,
                                     int count) const {
    for (int n = 0; n < count; ++n, in += 4, out += 3) {
        const double c = m_values[0][in[0]], m = m_values[1][in[1]];
        const double y = m_values[2][in[2]], k = m_values[3][in[3]];
        double r, g, b;
        cmykToRGBMatrixMultiplication(c, m, y, k, 1 - c, 1 - m, 1 - y, 1 - k, r, g, b);
        out[0] = ChannelToByte(clip01(dblToCol(r)));
        out[1] = ChannelToByte(clip01(dblToCol(g)));
        out[2] = ChannelToByte(clip01(dblToCol(b)));
    }
}

void CmykRowConverter::Convert(const unsigned char* in, unsigned char* out, int count) const {
    int done = 0;
#ifdef FOLINEX_CMYK_AVX2
    if (m_bVector) {
        done = count & ~3;
        ConvertAvx2(m_values, in, out, done);
    }
#endif
    ConvertScalar(in + static_cast<size_t>(done) * 4, out + static_cast<size_t>(done) * 3,
                  count - done);
}
