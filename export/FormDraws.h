#pragma once
// What each form XObject (or tiling pattern) of a document can draw that reaches the device: the
// image objects that it and the forms it draws name, and whether it can draw anything else the
// device takes or that its resources do not tell (inline images, patterns, shadings, Type 3 text,
// soft masks, resources inherited from the page). A form that draws nothing of the kind is put out
// of the engine's reach for good (an empty stand-in): the engine never runs it. One whose images
// are all capped on a page is put out of reach for the rest of that page (DrawCap). One thread;
// lives for one document.
#include <Object.h>

#include <cstdint>
#include <map>
#include <set>

class XRef;

class FormDraws {
public:
    struct Reach {
        std::set<int> images;  // image objects drawn, by number
        bool bOther = false;   // may draw something else, or what it draws is not known
        int generation = 0;    // of the form object
        bool bPattern = false; // a tiling pattern (its cell's content is walked as a form's)
    };

    // maxContentBytes: the most decoded bytes of a form's content searched for inline images
    // (a longer one may draw anything).
    explicit FormDraws(int64_t maxContentBytes) : m_maxContentBytes(maxContentBytes) {}

    // The reach of the form that nf names (a reference), fetched through xref; worked out once.
    const Reach& Of(XRef* xref, const Object& nf);
    // Puts the form nf names out of the engine's reach when it draws nothing; true when it did.
    bool StandInIfEmpty(XRef* xref, const Object& nf);
    // The forms worked out so far, by object number.
    const std::map<int, Reach>& Known() const { return m_reach; }

private:
    Reach Compute(XRef* xref, const Object& nf, int depth);
    const Reach& OfAt(XRef* xref, const Object& nf, int depth);

    int64_t m_maxContentBytes;
    std::map<int, Reach> m_reach;
    std::set<int> m_inProgress;
    std::set<int> m_standIns;
};
