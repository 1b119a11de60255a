#include "RowConverter.h"

#include <GfxState.h>

#include <lcms2.h>

#include <cstdint>
#include <cstring>

namespace {

// The fixed-point channel value 0..65536 as a byte: 0 -> 0, 32768 -> 128, 65536 -> 255.
inline unsigned char ChannelToByte(int v) {
    return static_cast<unsigned char>((static_cast<int64_t>(v) * 255 + 32768) >> 16);
}

void PixelToRgb(GfxImageColorMap* colorMap, const unsigned char* pixel, unsigned char* out) {
    GfxRGB rgb;
    colorMap->getRGB(pixel, &rgb);
    out[0] = ChannelToByte(rgb.r);
    out[1] = ChannelToByte(rgb.g);
    out[2] = ChannelToByte(rgb.b);
}

// An ICC-based space whose data is RGB: its profile says so, or, without a usable profile, its
// alternate space is RGB. Profiles of Lab data take other bytes in the row conversion.
bool IsIccRgb(GfxColorSpace* space) {
    auto* icc = static_cast<GfxICCBasedColorSpace*>(space);
    GfxLCMSProfilePtr profile = icc->getProfile();
    if (profile)
        return cmsGetColorSpace(profile.get()) == cmsSigRgbData;
    const GfxColorSpaceMode alt = icc->getAlt() ? icc->getAlt()->getMode() : csDeviceGray;
    return alt == csDeviceRGB || alt == csCalRGB;
}

// The colour map's own row conversion gives the per-pixel bytes only for RGB spaces read with
// their default decode range (the conversion test checks this); CMYK, Lab data and decode arrays
// differ.
bool IsRowConversionExact(GfxImageColorMap* colorMap) {
    if (!colorMap->useRGBLine() || colorMap->getNumPixelComps() != 3)
        return false;
    switch (colorMap->getColorSpace()->getMode()) {
    case csDeviceRGB:
    case csCalRGB:
        break;
    case csICCBased:
        if (!IsIccRgb(colorMap->getColorSpace()))
            return false;
        break;
    default:
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (colorMap->getDecodeLow(i) != 0.0 || colorMap->getDecodeHigh(i) != 1.0)
            return false;
    }
    return true;
}

} // namespace

RowConverter::RowConverter(GfxImageColorMap* colorMap)
    : m_pColorMap(colorMap), m_nComps(colorMap->getNumPixelComps()) {
    if (m_nComps == 1) {
        int values = colorMap->getBits() >= 8 ? 256 : 1 << colorMap->getBits();
        m_table.resize(static_cast<size_t>(values) * 3);
        for (int v = 0; v < values; ++v) {
            unsigned char pixel = static_cast<unsigned char>(v);
            PixelToRgb(colorMap, &pixel, &m_table[static_cast<size_t>(v) * 3]);
        }
        m_mode = Table;
    } else if (IsRowConversionExact(colorMap)) {
        m_mode = Line;
    } else if (CmykRowConverter::Handles(colorMap)) {
        m_pCmyk = std::make_unique<CmykRowConverter>(colorMap);
        m_mode = Cmyk;
    } else {
        m_mode = Pixel;
    }
}

void RowConverter::Convert(unsigned char* in, unsigned char* out, int count) {
    switch (m_mode) {
    case Table: {
        const size_t values = m_table.size() / 3;
        for (int i = 0; i < count; ++i) {
            size_t v = in[i];
            // Rows only hold values below 2^bits; a stray one goes through the colour map.
            if (v < values)
                std::memcpy(out + 3 * i, &m_table[v * 3], 3);
            else
                PixelToRgb(m_pColorMap, in + i, out + 3 * i);
        }
        break;
    }
    case Line:
        m_pColorMap->getRGBLine(in, out, count);
        break;
    case Cmyk:
        m_pCmyk->Convert(in, out, count);
        break;
    case Pixel:
        for (int i = 0; i < count; ++i)
            PixelToRgb(m_pColorMap, in + static_cast<size_t>(i) * m_nComps, out + 3 * i);
        break;
    }
}
