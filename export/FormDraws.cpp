#include "FormDraws.h"

#include <StreamStandIn.h>

#include <Dict.h>
#include <Stream.h>
#include <XRef.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Forms drawing forms deeper than this are taken to draw anything.
constexpr int kMaxDepth = 64;
// A form naming more image objects than this is taken to draw anything (the sets stay small).
constexpr size_t kMaxImages = 64;

bool IsContentSpace(unsigned char ch) {
    return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t' || ch == '\f' || ch == '\0';
}

// True when the content may hold an inline image (the operator BI as a token), or is longer than
// maxBytes.
bool MayHoldInlineImage(Stream* str, int64_t maxBytes) {
    str->reset();
    std::vector<unsigned char> chunk(64 * 1024);
    int64_t total = 0;
    unsigned char before = ' '; // the byte before the chunk
    bool bFound = false;
    int got;
    while (!bFound && (got = str->doGetChars(static_cast<int>(chunk.size()), chunk.data())) > 0) {
        total += got;
        if (total > maxBytes) {
            bFound = true;
            break;
        }
        // "BI" between spaces; a "B" that ends a chunk is taken as one (rare, and safe).
        for (int i = 0; i < got && !bFound; ++i) {
            if (chunk[i] != 'B')
                continue;
            const unsigned char previous = i > 0 ? chunk[i - 1] : before;
            bFound = i + 1 == got || (chunk[i + 1] == 'I' && IsContentSpace(previous) &&
                                      (i + 2 == got || IsContentSpace(chunk[i + 2])));
        }
        before = chunk[static_cast<size_t>(got) - 1];
    }
    str->close();
    return bFound;
}

bool HasEntries(const Object& dict) {
    return dict.isDict() && dict.dictGetLength() > 0;
}
} // namespace

const FormDraws::Reach& FormDraws::Of(XRef* xref, const Object& nf) {
    return OfAt(xref, nf, 0);
}

const FormDraws::Reach& FormDraws::OfAt(XRef* xref, const Object& nf, int depth) {
    static const Reach kAnything{{}, true};
    if (!nf.isRef())
        return kAnything;
    const int number = nf.getRefNum();
    const auto known = m_reach.find(number);
    if (known != m_reach.end())
        return known->second;
    // A form drawing itself again is not run again by the engine; the one that drew it first
    // tells what is drawn. Until then, what depends on it is not known.
    if (depth > kMaxDepth || !m_inProgress.insert(number).second)
        return kAnything;
    Reach reach = Compute(xref, nf, depth);
    reach.generation = nf.getRefGen();
    m_inProgress.erase(number);
    return m_reach[number] = std::move(reach);
}

FormDraws::Reach FormDraws::Compute(XRef* xref, const Object& nf, int depth) {
    Reach reach;
    Object form = nf.fetch(xref);
    if (!form.isStream()) {
        return reach; // the engine draws nothing for it
    }
    Dict* dict = form.streamGetDict();
    Object resources = dict->lookup("Resources");
    if (!resources.isDict() || MayHoldInlineImage(form.getStream(), m_maxContentBytes)) {
        reach.bOther = true; // resources inherited, or inline images
        return reach;
    }
    Object states = resources.dictLookup("ExtGState");
    for (int i = 0; states.isDict() && i < states.dictGetLength() && !reach.bOther; ++i) {
        Object state = states.dictGetVal(i);
        reach.bOther = state.isDict() && state.dictLookup("SMask").isDict();
    }
    Object fonts = resources.dictLookup("Font");
    for (int i = 0; fonts.isDict() && i < fonts.dictGetLength() && !reach.bOther; ++i) {
        Object font = fonts.dictGetVal(i);
        reach.bOther = font.isDict() && font.dictLookup("Subtype").isName("Type3");
    }
    if (reach.bOther || HasEntries(resources.dictLookup("Pattern")) ||
        HasEntries(resources.dictLookup("Shading"))) {
        reach.bOther = true;
        return reach;
    }
    Object xObjects = resources.dictLookup("XObject");
    for (int i = 0; xObjects.isDict() && i < xObjects.dictGetLength() && !reach.bOther; ++i) {
        const Object& entryNF = xObjects.dictGetValNF(i);
        Object entry = entryNF.fetch(xref);
        if (!entry.isStream())
            continue;
        Object subtype = entry.streamGetDict()->lookup("Subtype");
        if (subtype.isName("Image")) {
            if (entryNF.isRef())
                reach.images.insert(entryNF.getRefNum());
            else
                reach.bOther = true;
        } else if (subtype.isName("Form")) {
            const Reach& inner = OfAt(xref, entryNF, depth + 1);
            reach.bOther = inner.bOther;
            reach.images.insert(inner.images.begin(), inner.images.end());
        }
        if (reach.images.size() > kMaxImages)
            reach.bOther = true;
    }
    if (reach.bOther)
        reach.images.clear();
    return reach;
}

bool FormDraws::StandInIfEmpty(XRef* xref, const Object& nf) {
    if (!nf.isRef() || m_standIns.count(nf.getRefNum()))
        return false;
    const Reach& reach = Of(xref, nf);
    if (reach.bOther || !reach.images.empty())
        return false;
    if (pdfobjects::PutStreamStandIn(xref, nf.getRef(), {"Type", "Subtype", "BBox", "Matrix"})
            .isNull())
        return false;
    m_standIns.insert(nf.getRefNum());
    return true;
}
