#pragma once
// Streams that the engine reads whole in an image export only to parse them and set them aside:
// ICC profiles (an image's colours also come through the profile's alternate space), font
// programs and CMaps (no text is drawn, and Type 3 glyphs are not run). Before a page is drawn,
// each one its resources name is measured once; one that decodes to more than its bound is put
// out of the engine's reach by an empty stand-in (pdfobjects::PutStreamStandIn). An image whose
// ICC profile is so replaced takes the profile's /Alternate (or the default space of its /N
// components), and its record says so.
// One thread; lives for one document.
#include "ExportLimits.h"

#include <Object.h>

#include <map>
#include <set>
#include <string>

class XRef;
namespace pdfobjects {
class CInflateWitness;
}

class ResourceStandIns {
public:
    // Uses maxProfileBytes and maxFontBytes of limits. witness: told what each Flate stream read
    // through ISA-L inflated (borrowed, outlives this); may be null.
    ResourceStandIns(const ExportLimits& limits, pdfobjects::CInflateWitness* witness);

    // Measures the ICC profiles that the colour space nf names, itself or as a base or alternate.
    void CheckColourSpace(XRef* xref, const Object& nf);
    // The same for the image XObject nf (its colour space and its soft mask's).
    void CheckImage(XRef* xref, const Object& nf, const Object& image);
    // Measures the font programs, ToUnicode and encoding CMaps of the font nf, and those of its
    // descendant font.
    void CheckFont(XRef* xref, const Object& nf);

    // Why the colours of image object objectNumber do not come through its ICC profile ("its
    // ICC profile (object N) decodes to more than 8 MiB: ..."); "" when they do, or it has none.
    std::string NoteFor(int objectNumber) const;
    // Stand-ins put so far.
    int Count() const { return m_nStandIns; }

private:
    // True when the stream ref names was measured before or decodes to at most bound bytes;
    // else replaced by a stand-in keeping keep's entries (false).
    bool Bound(XRef* xref, const Object& ref, int64_t bound, bool bProfile);
    // The note of the first replaced profile that the colour space nf reaches; "" when none.
    std::string WalkColourSpace(XRef* xref, const Object& nf, int depth);

    ExportLimits m_limits;
    pdfobjects::CInflateWitness* m_pWitness;
    std::set<int> m_measured;              // stream objects measured
    std::set<int> m_fonts;                 // font objects walked
    std::map<int, std::string> m_spaces;   // colour space objects walked, and their notes
    std::map<int, std::string> m_profiles; // ICC profiles replaced, and why
    std::map<int, std::string> m_images;   // image objects whose profile was replaced, and why
    int m_nStandIns = 0;
};
