#include "NativeData.h"

#include "FaxTiff.h"
#include "StreamData.h"

#include <CBufferedFileStream.h>
#include <CErrorChannel.h>
#include <FilterChain.h>

#include <Dict.h>
#include <GfxState.h>
#include <Object.h>
#include <Stream.h>

#include <algorithm>
#include <cstring>

namespace {
// Fax data is held in memory while its TIFF is made and checked; more than this is written as
// PBM (a page of fax data is rarely above a few megabytes; the check holds about three copies).
constexpr int64_t kMaxFaxBytes = int64_t(64) << 20;
// Decoded fax bytes checked against libtiff's reading: larger images are written as PBM.
constexpr int64_t kMaxFaxPixels = int64_t(1) << 32;

Object Lookup(Dict* dict, const char* name, const char* shortName) {
    Object value = dict->lookup(name);
    if (value.isNull())
        value = dict->lookup(shortName);
    return value;
}

// The parameters of the image's one filter; false when it has more than one (or none).
bool OneFilter(Stream* str, Object& parms) {
    std::vector<pdfobjects::FilterStep> chain = pdfobjects::ReadFilterChain(str->getDict());
    if (chain.size() != 1)
        return false;
    parms = std::move(chain[0].params);
    return true;
}

CcittParameters CcittParametersOf(const Object& parms) {
    CcittParameters p;
    if (!parms.isDict())
        return p;
    Object value = parms.dictLookup("K");
    if (value.isInt())
        p.k = value.getInt();
    if ((value = parms.dictLookup("EndOfLine")).isBool())
        p.bEndOfLine = value.getBool();
    if ((value = parms.dictLookup("EncodedByteAlign")).isBool())
        p.bEncodedByteAlign = value.getBool();
    if ((value = parms.dictLookup("Columns")).isInt())
        p.columns = value.getInt();
    if ((value = parms.dictLookup("Rows")).isInt())
        p.rows = value.getInt();
    if ((value = parms.dictLookup("EndOfBlock")).isBool())
        p.bEndOfBlock = value.getBool();
    if ((value = parms.dictLookup("BlackIs1")).isBool())
        p.bBlackIs1 = value.getBool();
    return p;
}

// The TIFF of the fax data beneath str, when libtiff reads it back to exactly the rows of the
// PBM that the engine's decoding gives; empty otherwise.
std::vector<unsigned char> FaxTiffOf(Stream* str, const FaxTiffTags& tags, bool bStencilMask,
                                     const std::function<bool()>& shouldStop) {
    if (static_cast<int64_t>(tags.width) * tags.height >= kMaxFaxPixels)
        return {};
    std::vector<unsigned char> stored;
    if (!ReadStreamData(str->getNextStream(), kMaxFaxBytes, stored) || stored.empty())
        return {};
    FaxTiff tiff;
    if (!tiff.Make(tags, stored))
        return {};
    const size_t rowBytes = (static_cast<size_t>(tags.width) + 7) / 8;
    // The bits past the width in a row's last byte are no pixels.
    const int spare = static_cast<int>(rowBytes * 8 - static_cast<size_t>(tags.width));
    const unsigned char lastMask = static_cast<unsigned char>(0xFF << spare);
    // The TIFF shows libtiff's bits (1 for black runs) as black under photometric 0, as white
    // under 1; the PBM shows the engine's bits, inverted for an image, with 1 as black.
    const unsigned char flip = (tags.photometric == 1) != !bStencilMask ? 0xFF : 0x00;
    std::vector<unsigned char> engineRow(rowBytes);
    // The engine's errors here are only a verdict: data it reports on is written as PBM, whose
    // decoding reports them once.
    pdfobjects::CErrorChannel quiet(true);
    str->reset();
    bool bSame = true;
    const bool bOk = tiff.ReadRows([&](const unsigned char* row) {
        if (str->doGetChars(static_cast<int>(rowBytes), engineRow.data()) !=
            static_cast<int>(rowBytes))
            return bSame = false; // the PBM would be padded
        for (size_t i = 0; i < rowBytes && bSame; ++i) {
            const unsigned char mask = i + 1 == rowBytes ? lastMask : 0xFF;
            bSame = ((row[i] ^ engineRow[i] ^ flip) & mask) == 0;
        }
        return bSame && !shouldStop();
    });
    str->close();
    if (!bOk || !bSame || quiet.HasEngineError())
        return {};
    return tiff.Bytes();
}

JpxColour JpxColourOf(GfxImageColorMap* colorMap) {
    switch (colorMap->getColorSpace()->getMode()) {
    case csDeviceGray:
    case csCalGray:
        return JpxColour::Grey;
    case csDeviceRGB:
    case csCalRGB:
        return JpxColour::Rgb;
    default:
        return JpxColour::Other;
    }
}

NativeFile JpxFileOf(Stream* str, GfxImageColorMap* colorMap) {
    JpxImage image;
    image.colour = JpxColourOf(colorMap);
    image.colourComponents = colorMap->getNumPixelComps();
    for (int i = 0; i < image.colourComponents; ++i) {
        if (colorMap->getDecodeLow(i) != 0.0 || colorMap->getDecodeHigh(i) != 1.0)
            image.bDefaultDecode = false;
    }
    Object smaskInData = str->getDict()->lookup("SMaskInData");
    image.bOpacityInData = smaskInData.isInt() && smaskInData.getInt() != 0;
    // The boxes before the code stream: a header with a colour profile, metadata.
    std::vector<unsigned char> head(64 * 1024);
    Stream* encoded = str->getNextStream();
    encoded->reset();
    const int got = encoded->doGetChars(static_cast<int>(head.size()), head.data());
    encoded->close();
    const Jpeg2000Layout layout =
        InspectJpeg2000(head.data(), static_cast<size_t>(std::max(got, 0)));
    return JpxFileFor(image, layout);
}
} // namespace

bool FaxTiffTagsOf(Stream* str, int width, int height, FaxTiffTags& tags) {
    Object parms;
    if (str->getKind() != strCCITTFax || !OneFilter(str, parms))
        return false;
    Object mask = Lookup(str->getDict(), "ImageMask", "IM");
    const bool bStencilMask = mask.isBool() && mask.getBool();
    return FaxTiffTagsFor(CcittParametersOf(parms), width, height, bStencilMask, tags);
}

NativeData ChooseNativeData(Stream* str, GfxImageColorMap* colorMap, int width, int height,
                            const std::function<bool()>& shouldStop) {
    NativeData data;
    Object parms;
    if (!str->getNextStream() || !OneFilter(str, parms))
        return data;
    // Data cut by the end of a truncated file is not the image the engine pads it to.
    auto* pFileData = dynamic_cast<pdfobjects::CBufferedFileStream*>(str->getBaseStream());
    if (pFileData && pFileData->IsCutShort())
        return data;
    if (str->getKind() == strJPX && colorMap) {
        data.file = JpxFileOf(str, colorMap);
    } else if (str->getKind() == strCCITTFax) {
        const bool bStencilMask = colorMap == nullptr;
        if (colorMap && (colorMap->getNumPixelComps() != 1 || colorMap->getBits() != 1))
            return data;
        Object mask = Lookup(str->getDict(), "ImageMask", "IM");
        FaxTiffTags tags;
        if (bStencilMask == (mask.isBool() && mask.getBool()) &&
            FaxTiffTagsOf(str, width, height, tags) &&
            !(data.tiff = FaxTiffOf(str, tags, bStencilMask, shouldStop)).empty())
            data.file = NativeFile::Tiff;
    }
    return data;
}
