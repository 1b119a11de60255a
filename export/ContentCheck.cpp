/*
 * Measures the content streams a page can reach and refuses the page when one would decode to more
 * than the limits allow. CheckPage visits the page's contents and annotation appearances, then
 * empties m_pending, a work list of resource dictionaries. WalkResources goes through one
 * dictionary and passes its streams to Visit, which measures each through CheckStream and queues
 * the stream's own resources. m_seen and m_refused are kept from page to page, so a shared object
 * is measured once and its refusal is repeated wherever it is drawn. Colour spaces, fonts, images
 * and forms met on the way go to m_standIns and m_forms.
 */
#include "ContentCheck.h"

#include "Jbig2Decoder.h"
#include "StreamData.h"

#include <CZlibFlateStream.h>

#include <Dict.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <algorithm>
#include <memory>

namespace {
constexpr int kChunkBytes = 64 * 1024;
// The head of DCT and JPX data searched for the declared size.
constexpr int64_t kHeadBytes = 64 * 1024;

// Whole mebibytes are shortened, so 67108864 gives "64 MiB"; other values, zero included, are
// written in bytes.
std::string SizeText(int64_t bytes) {
    if (bytes > 0 && bytes % (int64_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Reads a big-endian number, the byte order of JPEG and JPEG 2000 headers: 0x01 0x2C gives 300.
// The result holds at most 8 bytes.
uint64_t Big(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Bytes that DCT data declares its decoding to hold (width x height x components, from its frame
// header); 0 when no frame header is found in head.
uint64_t DctDeclaredBytes(const std::vector<unsigned char>& head) {
    size_t at = 2; // after the start-of-image marker
    while (at + 4 <= head.size()) {
        if (head[at] != 0xFF) {
            ++at;
            continue;
        }
        const unsigned char marker = head[at + 1];
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += marker == 0xFF ? 1 : 2; // fill bytes and markers without a length
            continue;
        }
        // C4, C8 and CC lie in the frame header range but mark other segments, so they are skipped
        // by their length like the rest.
        const bool bFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                            marker != 0xCC;
        if (bFrame) {
            // Marker, length, precision, height, width and component count take 2 + 2 + 1 + 2 + 2
            // + 1 = 10 bytes.
            if (at + 10 > head.size())
                return 0;
            const unsigned char* p = &head[at + 4];
            // p[0] is the sample precision, then come height, width and components: 100 x 200 with
            // 3 components gives 60000. A height or width of 0 makes the product 0, which
            // CheckStream refuses as declaring no size.
            return Big(p + 1, 2) * Big(p + 3, 2) * std::max<uint64_t>(p[5], 1);
        }
        // The length counts its own two bytes but not the marker's, so this lands on the next
        // marker.
        at += 2 + Big(&head[at + 2], 2);
    }
    return 0;
}

// Bytes that JPX data declares its decoding to hold (the image area of its size marker, times its
// components, four bytes a sample as the decoder holds them); 0 when no size marker is in head.
uint64_t JpxDeclaredBytes(const std::vector<unsigned char>& head) {
    // Searches byte by byte, because the codestream may sit behind file format boxes of varying
    // length. The 40 bytes reach from the marker to the end of the component count.
    for (size_t at = 0; at + 40 <= head.size(); ++at) {
        if (head[at] != 0xFF || head[at + 1] != 0x51)
            continue;
        const unsigned char* p = &head[at + 2];
        // The size is the grid's extent less the image's offset: 1000 with offset 200 gives 800.
        // Taking the smaller of the two as the offset keeps the unsigned difference from wrapping
        // when the offset is larger; it is then 0.
        const uint64_t width = Big(p + 4, 4) - std::min(Big(p + 12, 4), Big(p + 4, 4));
        const uint64_t height = Big(p + 8, 4) - std::min(Big(p + 16, 4), Big(p + 8, 4));
        const uint64_t comps = std::max<uint64_t>(Big(p + 36, 2), 1);
        if (width > UINT32_MAX || height > UINT32_MAX)
            return UINT64_MAX;
        const uint64_t area = width * height;
        // The division tests for overflow before multiplying, and an overflowing size becomes the
        // largest value, so it exceeds the limit instead of wrapping to a small one. 640 x 480
        // with 3 components gives 3686400.
        return area > UINT64_MAX / 4 / comps ? UINT64_MAX : area * comps * 4;
    }
    return 0;
}

// Refused, with why in reason.
ContentCheck::Verdict Refuse(std::string why, std::string& reason) {
    reason = std::move(why);
    return ContentCheck::Verdict::Refused;
}
} // namespace

ContentCheck::ContentCheck(const ExportLimits& limits, std::function<bool()> shouldStop,
                           pdfobjects::CInflateWitness* witness)
    : m_limits(limits), m_shouldStop(std::move(shouldStop)), m_pWitness(witness),
      m_standIns(limits, witness), m_forms(limits.maxContentBytes) {}

// An empty callback means that nothing asks for a stop.
bool ContentCheck::Stopped() {
    return m_shouldStop && m_shouldStop();
}

ContentCheck::Verdict ContentCheck::CheckStream(Stream* str, std::string& reason) {
    reason.clear();
    // First what image-coded data declares, read from its encoded bytes: the engine would decode
    // it whole at the first read.
    for (Stream* s = str; s; s = s->getNextStream()) {
        Stream* encoded = s->getNextStream();
        if (!encoded)
            break;
        std::vector<unsigned char> data;
        if (s->getKind() == strJBIG2) {
            bool bComplete = ReadStreamData(encoded, m_limits.maxJbig2DecoderBytes, data);
            std::vector<unsigned char> globals;
            Object globalsObj = Jbig2GlobalsOf(str);
            if (globalsObj.isStream())
                bComplete = ReadStreamData(globalsObj.getStream(), m_limits.maxJbig2DecoderBytes,
                                           globals) &&
                            bComplete;
            if (!bComplete)
                return Refuse("its JBIG2 data is larger than " +
                                  SizeText(m_limits.maxJbig2DecoderBytes),
                              reason);
            const uint64_t pixels = Jbig2Decoder::DeclaredPixels(data.data(), data.size(),
                                                                 globals.data(), globals.size());
            // A decoded JBIG2 pixel takes one bit, so the content limit in bytes allows eight
            // times as many pixels: 1 MiB allows 8388608. The lower of the two limits holds, and a
            // negative one becomes 0 before the unsigned conversion.
            const uint64_t maxPixels = static_cast<uint64_t>(std::max<int64_t>(
                std::min<int64_t>(m_limits.maxJbig2Pixels, m_limits.maxContentBytes * 8), 0));
            if (pixels > maxPixels)
                return Refuse("its JBIG2 data declares more than " + std::to_string(maxPixels) +
                                  " pixels",
                              reason);
        } else if (s->getKind() == strDCT || s->getKind() == strJPX) {
            const bool bDct = s->getKind() == strDCT;
            // The result is ignored because the data may well be longer than the head; a size not
            // found within the head counts as no size.
            ReadStreamData(encoded, kHeadBytes, data);
            const uint64_t bytes = bDct ? DctDeclaredBytes(data) : JpxDeclaredBytes(data);
            if (bytes == 0 || bytes > static_cast<uint64_t>(m_limits.maxContentBytes))
                return Refuse(std::string("its ") + (bDct ? "DCT" : "JPX") + " data declares " +
                                  (bytes == 0 ? "no size"
                                              : "more than " + SizeText(m_limits.maxContentBytes)),
                              reason);
        }
    }
    // Then the decoded bytes, counted up to the bound; zlib inflates Flate data where it can.
    for (bool bEngineFlate : {false, true}) {
        std::unique_ptr<pdfobjects::CZlibFlateStream> zlib;
        if (!bEngineFlate)
            zlib = pdfobjects::CZlibFlateStream::Create(str, m_pWitness);
        if (!bEngineFlate && !zlib)
            continue;
        Stream* source = zlib ? zlib.get() : str;
        source->reset();
        std::vector<unsigned char> chunk(kChunkBytes);
        int64_t total = 0;
        Verdict verdict = Verdict::Ok;
        int got;
        while ((got = source->doGetChars(kChunkBytes, chunk.data())) > 0) {
            total += got;
            // Tested after each chunk, so the decoding goes past the limit by one chunk at most
            // and the decoded data is never held whole.
            if (total > m_limits.maxContentBytes) {
                verdict =
                    Refuse("it decodes to more than " + SizeText(m_limits.maxContentBytes), reason);
                break;
            }
            if (Stopped()) {
                verdict = Verdict::Stopped;
                break;
            }
        }
        source->close();
        // When zlib failed, its count says nothing certain about what the engine would decode, so
        // even a refusal is dropped and the second pass counts from 0. A stop is kept, since
        // measuring again would only delay it.
        if (zlib && zlib->Failed() && verdict != Verdict::Stopped) {
            reason.clear();
            continue; // measured again with the engine's decoder
        }
        return verdict;
    }
    return Verdict::Ok;
}

// Checks one stream and queues its resources when bResources is set. It takes the unfetched object
// because the reference number is the key to m_seen and m_refused; a direct object has no such key
// and is checked at each visit. What is not a stream passes as Ok.
ContentCheck::Verdict ContentCheck::Visit(const Object& nf, bool bResources) {
    // The reference is marked before the stream's resources are queued, so forms that name each
    // other in a circle end here.
    if (nf.isRef() && !m_seen.insert({nf.getRefNum(), nf.getRefGen()}).second) {
        // A stream refused once is refused on every page that draws it.
        const auto refused = m_refused.find({nf.getRefNum(), nf.getRefGen()});
        if (refused == m_refused.end())
            return Verdict::Ok;
        m_strReason = refused->second;
        return Verdict::Refused;
    }
    Object obj = nf.fetch(m_pXRef);
    if (!obj.isStream())
        return Verdict::Ok;
    std::string problem;
    const Verdict verdict = CheckStream(obj.getStream(), problem);
    if (verdict == Verdict::Stopped)
        return verdict;
    if (verdict == Verdict::Refused) {
        m_strReason = std::string("a content stream") +
                      (nf.isRef() ? " (object " + std::to_string(nf.getRefNum()) + ")" : "") +
                      " is refused: " + problem;
        // Stored without the page prefix, which CheckPage adds for whichever page is being
        // checked.
        if (nf.isRef())
            m_refused[{nf.getRefNum(), nf.getRefGen()}] = m_strReason;
        return verdict;
    }
    // A transparency group's colour space (forms, soft masks' groups).
    Object group = obj.streamGetDict()->lookup("Group");
    if (group.isDict())
        m_standIns.CheckColourSpace(m_pXRef, group.dictLookupNF("CS"));
    if (bResources) {
        // Resources shared by several streams are walked once.
        const Object& resourcesNF = obj.streamGetDict()->lookupNF("Resources");
        if (resourcesNF.isRef() &&
            !m_seen.insert({resourcesNF.getRefNum(), resourcesNF.getRefGen()}).second)
            return Verdict::Ok;
        Object resources = resourcesNF.fetch(m_pXRef);
        // Queued instead of walked by recursion, so deeply nested forms do not use up the call
        // stack.
        if (resources.isDict())
            m_pending.push_back(std::move(resources));
    }
    return Verdict::Ok;
}

ContentCheck::Verdict ContentCheck::WalkAppearance(const Object& nf) {
    // An appearance is a stream, or a dictionary of streams by state.
    Object obj = nf.fetch(m_pXRef);
    // Passes nf, not the fetched object, so that Visit still sees the reference.
    if (obj.isStream())
        return Visit(nf, true);
    if (!obj.isDict())
        return Verdict::Ok;
    for (int i = 0; i < obj.dictGetLength(); ++i) {
        const Verdict verdict = Visit(obj.dictGetValNF(i), true);
        if (verdict != Verdict::Ok)
            return verdict;
    }
    return Verdict::Ok;
}

ContentCheck::Verdict ContentCheck::WalkResources(const Object& resources) {
    // Each entry of the categories whose streams are drawn as content: forms (images are the
    // device's), tiling patterns and the shadings of shading patterns, mesh shadings, and the
    // groups of soft masks. On the way, the colour spaces and fonts that the engine parses.
    for (const char* category : {"ColorSpace", "Font"}) {
        Object entries = resources.dictLookup(category);
        for (int i = 0; entries.isDict() && i < entries.dictGetLength(); ++i) {
            // Asks for a stop at every 1024th entry; the counter runs on across dictionaries, so
            // many small ones are covered too.
            if ((++m_nSteps & 1023) == 0 && Stopped())
                return Verdict::Stopped;
            if (category[0] == 'C')
                m_standIns.CheckColourSpace(m_pXRef, entries.dictGetValNF(i));
            else
                m_standIns.CheckFont(m_pXRef, entries.dictGetValNF(i));
        }
    }
    for (const char* category : {"XObject", "Pattern", "Shading", "ExtGState"}) {
        Object entries = resources.dictLookup(category);
        if (!entries.isDict())
            continue;
        const bool bStates = category[0] == 'E';
        for (int i = 0; i < entries.dictGetLength(); ++i) {
            if ((++m_nSteps & 1023) == 0 && Stopped())
                return Verdict::Stopped;
            const Object& nf = entries.dictGetValNF(i);
            // A reference already seen is skipped unless it was refused: then it must go on to
            // Visit, which returns the recorded refusal for this page.
            if (nf.isRef() && m_seen.count({nf.getRefNum(), nf.getRefGen()}) &&
                !m_refused.count({nf.getRefNum(), nf.getRefGen()}))
                continue;
            Verdict verdict = Verdict::Ok;
            if (bStates) {
                Object state = nf.fetch(m_pXRef);
                // Visit is given the mask's group and not the state itself, so the state is marked
                // here.
                if (nf.isRef())
                    m_seen.insert({nf.getRefNum(), nf.getRefGen()});
                if (!state.isDict())
                    continue;
                Object mask = state.dictLookup("SMask");
                if (mask.isDict())
                    verdict = Visit(mask.dictLookupNF("G"), true);
            } else {
                Object entry = nf.fetch(m_pXRef);
                if (entry.isStream()) {
                    Object subtype = entry.streamGetDict()->lookup("Subtype");
                    // An image is not content; a form, tiling pattern or mesh shading is.
                    if (subtype.isName("Image")) {
                        // Visit is not called for an image, so it is marked here to be checked
                        // once per reference.
                        if (nf.isRef())
                            m_seen.insert({nf.getRefNum(), nf.getRefGen()});
                        m_standIns.CheckImage(m_pXRef, nf, entry);
                        continue;
                    }
                    m_standIns.CheckColourSpace(m_pXRef,
                                                entry.streamGetDict()->lookupNF("ColorSpace"));
                    verdict = Visit(nf, true);
                    // A form that draws nothing the device takes is never run; what the
                    // forms and tiling patterns draw is known for the draws' cap.
                    if (verdict == Verdict::Ok && subtype.isName("Form"))
                        m_forms.StandInIfEmpty(m_pXRef, nf);
                    else if (verdict == Verdict::Ok && category[0] == 'P')
                        m_forms.Of(m_pXRef, nf);
                } else if (entry.isDict()) {
                    // A shading, or a shading pattern.
                    m_standIns.CheckColourSpace(m_pXRef, entry.dictLookupNF("ColorSpace"));
                    Object shading = entry.dictLookup("Shading");
                    if (shading.isDict())
                        m_standIns.CheckColourSpace(m_pXRef, shading.dictLookupNF("ColorSpace"));
                    else if (shading.isStream())
                        m_standIns.CheckColourSpace(
                            m_pXRef, shading.streamGetDict()->lookupNF("ColorSpace"));
                    // A shading has no resources to walk. For a plain shading dictionary without a
                    // Shading entry, Visit finds no stream and returns Ok.
                    verdict = Visit(entry.dictLookupNF("Shading"), false);
                }
            }
            if (verdict != Verdict::Ok)
                return verdict;
        }
    }
    return Verdict::Ok;
}

// Checks one page and leaves the reason for a refusal in m_strReason. The first verdict other than
// Ok ends the remaining steps.
ContentCheck::Verdict ContentCheck::CheckPage(Page* page) {
    m_strReason.clear();
    m_pending.clear();
    m_pXRef = page->getDoc()->getXRef();
    const std::string prefix = "Page " + std::to_string(page->getNum()) + ": ";
    Verdict verdict = Verdict::Ok;
    Object pageObj = m_pXRef->fetch(page->getRef());
    if (pageObj.isDict()) {
        const Object& contents = pageObj.dictLookupNF("Contents");
        Object fetched = contents.fetch(m_pXRef);
        if (fetched.isArray()) {
            // The parts of a contents array are measured one by one, so the limit applies to each
            // part and not to their sum. Their resources are the page's, queued further down,
            // hence false.
            for (int i = 0; i < fetched.arrayGetLength() && verdict == Verdict::Ok; ++i)
                verdict = Visit(fetched.arrayGetNF(i), false);
        } else {
            verdict = Visit(contents, false);
        }
        Object annots = pageObj.dictLookup("Annots");
        for (int i = 0; annots.isArray() && i < annots.arrayGetLength() && verdict == Verdict::Ok;
             ++i) {
            Object annot = annots.arrayGet(i);
            Object appearances = annot.isDict() ? annot.dictLookup("AP") : Object(objNull);
            if (!appearances.isDict())
                continue;
            // The normal, rollover and down appearances; a missing one is not a stream or
            // dictionary and passes as Ok.
            for (const char* which : {"N", "R", "D"}) {
                if (verdict == Verdict::Ok)
                    verdict = WalkAppearance(appearances.dictLookupNF(which));
            }
        }
    }
    if (verdict == Verdict::Ok && page->getResourceDict())
        m_pending.push_back(page->getResourceDictObject()->copy());
    while (verdict == Verdict::Ok && !m_pending.empty()) {
        // Taken off the list before the walk, because WalkResources may append to m_pending
        // through Visit and move its elements.
        Object resources = std::move(m_pending.back());
        m_pending.pop_back();
        verdict = WalkResources(resources);
    }
    // After a refusal or a stop, dictionaries may still be waiting; they belong to this page and
    // are dropped.
    m_pending.clear();
    if (verdict == Verdict::Refused)
        m_strReason = prefix + m_strReason;
    return verdict;
}
