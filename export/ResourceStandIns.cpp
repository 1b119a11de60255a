#include "ResourceStandIns.h"

#include <CZlibFlateStream.h>
#include <StreamStandIn.h>

#include <Dict.h>
#include <Stream.h>
#include <XRef.h>

#include <memory>
#include <vector>

namespace {
// Colour spaces nest (Indexed over DeviceN over ICCBased ...) only a few levels deep, and CMaps
// build on each other as few.
constexpr int kMaxColourSpaceDepth = 8;

std::string SizeText(int64_t bytes) {
    if (bytes > 0 && bytes % (int64_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// True when str decodes to more than bound bytes (counted, never held). Data coded as an image
// (JBIG2, DCT, JPX, fax) is no profile, font or CMap, and is not decoded at all: the engine's
// image decoders decode all that the data declares at the first read.
bool DecodesPast(Stream* str, int64_t bound, pdfobjects::CInflateWitness* witness) {
    int filters = 0;
    bool bFlate = false;
    for (Stream* s = str; s && s->getNextStream(); s = s->getNextStream()) {
        const StreamKind kind = s->getKind();
        if (kind == strJBIG2 || kind == strDCT || kind == strJPX || kind == strCCITTFax)
            return true;
        ++filters;
        bFlate = kind == strFlate;
    }
    // Stored as it is, or through Flate alone (which inflates 1032 times at most): the stored
    // size tells when the bound cannot be passed, without decoding (most fonts and profiles).
    BaseStream* base = str->getBaseStream();
    const int64_t stored = base ? static_cast<int64_t>(base->getLength()) : -1;
    if (stored >= 0 && (filters == 0 || (filters == 1 && bFlate)) &&
        stored <= (filters == 0 ? bound : (bound - 1024) / 1032))
        return false;
    for (bool bEngineFlate : {false, true}) {
        std::unique_ptr<pdfobjects::CZlibFlateStream> zlib;
        if (!bEngineFlate)
            zlib = pdfobjects::CZlibFlateStream::Create(str, witness);
        if (!bEngineFlate && !zlib)
            continue;
        Stream* source = zlib ? zlib.get() : str;
        source->reset();
        std::vector<unsigned char> chunk(64 * 1024);
        int64_t total = 0;
        int got;
        while (total <= bound &&
               (got = source->doGetChars(static_cast<int>(chunk.size()), chunk.data())) > 0)
            total += got;
        source->close();
        if (zlib && zlib->Failed())
            continue; // measured again with the engine's decoder
        return total > bound;
    }
    return false;
}
} // namespace

ResourceStandIns::ResourceStandIns(const ExportLimits& limits, pdfobjects::CInflateWitness* witness)
    : m_limits(limits), m_pWitness(witness) {}

bool ResourceStandIns::Bound(XRef* xref, const Object& ref, int64_t bound, bool bProfile) {
    // Streams are always indirect objects; a direct one is no stream.
    if (!ref.isRef() || !m_measured.insert(ref.getRefNum()).second)
        return true;
    Object obj = ref.fetch(xref);
    if (!obj.isStream() || !DecodesPast(obj.getStream(), bound, m_pWitness))
        return true;
    if (bProfile) {
        if (pdfobjects::PutStreamStandIn(xref, ref.getRef(), {"N", "Alternate", "Range"}).isNull())
            return true;
        m_profiles[ref.getRefNum()] = "its ICC profile (object " + std::to_string(ref.getRefNum()) +
                                      ") decodes to more than " + SizeText(bound) +
                                      ": its colours are those of the profile's alternate space";
    } else if (pdfobjects::PutStreamStandIn(xref, ref.getRef(), {}).isNull()) {
        return true;
    }
    ++m_nStandIns;
    return false;
}

void ResourceStandIns::CheckColourSpace(XRef* xref, const Object& nf) {
    WalkColourSpace(xref, nf, 0);
}

void ResourceStandIns::CheckImage(XRef* xref, const Object& nf, const Object& image) {
    if (!image.isStream())
        return;
    Dict* dict = image.streamGetDict();
    std::string note = WalkColourSpace(xref, dict->lookupNF("ColorSpace"), 0);
    Object mask = dict->lookup("SMask");
    if (mask.isStream())
        WalkColourSpace(xref, mask.streamGetDict()->lookupNF("ColorSpace"), 0);
    if (!note.empty() && nf.isRef())
        m_images[nf.getRefNum()] = std::move(note);
}

std::string ResourceStandIns::WalkColourSpace(XRef* xref, const Object& nf, int depth) {
    if (depth > kMaxColourSpaceDepth)
        return "";
    if (nf.isRef()) {
        const auto walked = m_spaces.find(nf.getRefNum());
        if (walked != m_spaces.end())
            return walked->second;
        m_spaces[nf.getRefNum()]; // a colour space that names itself ends here
    }
    std::string note;
    Object space = nf.fetch(xref);
    if (space.isArray() && space.arrayGetLength() >= 2 && space.arrayGet(0).isName("ICCBased")) {
        const Object& profile = space.arrayGetNF(1);
        Bound(xref, profile, m_limits.maxProfileBytes, true);
        const auto replaced =
            profile.isRef() ? m_profiles.find(profile.getRefNum()) : m_profiles.end();
        if (replaced != m_profiles.end()) {
            note = replaced->second;
        } else {
            Object stream = profile.fetch(xref);
            if (stream.isStream())
                note =
                    WalkColourSpace(xref, stream.streamGetDict()->lookupNF("Alternate"), depth + 1);
        }
    } else if (space.isArray()) {
        // A base (Indexed, Pattern), an alternate (Separation, DeviceN) or a DeviceN's attributes.
        for (int i = 1; i < space.arrayGetLength(); ++i) {
            const Object& element = space.arrayGetNF(i);
            if (element.isArray() || element.isRef()) {
                std::string inner = WalkColourSpace(xref, element, depth + 1);
                if (note.empty())
                    note = std::move(inner);
            }
        }
    }
    if (nf.isRef())
        m_spaces[nf.getRefNum()] = note;
    return note;
}

void ResourceStandIns::CheckFont(XRef* xref, const Object& nf) {
    if (nf.isRef() && !m_fonts.insert(nf.getRefNum()).second)
        return;
    Object font = nf.fetch(xref);
    if (!font.isDict())
        return;
    const int64_t bound = m_limits.maxFontBytes;
    // A CMap stream (ToUnicode, or an encoding) and the CMap streams it builds on (/UseCMap).
    for (const char* key : {"ToUnicode", "Encoding"}) {
        Object nfCMap = font.dictLookupNF(key).copy();
        for (int depth = 0; depth < kMaxColourSpaceDepth && nfCMap.isRef(); ++depth) {
            if (!Bound(xref, nfCMap, bound, false))
                break;
            Object cmap = nfCMap.fetch(xref);
            nfCMap = cmap.isStream() ? cmap.streamGetDict()->lookupNF("UseCMap").copy()
                                     : Object(objNull);
        }
    }
    auto descriptor = [&](const Object& fontDict) {
        Object fd = fontDict.dictLookup("FontDescriptor");
        if (!fd.isDict())
            return;
        for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
            Bound(xref, fd.dictLookupNF(key), bound, false);
    };
    descriptor(font);
    Object descendants = font.dictLookup("DescendantFonts");
    if (descendants.isArray() && descendants.arrayGetLength() > 0) {
        Object cidFont = descendants.arrayGet(0);
        if (cidFont.isDict()) {
            descriptor(cidFont);
            Bound(xref, cidFont.dictLookupNF("CIDToGIDMap"), bound, false);
        }
    }
}

std::string ResourceStandIns::NoteFor(int objectNumber) const {
    const auto found = m_images.find(objectNumber);
    return found == m_images.end() ? "" : found->second;
}
