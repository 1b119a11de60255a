#pragma once
// Bounds on what the engine decodes as content. Before a page is drawn, every stream that drawing
// it decodes as content is measured: the page's contents, and through its resources the forms,
// tiling patterns, soft mask groups and mesh shadings, and its annotations' appearances. A stream
// whose image-coded data (JBIG2, DCT, JPX) declares more than the bounds, or whose decoded bytes
// exceed them, refuses the page, before the engine decodes it whole. The engine's decoders take
// no abort check, so this is where a time limit or an abort can act on such data.
// Type 3 glyph procedures are not run by the export, so they are not measured. The ICC profiles,
// font programs and CMaps that the resources name are bounded on the way (ResourceStandIns).
// Used by one thread; lives for one document (a stream found within bounds is not measured again).
#include "ExportLimits.h"
#include "FormDraws.h"
#include "ResourceStandIns.h"

#include <Object.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class Page;
class Stream;
class XRef;
namespace pdfobjects {
class CInflateWitness;
}

class ContentCheck {
public:
    enum class Verdict { Ok, Refused, Stopped };

    // shouldStop is asked between blocks of decoded data and while resources are walked; true
    // ends the check with Stopped.
    // Uses maxContentBytes, maxJbig2Pixels and maxJbig2DecoderBytes (the JBIG2 data read to count
    // its pixels) of limits. witness: told what each Flate stream read through ISA-L inflated
    // (borrowed, outlives the check); may be null.
    ContentCheck(const ExportLimits& limits, std::function<bool()> shouldStop,
                 pdfobjects::CInflateWitness* witness = nullptr);

    // Measures what drawing page decodes as content. Refused: Reason() says why ("Page N: ...").
    Verdict CheckPage(Page* page);
    // Measures one stream: Ok when within bounds; Refused with why not in reason (without the
    // page); Stopped when shouldStop said so. reason is empty unless Refused.
    Verdict CheckStream(Stream* str, std::string& reason);
    const std::string& Reason() const { return m_strReason; }
    // The streams put out of the engine's reach so far.
    const ResourceStandIns& StandIns() const { return m_standIns; }
    // What the forms met so far draw; forms that draw nothing are put out of the engine's reach.
    FormDraws& Forms() { return m_forms; }
    // The cross-reference table of the page checked last; null before the first.
    XRef* GetXRef() const { return m_pXRef; }

private:
    // Measures the stream that nf names (a reference or a direct object) when it has not been;
    // a stream within bounds adds its resources to m_pending when bResources.
    Verdict Visit(const Object& nf, bool bResources);
    Verdict WalkResources(const Object& resources);
    Verdict WalkAppearance(const Object& nf);
    bool Stopped();

    ExportLimits m_limits;
    std::function<bool()> m_shouldStop;
    pdfobjects::CInflateWitness* m_pWitness;
    XRef* m_pXRef = nullptr;
    std::set<std::pair<int, int>> m_seen; // objects measured or walked (number, generation)
    std::map<std::pair<int, int>, std::string> m_refused; // streams refused, and why
    std::vector<Object> m_pending;        // resource dictionaries still to walk
    std::string m_strReason;
    int m_nSteps = 0;
    ResourceStandIns m_standIns;
    FormDraws m_forms;
};
