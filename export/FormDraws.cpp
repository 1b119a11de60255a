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

bool IsContentDelimiter(unsigned char ch) {
    return std::strchr("()<>[]{}/%", ch) != nullptr;
}

// The names that a form's content uses with the operators that can reach the device, found by a
// crude split into tokens: a string or comment that looks like an operator only makes the form
// seem to draw more.
struct ContentUse {
    bool bOther = false;            // inline images, shadings, or content too long to read
    std::set<std::string> xObjects; // names drawn with Do
    std::set<std::string> states;   // names set with gs
    std::set<std::string> fonts;    // names set with Tf
    std::set<std::string> patterns; // names filled or stroked with scn, SCN
};

ContentUse ScanContent(Stream* str, int64_t maxBytes) {
    ContentUse use;
    str->reset();
    std::vector<unsigned char> chunk(64 * 1024);
    int64_t total = 0;
    std::string token;    // the token being read
    bool bName = false;   // token is a name (it began with a slash)
    std::string lastName; // the last name read, while only numbers followed it
    auto endToken = [&] {
        if (bName) {
            lastName = token;
        } else if (!token.empty()) {
            if (token == "BI" || token == "sh")
                use.bOther = true;
            else if ((token == "scn" || token == "SCN") && !lastName.empty())
                use.patterns.insert(lastName); // a pattern fill names its pattern
            else if (token == "Do")
                use.xObjects.insert(lastName);
            else if (token == "gs")
                use.states.insert(lastName);
            else if (token == "Tf")
                use.fonts.insert(lastName);
            // Numbers may stand between a name and its operator (/F1 12 Tf, /P0 1 scn).
            if (token.find_first_not_of("0123456789.+-") != std::string::npos)
                lastName.clear();
        }
        token.clear();
        bName = false;
    };
    int got;
    while (!use.bOther &&
           (got = str->doGetChars(static_cast<int>(chunk.size()), chunk.data())) > 0) {
        total += got;
        if (total > maxBytes) {
            use.bOther = true;
            break;
        }
        for (int i = 0; i < got; ++i) {
            const unsigned char ch = chunk[static_cast<size_t>(i)];
            if (IsContentSpace(ch) || IsContentDelimiter(ch)) {
                endToken();
                bName = ch == '/';
            } else {
                token += static_cast<char>(ch);
            }
        }
    }
    endToken();
    str->close();
    return use;
}

// True when every name of used is an entry of the category of resources.
bool AllOwn(const Object& resources, const char* category, const std::set<std::string>& used) {
    if (used.empty())
        return true;
    Object entries = resources.dictLookup(category);
    if (!entries.isDict())
        return false;
    for (const std::string& name : used)
        if (entries.dictLookupNF(name.c_str()).isNull())
            return false;
    return true;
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
    if (!resources.isDict()) {
        reach.bOther = true; // resources inherited
        return reach;
    }
    // Names the form's own resources lack are looked up in the resources it is drawn with.
    const ContentUse use = ScanContent(form.getStream(), m_maxContentBytes);
    reach.bPattern = dict->lookup("PatternType").isInt();
    if (use.bOther || !AllOwn(resources, "XObject", use.xObjects) ||
        !AllOwn(resources, "ExtGState", use.states) || !AllOwn(resources, "Font", use.fonts) ||
        !AllOwn(resources, "Pattern", use.patterns)) {
        reach.bOther = true;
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
    if (reach.bOther || HasEntries(resources.dictLookup("Shading"))) {
        reach.bOther = true;
        return reach;
    }
    // A tiling pattern's cell is content like a form's; a shading pattern draws a shading.
    Object patterns = resources.dictLookup("Pattern");
    for (int i = 0; patterns.isDict() && i < patterns.dictGetLength() && !reach.bOther; ++i) {
        const Object& entryNF = patterns.dictGetValNF(i);
        Object entry = entryNF.fetch(xref);
        Object type =
            entry.isStream() ? entry.streamGetDict()->lookup("PatternType") : Object(objNull);
        if (type.isInt() && type.getInt() == 1) {
            const Reach& inner = OfAt(xref, entryNF, depth + 1);
            reach.bOther = inner.bOther;
            reach.images.insert(inner.images.begin(), inner.images.end());
        } else {
            reach.bOther = true;
        }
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
